// The real window under X: start-up up to the title, then a full-screen toggle (the window and its
// GL context re-created) that must keep what the player edited in the kept pictures.
#include "engine/platform/window.h"
#include "engine/steam/gaming.h"
#include "game/app/engine_links.h"
#include "game/app/startup.h"
#include "game/core/app_globals.h"
#include "game/core/game.h"
#include "game/core/image_banks.h"
#include "game/core/settings.h"
#include "game/core/sound_manager.h"
#include "game/core/sprite_recorder.h"
#include "steamworks/steam_api.h"
#include "tests/support/windowed_game.h"

#include <GL/glew.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <unistd.h>
#include <vector>

namespace {

// The first pixel of a texture as the GL context holds it (in its atlas page when it has a place
// in one).
std::vector<unsigned char> texturePixels(const t_texture& t)
{
    const int width = t.inAtlas ? t.pageWidth : t.width, height = t.inAtlas ? t.pageHeight : t.height;
    std::vector<unsigned char> all(size_t(width) * size_t(height) * 4);
    glBindTexture(GL_TEXTURE_2D, t.glName);
    GLint gotWidth = 0, gotHeight = 0;
    glGetTexLevelParameteriv(GL_TEXTURE_2D, 0, GL_TEXTURE_WIDTH, &gotWidth);
    glGetTexLevelParameteriv(GL_TEXTURE_2D, 0, GL_TEXTURE_HEIGHT, &gotHeight);
    if (gotWidth != width || gotHeight != height)
        return {};
    glPixelStorei(GL_PACK_ALIGNMENT, 4);
    glGetTexImage(GL_TEXTURE_2D, 0, GL_RGBA, GL_UNSIGNED_BYTE, all.data());
    const size_t first = t.inAtlas ? (size_t(t.pageY) * size_t(width) + size_t(t.pageX)) * 4 : 0;
    return std::vector<unsigned char>(all.begin() + std::ptrdiff_t(first), all.begin() + std::ptrdiff_t(first) + 4);
}

TEST(WindowRecreation, FullScreenToggleKeepsEditedPictures)
{
    ASSERT_EQ(startWindowedGame(), "");
    ASSERT_EQ(game.screen, SCREEN_TITLE);

    // The player edits the custom tileset and the hero skin.
    t_texture& tile = bankCustomBackground.textures.list[0];
    const unsigned char marker[4] = {11, 22, 33, 255};
    std::memcpy(tile.pixels, marker, 4);
    bankCharacters.textures.list[0].pixels[0] = 99;
    const t_idb* firstBank = spriteRecorder.idbs[0];
    const int banks = spriteRecorder.idbCount;

    fullScreen = 1;
    recreateWindow = 1;
    mainLoopTurn();
    mainLoopTurn();
    EXPECT_EQ(recreateWindow, 0);
    EXPECT_TRUE(mainWindow.handle);
    EXPECT_EQ(mainWindow.glContext, 1);
    EXPECT_EQ(soundReloadPending, 0);  // the sounds came back in the next game frame
    EXPECT_EQ(soundManager.nextSoundId, 31);
    EXPECT_EQ(spriteRecorder.idbCount, banks);
    EXPECT_EQ(spriteRecorder.idbs[0], firstBank);
    EXPECT_EQ(bankCharacters.textures.list[0].pixels[0], 99);
    // The new context's texture holds the edited pixels, not the file's.
    const std::vector<unsigned char> shown = texturePixels(tile);
    ASSERT_EQ(shown.size(), 4u) << "the texture's GL size is not what its record says";
    EXPECT_EQ(std::memcmp(shown.data(), marker, 4), 0);

    fullScreen = 0;
    stopWindowedGame();
}

} // namespace
