// A story-map save taken mid-game loads back into the same room with the same items, over the
// built data/map.dat, through the title menu's way of loading (the world reset first).

#include "tests/play/play_test_support.h"

#include <unistd.h>

#include <string>

namespace {

// The story map is read from "data/map.dat" below the working folder, as the game does from its
// own folder.
void linkGameData()
{
    const char* dir = std::getenv("LUMA_GAME_DIR");
    ASSERT_NE(dir, nullptr);
    unlink("data");
    ASSERT_EQ(symlink((std::string(dir) + "/data").c_str(), "data"), 0);
}

} // namespace

class StorySaveTest : public PlayTest {
protected:
    void SetUp() override
    {
        PlayTest::SetUp();
        linkGameData();
    }
};

TEST_F(StorySaveTest, MidGameSaveLoadsIntoTheSameRoomWithTheSameItems)
{
    game.startNormalGame();
    ASSERT_EQ(customMap, 0);
    ASSERT_EQ(currentRoom.roomX, 7);
    ASSERT_EQ(currentRoom.roomY, 3);

    // Mid-game: in the cradle hall of zone 2 with three items and some cubes.
    currentRoom.roomX = 9;
    currentRoom.roomY = 4;
    currentRoom.enter();
    game.screen = SCREEN_PLAY;
    player.x = 40;
    player.y = 168;
    player.cubes = 23;
    player.items[ITEM_NIGHT_VISION - 1] = 1;
    player.items[12 - 1] = 1;
    player.items[13 - 1] = 1;
    player.visited[9][4] = 1;
    mobs.clear();
    ASSERT_EQ(game.saveGame(), 1);

    // The title menu's LOAD: the world is reset, then the save read.
    game.resetWorld();
    ASSERT_EQ(currentRoom.roomX, 7);
    ASSERT_FALSE(player.hasItem(ITEM_NIGHT_VISION - 1));
    ASSERT_EQ(game.loadGame(0), 1);

    EXPECT_EQ(customMap, 0);
    EXPECT_EQ(currentRoom.roomX, 9);
    EXPECT_EQ(currentRoom.roomY, 4);
    EXPECT_EQ(currentRoom.itemId, ITEM_NIGHT_VISION);  // the room's own table came back with the map
    EXPECT_FLOAT_EQ(player.x, 40);
    EXPECT_FLOAT_EQ(player.y, 168);
    EXPECT_EQ(player.cubes, 23);
    EXPECT_TRUE(player.hasItem(ITEM_NIGHT_VISION - 1));
    EXPECT_TRUE(player.hasItem(12 - 1));
    EXPECT_TRUE(player.hasItem(13 - 1));
    EXPECT_FALSE(player.hasItem(ITEM_MAP - 1));
    EXPECT_EQ(player.visited[9][4], 1);
    // The world is the story map again: the start room's hero spot and a block of the room.
    EXPECT_EQ(worldMap.start[0], 7);
    EXPECT_EQ(worldMap.start[1], 3);
    EXPECT_NE(worldMap.roomFlags[roomIndexOf(9, 4)], 0);
}
