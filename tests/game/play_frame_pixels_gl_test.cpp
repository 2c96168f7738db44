// Real play frames of every room of the story map, drawn by the real OpenGL backend twice from the
// frame's own display list and compared pixel for pixel: plain fills drawn with texturing off
// against fills joining the texture runs around them; the play banks in shared atlas pages
// against the same banks in textures of their own; and the stream as a watching friend gets it
// (records nobody would see left out) against the stream with every record.
#include "engine/platform/window.h"
#include "engine/render/gl_backend.h"
#include "engine/render/sprite_batch.h"
#include "engine/render/texture_atlas.h"
#include "engine/render/viewport.h"
#include "engine/steam/gaming.h"
#include "game/actors/mob.h"
#include "game/app/engine_links.h"
#include "game/app/startup.h"
#include "game/core/app_globals.h"
#include "game/core/game.h"
#include "game/core/image_banks.h"
#include "game/core/settings.h"
#include "game/core/sprite_recorder.h"
#include "game/troll/troll_packet.h"
#include "game/ui/options_menu.h"
#include "game/world/map.h"
#include "game/world/room.h"
#include "steamworks/steam_api.h"
#include "tests/support/windowed_game.h"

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

// The game, started once for every test, in play in the story map; closed after the last test.
class PlayingGame : public ::testing::Environment {
public:
    void SetUp() override
    {
        ASSERT_EQ(startWindowedGame(), "");
        optionsMenu.active = 0;
        windowActive = 1;
        game.screen = SCREEN_PLAY;
        game.pauseOpen = 0;
        game.newGame();
        worldMap.clear();
        ASSERT_TRUE(worldMap.load(nullptr, 0, 0));
        worldMap.fixUp();
        started = true;
    }

    void TearDown() override
    {
        stopWindowedGame();
    }

    bool started = false;
};

PlayingGame* const playing = static_cast<PlayingGame*>(::testing::AddGlobalTestEnvironment(new PlayingGame));

struct RoomList {
    int rx, ry;
    std::vector<unsigned char> list;
};

// Enters the room and plays a few frames, so that mobs, shots and effects are under way.
void playIn(int rx, int ry)
{
    currentRoom.roomX = rx;
    currentRoom.roomY = ry;
    currentRoom.enter();
    for (int i = 0; i < 3; i++)
        game.frame();
    drawSpriteBatch(SPRITE_KEEP_TEXTURE);
}

// The display lists of every room that draws something.
std::vector<RoomList> playEveryRoom()
{
    std::vector<RoomList> rooms;
    for (int ry = 0; ry < 8; ry++)
        for (int rx = 0; rx < 16; rx++) {
            playIn(rx, ry);
            const int length = spriteRecorder.encode(list, int(sizeof list));
            if (length > 64)
                rooms.push_back({rx, ry, std::vector<unsigned char>(list, list + length)});
        }
    return rooms;
}

int differingPixels(const Replay& a, const Replay& b)
{
    int differing = 0;
    for (size_t p = 0; p < a.pixels.size(); p += 4)
        differing += std::memcmp(&a.pixels[p], &b.pixels[p], 4) != 0;
    return differing;
}

TEST(PlayFramePixels, FillsInTextureRunsLookTheSameInEveryStoryRoom)
{
    ASSERT_TRUE(playing->started);
    GlBackend counting = glBackendOpenGl;
    counting.drawQuads = countingDraw;
    const int width = 512, height = 384;

    int rooms = 0, apartDraws = 0, joinedDraws = 0;
    for (const RoomList& room : playEveryRoom()) {
        SCOPED_TRACE(testing::Message() << "room " << room.rx << "," << room.ry);
        const int length = int(room.list.size());
        setGlBackend(&counting);
        plainQuadsJoinRuns = 0;
        const Replay apart = replay(room.list.data(), length, width, height);
        plainQuadsJoinRuns = 1;
        const Replay joined = replay(room.list.data(), length, width, height);
        setGlBackend(nullptr);
        EXPECT_EQ(differingPixels(apart, joined), 0);
        EXPECT_LE(joined.draws, apart.draws);
        rooms++;
        apartDraws += apart.draws;
        joinedDraws += joined.draws;
    }
    EXPECT_GT(rooms, 20);
    // The rooms' black shadows and fills no longer cost runs of their own.
    EXPECT_LT(joinedDraws, apartDraws * 3 / 4);
    std::printf("%d rooms: %d draw calls with fills apart, %d joined\n", rooms, apartDraws, joinedDraws);
}

