// The fix-up pass that turns painted blocks into a consistent world, block classes and shop-spot
// removal.

#include "game/world/map.h"
#include "game/world/world_links.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

namespace {

std::vector<int> givenItems;

class FixUpTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        worldMap.clear();
        givenItems.clear();
        worldLinks = {};
        worldLinks.setPlayerItemFlag = [](int i) { givenItems.push_back(i); };
    }
    void TearDown() override { worldLinks = {}; }
    static uint8_t& at(int c, int r) { return worldMap.block(c, r); }
    // Opens a vertical strip of air in one column, rows from..to.
    static void air(int c, int from, int to)
    {
        for (int r = from; r <= to; r++)
            at(c, r) = BLOCK_AIR;
    }
};

TEST_F(FixUpTest, BlockClassesFollowTheSignedCodes)
{
    struct Case {
        int code, floor, airBlock;
    };
    const Case cases[] = {{0, 0, 0},  {1, 1, 0},  {2, 0, 1},   {3, 0, 0},   {12, 0, 0},  {13, 1, 0},
                          {17, 1, 0}, {18, 0, 1}, {19, 1, 0},  {38, 1, 0},  {39, 0, 1},  {40, 1, 0},
                          {127, 1, 0}, {128, 0, 0}, {255, 0, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.code);
        at(20, 20) = uint8_t(c.code);
        EXPECT_EQ(worldMap.isFloorBlock(20, 20), c.floor);
        EXPECT_EQ(worldMap.isAirBlock(20, 20), c.airBlock);
    }
}

TEST_F(FixUpTest, CeilingsSideWallsAndWorldBottom)
{
    for (int c = 0; c < WORLD_COLUMNS; c++)
        air(c, 0, WORLD_ROWS - 1);
    worldMap.fixUp();
    for (int c = 0; c < WORLD_COLUMNS; c++) {
        EXPECT_EQ(at(c, 0), BLOCK_ROCK);
        EXPECT_EQ(at(c, WORLD_ROWS - 1), (c == 0 || c == 255) ? BLOCK_ROCK : BLOCK_FLOOR);
    }
    for (int r = 0; r < WORLD_ROWS; r++) {
        EXPECT_EQ(at(0, r), BLOCK_ROCK);
        EXPECT_EQ(at(255, r), BLOCK_ROCK);
    }
    // Room ceilings between two air blocks open up again (shaft through the rooms).
    EXPECT_EQ(at(40, 6), BLOCK_AIR);
    EXPECT_EQ(at(40, 5), BLOCK_AIR);
}

TEST_F(FixUpTest, FloorsOnRockAndLadders)
{
    // A room's content rows: air standing on rock gets a floor.
    air(30, 1, 4);
    // A ladder standing on rock ends in a ladder foot and is topped where it meets open space.
    at(40, 1) = BLOCK_AIR;
    at(40, 2) = BLOCK_AIR;
    at(40, 3) = BLOCK_LADDER;
    at(40, 4) = BLOCK_LADDER;
    worldMap.fixUp();
    EXPECT_EQ(at(30, 4), BLOCK_FLOOR);
    EXPECT_EQ(at(30, 3), BLOCK_AIR);
    EXPECT_EQ(at(40, 4), BLOCK_LADDER_FOOT);
    EXPECT_EQ(at(40, 3), BLOCK_LADDER);
    EXPECT_EQ(at(40, 2), BLOCK_LADDER_TOP);
    EXPECT_EQ(at(40, 1), BLOCK_AIR);
}

TEST_F(FixUpTest, ShaftsBetweenRoomsCarryOn)
{
    // Upper room bottom row is air; the lower room's first block is rock, ladder or ladder foot.
    const struct {
        int upper, first, ceilingAfter, firstAfter;
    } cases[] = {
        {BLOCK_AIR, BLOCK_ROCK, BLOCK_AIR, BLOCK_FLOOR},
        {BLOCK_AIR, BLOCK_LADDER_FOOT, BLOCK_AIR, BLOCK_FLOOR},
        {BLOCK_AIR, BLOCK_LADDER, BLOCK_AIR, BLOCK_AIR},
        {BLOCK_LADDER, BLOCK_LADDER, BLOCK_LADDER, BLOCK_LADDER},
        {BLOCK_LADDER_TOP, BLOCK_LADDER, BLOCK_LADDER, BLOCK_LADDER},
        {BLOCK_FLOOR, BLOCK_AIR, BLOCK_ROCK, BLOCK_AIR},
    };
    for (auto& c : cases) {
        SCOPED_TRACE(c.upper * 100 + c.first);
        worldMap.clear();
        at(50, 4) = BLOCK_AIR;
        at(50, 5) = uint8_t(c.upper);
        at(50, 6) = BLOCK_FLOOR;  // painted ceiling: always rock first
        at(50, 7) = uint8_t(c.first);
        at(50, 8) = BLOCK_AIR;
        at(50, 9) = BLOCK_AIR;
        worldMap.fixUp();
        EXPECT_EQ(at(50, 6), c.ceilingAfter);
        EXPECT_EQ(at(50, 7), c.firstAfter);
    }
}

