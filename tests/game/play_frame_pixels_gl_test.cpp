// Real play frames of every room of the story map, drawn by the real OpenGL backend twice from the
// frame's own display list: once with plain fills drawn with texturing off, each a run of its own,
// once with the fills joining the texture runs around them. The window pixels must be the same.
#include "engine/platform/window.h"
#include "engine/render/gl_backend.h"
#include "engine/render/sprite_batch.h"
#include "engine/render/viewport.h"
#include "engine/steam/gaming.h"
#include "engine/audio/audio.h"
#include "game/actors/mob.h"
#include "game/app/engine_links.h"
#include "game/app/startup.h"
#include "game/core/app_globals.h"
#include "game/core/game.h"
#include "game/core/settings.h"
#include "game/core/sprite_recorder.h"
#include "game/troll/troll_packet.h"
#include "game/ui/options_menu.h"
#include "game/world/map.h"
#include "game/world/room.h"
#include "steamworks/steam_api.h"

#include <GL/glew.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <unistd.h>
#include <vector>

namespace {

int draws = 0;
void countingDraw(const float* xyz, const float* rgba, const float* uv, int vertices)
{
    draws++;
    glBackendOpenGl.drawQuads(xyz, rgba, uv, vertices);
}

struct Replay {
    std::vector<unsigned char> pixels;
    int draws;
};

// Clears the window, draws the display list and reads the back buffer.
Replay replay(const unsigned char* list, int length, int width, int height)
{
    viewport.apply(0, 0, width, height);
    viewport.set(0, 0, 512, 384);
    glClearColor(0.1f, 0.3f, 0.5f, 1);
    glClear(GL_COLOR_BUFFER_BIT);
    draws = 0;
    spriteRecorder.decodeAndDraw(list, length);
    drawSpriteBatch(SPRITE_KEEP_TEXTURE);
    Replay r{std::vector<unsigned char>(size_t(width) * size_t(height) * 4), draws};
    glFinish();
    glReadBuffer(GL_BACK);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadPixels(0, 0, width, height, GL_RGBA, GL_UNSIGNED_BYTE, r.pixels.data());
    return r;
}

unsigned char list[TROLL_SCREEN_MAX];

TEST(PlayFramePixels, FillsInTextureRunsLookTheSameInEveryStoryRoom)
{
    const char* dir = std::getenv("LUMA_GAME_DIR");
    ASSERT_NE(dir, nullptr);
    ASSERT_NE(std::getenv("DISPLAY"), nullptr);
    ASSERT_EQ(chdir(dir), 0);
    connectEngineLayers();
    ASSERT_TRUE(SteamAPI_Init()) << SteamAPI_LastInitError();
    gaming.cloudDelete(settingsFileName);
    initWindowAndSound();
    game.init();
    mainLoopTurn();
    ASSERT_TRUE(mainWindow.handle);
    optionsMenu.active = 0;
    windowActive = 1;
    game.screen = SCREEN_PLAY;
    game.pauseOpen = 0;
    game.newGame();
    worldMap.clear();
    ASSERT_TRUE(worldMap.load(nullptr, 0, 0));
    worldMap.fixUp();
    GlBackend counting = glBackendOpenGl;
    counting.drawQuads = countingDraw;
    const int width = 512, height = 384;

    int rooms = 0, apartDraws = 0, joinedDraws = 0;
    for (int ry = 0; ry < 8; ry++)
        for (int rx = 0; rx < 16; rx++) {
            currentRoom.roomX = rx;
            currentRoom.roomY = ry;
            currentRoom.enter();
            // A few frames, so that mobs, shots and effects are under way.
            for (int i = 0; i < 3; i++)
                game.frame();
            drawSpriteBatch(SPRITE_KEEP_TEXTURE);
            const int length = spriteRecorder.encode(list, int(sizeof list));
            if (length <= 64)
                continue;
            SCOPED_TRACE(testing::Message() << "room " << rx << "," << ry);
            setGlBackend(&counting);
            plainQuadsJoinRuns = 0;
            const Replay apart = replay(list, length, width, height);
            plainQuadsJoinRuns = 1;
            const Replay joined = replay(list, length, width, height);
            setGlBackend(nullptr);
            int differing = 0;
            for (size_t p = 0; p < apart.pixels.size(); p += 4)
                differing += std::memcmp(&apart.pixels[p], &joined.pixels[p], 4) != 0;
            EXPECT_EQ(differing, 0);
            EXPECT_LE(joined.draws, apart.draws);
            rooms++;
            apartDraws += apart.draws;
            joinedDraws += joined.draws;
        }
    EXPECT_GT(rooms, 20);
    // The rooms' black shadows and fills no longer cost runs of their own.
    EXPECT_LT(joinedDraws, apartDraws * 3 / 4);
    std::printf("%d rooms: %d draw calls with fills apart, %d joined\n", rooms, apartDraws, joinedDraws);

    quitRequested = 1;
    game.shutdownSteam();
    mainWindow.release();
    vrxAudio.shutdown();
    mainWindow.destroy();
}

} // namespace