TEST(PlayFramePixels, AtlasPagesLookLikeTexturesApartInEveryStoryRoom)
{
    ASSERT_TRUE(playing->started);
    ASSERT_GT(atlasPageCount(), 0) << "the play banks were not gathered into atlas pages";
    ASSERT_TRUE(bankMisc.textures.list[0].inAtlas);
    GlBackend counting = glBackendOpenGl;
    counting.drawQuads = countingDraw;
    const std::vector<RoomList> rooms = playEveryRoom();
    ASSERT_GT(rooms.size(), 20u);

    // The play area as each window zoom shows it (256 x 192 window pixels per zoom step).
    struct Size {
        int width, height;
    };
    const Size sizes[] = {{256, 192}, {512, 384}, {768, 576}, {1024, 768}};
    ASSERT_GE(viewport.windowWidth, 1024) << "the window is too small to read the largest zoom back";
    ASSERT_GE(viewport.windowHeight, 768) << "the window is too small to read the largest zoom back";
    auto replayAll = [&](std::vector<Replay>& out, int& draws) {
        setGlBackend(&counting);
        for (const Size& size : sizes)
            for (const RoomList& room : rooms) {
                out.push_back(replay(room.list.data(), int(room.list.size()), size.width, size.height));
                draws += out.back().draws;
            }
        setGlBackend(nullptr);
    };
    std::vector<Replay> paged, apart;
    int pagedDraws = 0, apartDraws = 0;
    replayAll(paged, pagedDraws);

    // The same banks with every texture apart, as a new context would get them.
    textureAtlasEnabled = 0;
    reuploadImageBanks();
    EXPECT_EQ(atlasPageCount(), 0);
    EXPECT_FALSE(bankMisc.textures.list[0].inAtlas);
    replayAll(apart, apartDraws);
    textureAtlasEnabled = 1;
    reuploadImageBanks();
    EXPECT_GT(atlasPageCount(), 0);

    for (size_t i = 0; i < paged.size(); i++) {
        const RoomList& room = rooms[i % rooms.size()];
        EXPECT_EQ(differingPixels(paged[i], apart[i]), 0)
            << "room " << room.rx << "," << room.ry << " at " << sizes[i / rooms.size()].width << " wide";
    }
    // A room, its mobs, the HUD and the text no longer hop between textures.
    EXPECT_LT(pagedDraws * 4, apartDraws);
    std::printf("%zu rooms at %zu sizes: %d draw calls with textures apart, %d in atlas pages\n", rooms.size(),
                sizeof sizes / sizeof sizes[0], apartDraws, pagedDraws);
}

unsigned char everyRecordList[TROLL_SCREEN_MAX];

int recordsIn(const unsigned char* stream) { return stream[0] | stream[1] << 8; }

TEST(PlayFramePixels, TheWatchersStreamLooksLikeEveryRecordInEveryStoryRoom)
{
    ASSERT_TRUE(playing->started);
    const int width = 512, height = 384;
    int rooms = 0, allRecords = 0, sentRecords = 0;
    for (int ry = 0; ry < 8; ry++)
        for (int rx = 0; rx < 16; rx++) {
            playIn(rx, ry);
            const int sent = spriteRecorder.encode(list, int(sizeof list));
            const int all = spriteRecorder.encode(everyRecordList, int(sizeof everyRecordList), 1);
            if (all <= 64)
                continue;
            SCOPED_TRACE(testing::Message() << "room " << rx << "," << ry);
            EXPECT_LE(sent, all);
            const Replay full = replay(everyRecordList, all, width, height);
            const Replay watched = replay(list, sent, width, height);
            EXPECT_EQ(differingPixels(full, watched), 0);
            rooms++;
            allRecords += recordsIn(everyRecordList);
            sentRecords += recordsIn(list);
        }
    EXPECT_GT(rooms, 20);
    // Room backgrounds under the blocks are left out in most rooms.
    EXPECT_LT(sentRecords + rooms * 4, allRecords);
    std::printf("%d rooms: %d records recorded, %d sent\n", rooms, allRecords, sentRecords);
}

} // namespace
