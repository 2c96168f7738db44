// The shop over the room's item and price: a purchase, a refusal for want of cubes, and leaving.

#include "tests/play/play_test_support.h"

class ShopTest : public PlayTest {
protected:
    void SetUp() override
    {
        PlayTest::SetUp();
        currentRoom.itemId = ITEM_MAP;
        currentRoom.shopPrice = 50;
        currentRoom.shopOpening = 1;
    }
};

TEST_F(ShopTest, BuyingTakesTheCubesAndGivesTheItemOnce)
{
    player.cubes = 70;
    shop.open();
    ASSERT_EQ(menuList.count, 2);
    EXPECT_EQ(shop.shopText, interfaceText(25));
    // The shop's entries all have id 0: BUY ITEM is row 0.
    menuList.cursor = 0;
    t_actions accept{};
    accept.acceptPressed = 1;
    frame(accept);
    for (int i = 0; i < 10 && game.screen == SCREEN_SHOP; i++)
        frame();
    EXPECT_EQ(game.screen, SCREEN_PLAY);
    EXPECT_TRUE(player.hasItem(ITEM_MAP - 1));
    EXPECT_EQ(player.cubes, 20);
    EXPECT_EQ(currentRoom.shopOpening, 0);

    shop.open();  // owned now: only EXIT, and a greeting
    EXPECT_EQ(menuList.count, 1);
    EXPECT_EQ(shop.shopText, interfaceText(27));
}

TEST_F(ShopTest, TooFewCubesIsRefusedAndBackLeaves)
{
    player.cubes = 10;
    shop.open();
    t_actions accept{};
    accept.acceptPressed = 1;
    frame(accept);
    for (int i = 0; i < 5; i++)
        frame();
    EXPECT_EQ(game.screen, SCREEN_SHOP);
    EXPECT_EQ(shop.shopText, interfaceText(26));
    EXPECT_FALSE(player.hasItem(ITEM_MAP - 1));
    EXPECT_EQ(player.cubes, 10);
    frame(pressed(&t_actions::backPressed));
    EXPECT_EQ(game.screen, SCREEN_PLAY);
}

TEST_F(ShopTest, ARoomWithoutAnItemClosesAtOnce)
{
    currentRoom.itemId = 0;
    shop.open();
    EXPECT_EQ(shop.update(), 0);
    EXPECT_EQ(game.screen, SCREEN_PLAY);
}
