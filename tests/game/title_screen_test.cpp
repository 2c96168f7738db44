// Whole frames of the game on the title screen, with the game folder's real banks and sounds, the
// recording GL backend, a manual sound output and a fixed frame clock. The recorded display list
// is the oracle for what a frame shows.
#include "engine/audio/audio.h"
#include "engine/platform/input.h"
#include "engine/platform/timer.h"
#include "engine/steam/gaming.h"
#include "game/core/actions.h"
#include "game/core/app_globals.h"
#include "game/core/game.h"
#include "game/core/image_banks.h"
#include "game/core/menu_widgets.h"
#include "game/core/settings.h"
#include "game/ui/options_menu.h"
#include "game/ui/title_menu.h"
#include "game_test_support.h"
#include "tests/support/headless_game.h"
#include "tests/support/recorded_text.h"

#include <gtest/gtest.h>

#include <string>

namespace {

class TitleScreenTest : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        ASSERT_EQ(startHeadlessEngine(), "");
        gaming.cloudDelete(settingsFileName);
        game.init();
    }
    static void TearDownTestSuite()
    {
        stopHeadlessGame();
    }
    void SetUp() override
    {
        quitRequested = 0;
        optionsMenu.reset();  // the first-run language page that game.init() opened
        titleMenu = t_titleMenu{};
        titleMenu.buildMenu();
        inputState = t_inputState{};
    }

    // One frame of 40 ms with these key cells newly pressed (and held).
    void frame(std::initializer_list<int> cells = {})
    {
        headlessFrameWithKeys(cells);
    }
};

TEST_F(TitleScreenTest, ShowsCoverStarfieldVersionAndMenu)
{
    frame();
    ASSERT_EQ(game.screen, SCREEN_TITLE);
    int stars = 0, cover = 0;
    for (int i = 0; i < spriteRecorder.spriteCount; i++) {
        const t_sprite& s = spriteRecorder.sprites[i];
        if (!s.bank && s.baseWidth == 2 && s.baseHeight == 2)
            stars++;
        if (s.bank == &bankCover && s.imgChosen == bankCover.getImg(0) && s.x == 0 && s.y == 0 && s.scaleX == 2)
            cover++;
    }
    EXPECT_EQ(stars, 86);
    EXPECT_EQ(cover, 1);
    EXPECT_EQ(textAt(0, 188, 4), "V 1.00.03");
    // Four entries, 16 apart from y 128, the texts 24 to the right of the cursor column.
    EXPECT_EQ(textAt(80, 128), "START NEW GAME");
    EXPECT_EQ(textAt(80, 144), "TROLL FRIENDS");
    EXPECT_EQ(textAt(80, 160), "OPTIONS");
    EXPECT_EQ(textAt(80, 176), "QUIT");
    // The title stops both clocks.
    EXPECT_EQ(game.playTime, 0);
    EXPECT_EQ(game.runTime, 0);
    // Scanlines: the fade of filter 2.
    EXPECT_FLOAT_EQ(viewport.fade, 0.1f);
}

TEST_F(TitleScreenTest, OtherLanguagesAndTheCursorComingBack)
{
    language = 2;
    titleMenu.rebuildCursor = 3;  // as after leaving the options menu opened from OPTIONS
    frame();
    EXPECT_EQ(textAt(80, 160), "OPTIONS");
    EXPECT_EQ(textAt(80, 128), "NOUVELLE PARTIE");
    EXPECT_EQ(menuList.cursor, 2);
    language = 0;
}

TEST_F(TitleScreenTest, QuitIsChosenWithTheArrowsAndEnter)
{
    frame();
    frame({KEY_UP, KEY_VK_BASE + 38});  // up from the first entry wraps to QUIT
    EXPECT_EQ(menuList.cursor, 3);
    EXPECT_EQ(soundManager.playedThisFrame[soundManager.sfxIds[SFX_MENU_MOVE]], 1);
    frame({KEY_RETURN, KEY_VK_BASE + 13});
    EXPECT_EQ(quitRequested, 0);  // the confirm flash runs first
    frame();
    EXPECT_EQ(menuList.selectedId, TITLE_QUIT);
    EXPECT_EQ(quitRequested, 1);
}

