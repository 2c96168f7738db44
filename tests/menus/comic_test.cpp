// The comic viewer: paging, the slide-in, closing on the last page and skipping, in the normal and
// the large mode.
#include "game/ui/comic.h"
#include "tests/menus/menu_frames.h"

#include <cmath>

namespace {

using ComicTest = MenuFrames;

TEST_F(ComicTest, NormalModePagesAndClosesOnTheLastPage)
{
    zoom = 2;
    comic.open(COMIC_INTRO_FIRST, COMIC_INTRO_LAST, SCREEN_PLAY);
    EXPECT_EQ(game.screen, SCREEN_COMIC);
    EXPECT_FLOAT_EQ(comic.scroll, -256);
    game.playTime = 0;
    frame();
    EXPECT_GT(comic.scroll, -256);  // the first page slides in from the right
    EXPECT_LT(comic.scroll, 0);
    EXPECT_EQ(game.playTime, 0);
    EXPECT_EQ(textAt(200, 185), "1/10");
    EXPECT_EQ(drawnOfBank(&bankComic), 10);
    EXPECT_EQ(drawnOfBank(&bankLanguageComic), 10);
    for (int i = 0; i < 200; i++)
        frame();
    EXPECT_NEAR(comic.scroll, 0, 0.01);
    EXPECT_EQ(drawnAt(&bankComic, 1, 0, -4), 1);

    left();  // nothing before the first page
    EXPECT_EQ(comic.page, 0);
    for (int i = 0; i < 8; i++)
        frame({key(KEY_SPACE), vk(VK_SPACE_KEY)});  // space turns the pages before the last
    EXPECT_EQ(comic.page, 8);
    EXPECT_EQ(game.screen, SCREEN_COMIC);
    frame({key(KEY_SPACE), vk(VK_SPACE_KEY)});  // onto the last page: turning, not closing
    EXPECT_EQ(comic.page, 9);
    EXPECT_EQ(game.screen, SCREEN_COMIC);
    EXPECT_EQ(textAt(200, 185), "10/10");
    frame({key(KEY_SPACE), vk(VK_SPACE_KEY)});
    EXPECT_EQ(game.screen, SCREEN_PLAY);
}

TEST_F(ComicTest, BackSkipsFromAnyPage)
{
    zoom = 2;
    comic.open(COMIC_ENDING_FIRST, COMIC_ENDING_LAST, SCREEN_ENDING);
    right();
    escape();
    EXPECT_EQ(game.screen, SCREEN_ENDING);
}

TEST_F(ComicTest, LargeModeDrawsTheHudAndArrows)
{
    zoom = 4;
    comic.open(COMIC_INTRO_FIRST, COMIC_INTRO_LAST, SCREEN_PLAY);
    bool right58 = false, left6 = false;
    for (int i = 0; i < 20; i++) {
        frame();
        right58 |= drawnAt(&bankMisc, 4, 58, 185) > 0;
    }
    EXPECT_GT(linkCalls.hudDrawn, 0);
    EXPECT_TRUE(right58);
    EXPECT_EQ(textAt(20, 185), "1/10");
    // Large pages are drawn straight to the engine, not recorded.
    EXPECT_EQ(drawnOfBank(&bankComic), 0);
    // The frame around the pages is drawn after them, so it must not paint its inside black.
    for (int i = 0; i < spriteRecorder.spriteCount; i++) {
        const t_sprite& sprite = spriteRecorder.sprites[i];
        EXPECT_FALSE(sprite.bank == nullptr && sprite.width >= 512) << "a black fill over the pages";
    }

    for (int i = 0; i < 9; i++)
        right();
    EXPECT_EQ(comic.page, 9);
    bool anyRight = false;
    for (int i = 0; i < 20; i++) {
        frame();
        for (int x : {50, 58, 66})
            anyRight |= drawnAt(&bankMisc, 4, float(x), 185) > 0;
        left6 |= drawnAt(&bankMisc, 4, 6, 185) > 0;
    }
    EXPECT_FALSE(anyRight);  // no page after the last
    EXPECT_TRUE(left6);
    EXPECT_NEAR(comic.scroll, 9 * 512, 1);
}

} // namespace
