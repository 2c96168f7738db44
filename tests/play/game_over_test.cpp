// The game-over screen: its entries by the map's rules, a new body that keeps the run's finds,
// and the way out to the title.

#include "tests/play/play_test_support.h"
#include "tests/support/recorded_text.h"

using GameOverTest = PlayTest;

TEST_F(GameOverTest, EntriesFollowTheDeathRuleAndTheSavedGame)
{
    struct Case {
        int mapFlags;
        int saved;
        std::vector<int> ids;
    };
    const Case cases[] = {
        {0, 0, {2, 4}},
        {MAP_DEATH_ENDS_GAME, 0, {1, 4}},
        {0, 1, {2, 3, 4}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mapFlags * 10 + c.saved);
        gaming.cloudDelete("lumabrook.sav");
        if (c.saved) {
            ASSERT_EQ(game.saveGame(), 1);
        }
        worldMap.flags = c.mapFlags;
        gameOver.open();
        EXPECT_EQ(game.screen, SCREEN_GAME_OVER);
        ASSERT_EQ(menuList.count, int(c.ids.size()));
        for (int i = 0; i < menuList.count; i++)
            EXPECT_EQ(menuList.ids[i], c.ids[size_t(i)]);
    }
}

TEST_F(GameOverTest, DeathOpensItAndANewBodyKeepsItemsAndMap)
{
    player.items[ITEM_MAP - 1] = 1;
    player.visited[2][3] = 1;
    player.cubes = 30;
    player.x = 150;
    std::strcpy(player.killedBy, "CRAWLER");
    player.hurt(99, nullptr);
    for (int i = 0; i < 500 && game.screen == SCREEN_PLAY; i++)
        frame();
    ASSERT_EQ(game.screen, SCREEN_GAME_OVER);
    choose(2);
    EXPECT_EQ(game.screen, SCREEN_PLAY);
    EXPECT_TRUE(player.hasItem(ITEM_MAP - 1));
    EXPECT_EQ(player.visited[2][3], 1);
    EXPECT_EQ(player.hp, player.maxHp);
    EXPECT_GT(player.hp, 0);
    EXPECT_EQ(player.cubes, 0);
    EXPECT_EQ(player.deathTimer, 0);
    EXPECT_FLOAT_EQ(player.x, 32);
    EXPECT_TRUE(player.stateFlags & 0x2);
    EXPECT_EQ(player.killedBy[0], 0);
}

TEST_F(GameOverTest, ExitLeavesForTheTitle)
{
    titleMenu.gameInProgress = 1;
    gameOver.open();
    choose(4);
    EXPECT_EQ(game.screen, SCREEN_TITLE);
    EXPECT_EQ(titleMenu.gameInProgress, 0);
}

// TRY AGAIN on a map that no longer loads keeps the game-over choices and says why; it does not
// drop the player into an emptied world.
TEST_F(GameOverTest, TryAgainOnAMissingMapStaysOnTheMenu)
{
    mapLoadFailedTimer = 0;
    setEditorFileNames("maps/gone.map");
    worldMap.flags = MAP_DEATH_ENDS_GAME;
    gameOver.open();
    ASSERT_EQ(menuList.ids[0], 1);
    choose(1);
    EXPECT_EQ(game.screen, SCREEN_GAME_OVER);
    ASSERT_EQ(menuList.count, 2);
    EXPECT_EQ(menuList.ids[0], 1);
    EXPECT_EQ(menuList.ids[1], 4);
    EXPECT_EQ(menuList.selectedId, 0);
    frame();
    EXPECT_EQ(textAt(16, 80), "GAME COULD NOT BE LOADED");
    // The notice has the keys while it shows: Escape closes it, then the menu takes EXIT.
    frame(pressed(&t_actions::backPressed));
    EXPECT_EQ(game.screen, SCREEN_GAME_OVER);
    choose(4);
    EXPECT_EQ(game.screen, SCREEN_TITLE);
    mapLoadFailedTimer = 0;
}

// The same from the title's map list: the title stays under the menu.
TEST_F(GameOverTest, CustomMapThatWillNotLoadLeavesTheTitleInPlace)
{
    mapLoadFailedTimer = 0;
    game.screen = SCREEN_TITLE;
    EXPECT_EQ(game.startCustomMap("maps/gone.map"), 0);
    EXPECT_EQ(game.screen, SCREEN_TITLE);
    EXPECT_GT(mapLoadFailedTimer, 0);
    mapLoadFailedTimer = 0;
}