TEST_F(TitleScreenTest, ContinueWithARunInProgress)
{
    titleMenu.gameInProgress = 1;
    titleMenu.buildMenu();
    soundManager.priority = 3;
    frame();
    // Five entries: 16 apart from y 112.
    EXPECT_EQ(textAt(80, 112), "CONTINUE");
    EXPECT_EQ(textAt(80, 128), "START NEW GAME");
    EXPECT_EQ(textAt(80, 176), "QUIT");
    frame({KEY_SPACE, KEY_VK_BASE + 32});
    frame();
    EXPECT_EQ(game.screen, SCREEN_PLAY);
    EXPECT_EQ(soundManager.priority, 0);  // any music request takes over again
    titleMenu.gameInProgress = 0;
}

// A custom map that would not load leaves the title where it was; its notice runs out in three
// seconds of frames wherever the player goes, so that no later screen shows it.
TEST_F(TitleScreenTest, AFailedMapStartKeepsTheTitleAndItsNoticeRunsOut)
{
    EXPECT_EQ(game.startCustomMap("maps/not-there.map"), 0);
    EXPECT_EQ(game.screen, SCREEN_TITLE);
    EXPECT_GT(mapLoadFailedTimer, 0);
    int frames = 0;
    while (mapLoadFailedTimer > 0 && frames < 200) {
        frame();
        frames++;
    }
    EXPECT_EQ(mapLoadFailedTimer, 0);
    EXPECT_NEAR(frames * 0.04, 3.0, 0.08);
    EXPECT_EQ(game.screen, SCREEN_TITLE);
}

TEST_F(TitleScreenTest, AnOpenTextPopupTakesTheFrameFirst)
{
    textInput.open("FILE NAME:", 4, "MAP");
    frame({KEY_DOWN, KEY_VK_BASE + 40});
    EXPECT_EQ(textAt(32, 56), "FILE NAME:");
    bool coverDrawn = false;
    for (int i = 0; i < spriteRecorder.spriteCount; i++)
        coverDrawn |= spriteRecorder.sprites[i].bank == &bankCover;
    EXPECT_FALSE(coverDrawn);
    EXPECT_EQ(menuList.cursor, 0);  // the title did not run
    frame({KEY_ESCAPE, KEY_VK_BASE + 27});
    EXPECT_EQ(textInput.wasCancelled(4), 1);
    frame();
    EXPECT_EQ(textAt(80, 128), "START NEW GAME");
}

TEST_F(TitleScreenTest, EveryBankAndSoundIsLoaded)
{
    EXPECT_EQ(gaming.achievementCount, 24);
    EXPECT_STREQ(gaming.achievementNames[23], "LOGRO_BOSS3_EXTRA");
    EXPECT_GE(customBankImageCount, 7);
    EXPECT_EQ(soundManager.nextSoundId, 31);
    EXPECT_EQ(soundManager.musicIds[9], 30);
    EXPECT_EQ(spriteRecorder.idbCount, 22);
    EXPECT_EQ(spriteRecorder.idbs[0], &bankMisc);
    EXPECT_EQ(spriteRecorder.idbs[21], &bankCustomBackground);
    // The custom background's last two images are the halves of its block image 4.
    const t_img* img = bankCustomBackground.images.list;
    const int n = customBankImageCount;
    EXPECT_EQ(img[n - 2].left, img[4].left);
    EXPECT_EQ(img[n - 1].right, img[4].left + 32);
    EXPECT_FLOAT_EQ(img[n - 1].uRight, img[4].uLeft + (img[4].uRight - img[4].uLeft));
    EXPECT_EQ(std::memcmp(heroLoadedPictures[3], bankCharacters.textures.list[3].pixels, HERO_PICTURE_BYTES), 0);
}

} // namespace