TEST_F(FixUpTest, ShopSpotFloorsTheBlockToItsLeftAndHangingMobsNeedACeiling)
{
    air(60, 1, 5);
    air(61, 1, 5);
    at(61, 3) = BLOCK_SHOP;
    at(60, 3) = BLOCK_AIR;
    at(70, 1) = BLOCK_MOB_HANGING;  // rock above: stays
    air(70, 2, 4);
    at(71, 1) = BLOCK_AIR;
    at(71, 2) = BLOCK_MOB_HANGING;  // air above: loses its mob
    air(71, 3, 4);
    at(72, 1) = BLOCK_AIR;
    at(72, 2) = BLOCK_MOB_FLOOR_ONLY;
    worldMap.fixUp();
    EXPECT_EQ(at(60, 3), BLOCK_FLOOR);
    EXPECT_EQ(at(70, 1), BLOCK_MOB_HANGING);
    EXPECT_EQ(at(71, 2), BLOCK_AIR);
    EXPECT_EQ(at(72, 2), BLOCK_FLOOR);
}

TEST_F(FixUpTest, OpenFirePitsCloseAndTheChangeSpreads)
{
    // A pit of three fire blocks on rock, closed by rock on the left but open on the right.
    for (int c = 80; c <= 82; c++)
        at(c, 3) = BLOCK_FIRE;
    at(83, 3) = BLOCK_AIR;
    at(83, 2) = BLOCK_AIR;
    // A closed pit stays.
    at(90, 3) = BLOCK_FIRE;
    at(91, 3) = BLOCK_FIRE;
    // A fire block over a non-rock block goes.
    at(100, 3) = BLOCK_FIRE;
    at(100, 4) = BLOCK_AIR;
    at(100, 5) = BLOCK_AIR;
    worldMap.fixUp();
    for (int c = 80; c <= 82; c++)
        EXPECT_EQ(at(c, 3), BLOCK_FLOOR) << c;
    EXPECT_EQ(at(90, 3), BLOCK_FIRE);
    EXPECT_EQ(at(91, 3), BLOCK_FIRE);
    EXPECT_EQ(at(100, 3), BLOCK_FLOOR);
}

TEST_F(FixUpTest, StartItemsAreGivenNeverTaken)
{
    worldMap.startItems = int32_t(0x80000005u);
    worldMap.fixUp();
    EXPECT_EQ(givenItems, (std::vector<int>{0, 2, 31}));
}

TEST_F(FixUpTest, RemoveShopTurnsShopSpotsIntoFloorsOutsideTheCeilingBand)
{
    const int rx = 3, ry = 2;
    at(rx * 16 + 4, ry * 6 + 0) = BLOCK_SHOP;  // ceiling band: left alone
    at(rx * 16 + 4, ry * 6 + 2) = BLOCK_SHOP;
    at(rx * 16 + 15, ry * 6 + 5) = BLOCK_SHOP;
    at(rx * 16 + 16, ry * 6 + 2) = BLOCK_SHOP;  // next room
    worldMap.roomPrice[roomIndexOf(rx, ry)] = 30;
    worldMap.removeShop(rx, ry);
    EXPECT_EQ(at(rx * 16 + 4, ry * 6 + 0), BLOCK_SHOP);
    EXPECT_EQ(at(rx * 16 + 4, ry * 6 + 2), BLOCK_FLOOR);
    EXPECT_EQ(at(rx * 16 + 15, ry * 6 + 5), BLOCK_FLOOR);
    EXPECT_EQ(at(rx * 16 + 16, ry * 6 + 2), BLOCK_SHOP);
    EXPECT_EQ(worldMap.roomPrice[roomIndexOf(rx, ry)], 0);
}

TEST_F(FixUpTest, RemoveShopPastTheWorldEdgeChangesNothing)
{
    // The editor asks for the neighbour of an edge room, which does not exist.
    const t_map before = worldMap;
    for (auto [x, y] : {std::pair{-1, 0}, {16, 0}, {0, -1}, {0, 8}})
        worldMap.removeShop(x, y);
    EXPECT_EQ(0, std::memcmp(&before, &worldMap, sizeof before));
}

} // namespace
