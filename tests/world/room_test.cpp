// The room: block edges, collision cells, mob spawns against the killed ring, the sprite list in
// built-in and user-tileset modes, and drawing over the recording backend.

#include "engine/platform/timer.h"
#include "engine/util/tools.h"
#include "game/core/app_globals.h"
#include "game/core/sprite_recorder.h"
#include "game/world/map.h"
#include "game/world/room.h"
#include "game/world/tileset.h"
#include "game/world/world_links.h"
#include "tests/world/world_test_support.h"

#include <tuple>
#include <vector>

namespace {

// One recorded call of worldLinks.spawnMob; == lets whole spawn lists be compared at once. The
// records live at namespace scope so the captureless lambdas set in SetUp can reach them.
struct Spawn {
    int type, x, y, remember;
    bool operator==(const Spawn& o) const { return std::tie(type, x, y, remember) == std::tie(o.type, o.x, o.y, o.remember); }
};
std::vector<Spawn> spawns;
// A killed-ring entry; killedAt counts the entries matching all four values.
struct Kill {
    int roomX, roomY, x, y;
};
std::vector<Kill> ring;
int ownedItem = 0;
int storyMapFlag = 0;
int tilesetEditor = 0;

class RoomTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() { loadWorldBanksOnce(); }
    void SetUp() override
    {
        worldMap.clear();
        std::memset(customTilesetSlots, 0, sizeof customTilesetSlots);
        spawns.clear();
        ring.clear();
        ownedItem = 0;
        storyMapFlag = 0;
        tilesetEditor = 0;
        worldLinks = {};
        worldLinks.spawnMob = [](int type, int x, int y, int remember) { spawns.push_back({type, x, y, remember}); };
        worldLinks.killedAt = [](int rx, int ry, int x, int y) {
            int n = 0;
            for (const Kill& k : ring)
                n += k.roomX == rx && k.roomY == ry && k.x == x && k.y == y;
            return n;
        };
        worldLinks.playerHasItem = [](int id) { return int(id == ownedItem); };
        worldLinks.storyMap = [] { return storyMapFlag; };
        worldLinks.tilesetEditorActive = [] { return tilesetEditor; };
    }
    // Clears the links so that no test's callbacks outlive it.
    void TearDown() override { worldLinks = {}; }

    // Writes a room's 16 x 6 blocks from text rows ('#' rock, '.' air, '_' floor, others by table).
    static void paint(int rx, int ry, const char* const rows[6])
    {
        for (int r = 0; r < 6; r++)
            for (int c = 0; c < 16; c++) {
                const char ch = rows[r][c];
                // These are codes as blockCells reads them: 0 is solid, 2 empty, 1 solid in the
                // bottom cells, 3 has 5 in the bottom cells, 9 is all 2 and 11 all solid. Any
                // character not listed writes 1.
                const int code = ch == '#' ? 0 : ch == '.' ? 2 : ch == '_' ? 1 : ch == 'F' ? 3 : ch == 'S' ? 7
                               : ch == 'H' ? 9 : ch == 'W' ? 11 : 1;
                worldMap.block(rx * 16 + c, ry * 6 + r) = uint8_t(code);
            }
    }
    // Sets the coordinates first because enter works from them.
    static void enter(int rx, int ry)
    {
        currentRoom.roomX = rx;
        currentRoom.roomY = ry;
        currentRoom.enter();
    }
};

// Each block holds 8 cells, 2 across and 4 down, so entries 6 and 7 are its bottom row. Codes 127
// and 200 match code 1, and 18 and 39 match air.
TEST_F(RoomTest, CellPatternOfEveryBlockCode)
{
    struct Case {
        int code;
        int8_t cells[8];
    };
    const Case cases[] = {
        {0, {1, 1, 1, 1, 1, 1, 1, 1}},   {1, {0, 0, 0, 0, 0, 0, 1, 1}},  {2, {0, 0, 0, 0, 0, 0, 0, 0}},
        {3, {0, 0, 0, 0, 0, 0, 5, 5}},   {4, {0, 0, 0, 0, 0, 0, 1, 1}},  {5, {1, 1, 1, 1, 1, 1, 1, 1}},
        {7, {0, 0, 0, 0, 0, 0, 1, 1}},   {8, {2, 2, 2, 2, 2, 2, 1, 1}},  {9, {2, 2, 2, 2, 2, 2, 2, 2}},
        {10, {0, 0, 0, 0, 0, 0, 2, 2}},  {11, {1, 1, 1, 1, 1, 1, 1, 1}}, {12, {1, 1, 1, 1, 1, 1, 1, 1}},
        {18, {0, 0, 0, 0, 0, 0, 0, 0}},  {39, {0, 0, 0, 0, 0, 0, 0, 0}}, {40, {0, 0, 0, 0, 0, 0, 1, 1}},
        {127, {0, 0, 0, 0, 0, 0, 1, 1}}, {200, {0, 0, 0, 0, 0, 0, 1, 1}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.code);
        int8_t got[8];
        blockCells(uint8_t(c.code), got);
        EXPECT_EQ(0, std::memcmp(got, c.cells, 8));
    }
}

TEST_F(RoomTest, EdgesOfRockAndCellsOfTheRoom)
{
    const char* const rows[6] = {
        "################",
        "#..............#",
        "#.#............#",
        "#__HW##........#",
        "##_H############",
        "################",
    };
    paint(4, 2, rows);
    enter(4, 2);
    // A rock between two open blocks becomes a right edge; edge columns never face outside.
    EXPECT_EQ(currentRoom.block(2, 2), BLOCK_ROCK_RIGHT_EDGE);
    EXPECT_EQ(currentRoom.block(0, 1), BLOCK_ROCK_RIGHT_EDGE);
    EXPECT_EQ(currentRoom.block(15, 1), BLOCK_ROCK_LEFT_EDGE);
    EXPECT_EQ(currentRoom.block(0, 0), BLOCK_ROCK);
    EXPECT_EQ(currentRoom.block(15, 5), BLOCK_ROCK);
    // Rock beside a wall block faces an open neighbour too.
    EXPECT_EQ(currentRoom.block(5, 3), BLOCK_ROCK_LEFT_EDGE);
    EXPECT_EQ(currentRoom.block(6, 3), BLOCK_ROCK_RIGHT_EDGE);
    // getCell takes cell x, then cell y, over 32 × 24 cells per room. (3, 15) is the bottom row of
    // block (1, 3), and (6, 13) lies in block (3, 3); cells outside the room read as solid.
    EXPECT_EQ(currentRoom.getCell(2, 4), 0);
    EXPECT_EQ(currentRoom.getCell(2, 7), 0);
    EXPECT_EQ(currentRoom.getCell(3, 15), 1);   // floor at (1, 3): bottom cells
    EXPECT_EQ(currentRoom.getCell(6, 13), 2);   // ladder at (3, 3)
    EXPECT_EQ(currentRoom.getCell(-1, 5), 1);
    EXPECT_EQ(currentRoom.getCell(32, 5), 1);
    EXPECT_EQ(currentRoom.getCell(5, 24), 1);
    EXPECT_EQ(currentRoom.getCell(5, -1), 1);
    // The world map itself never holds the edge codes.
    EXPECT_EQ(worldMap.block(4 * 16 + 2, 2 * 6 + 2), BLOCK_ROCK);
}

// Entering copies the room's price, item, tileset and final flag, clears messageShown and picks
// bankBackgrounds at the tileset index. Rules are set on each entry: (15, 0) gets
// ROOM_RULE_NO_PICKUPS and (3, 5) gets none.
TEST_F(RoomTest, RoomTablesAndPerVisitFlags)
{
    const int i = roomIndexOf(3, 5);
    worldMap.roomPrice[i] = 200;
    worldMap.roomItem[i] = 12;
    worldMap.roomTileset[i] = 4;
    worldMap.roomFlags[i] = ROOM_FINAL;
    currentRoom.messageShown = 1;
    currentRoom.roomRules = 0;
    enter(3, 5);
    EXPECT_EQ(currentRoom.shopPrice, 200);
    EXPECT_EQ(currentRoom.itemId, 12);
    EXPECT_EQ(currentRoom.tilesetIndex, 4);
    EXPECT_NE(currentRoom.finalRoom, 0);
    EXPECT_EQ(currentRoom.messageShown, 0);
    EXPECT_EQ(currentRoom.bank, &bankBackgrounds[4]);
    EXPECT_EQ(currentRoom.roomRules, 0);
    enter(15, 0);
    EXPECT_EQ(currentRoom.roomRules, ROOM_RULE_NO_PICKUPS);
}

// Rooms run from 0 to 15 across and 0 to 7 down (16 × 8 = 128), so (200, -4) becomes (15, 0) and
// (15, 9) becomes (15, 7). A tileset byte of -100 stays in tilesetIndex while the bank falls back
// to slot 0.
TEST_F(RoomTest, HostileCoordinatesAndTilesetBytesStayInsideTheTables)
{
    worldMap.roomTileset[roomIndexOf(15, 7)] = -100;
    enter(200, -4);  // a start point from a damaged map
    EXPECT_EQ(currentRoom.roomX, 15);
    EXPECT_EQ(currentRoom.roomY, 0);
    enter(15, 9);
    EXPECT_EQ(currentRoom.roomY, 7);
    EXPECT_EQ(currentRoom.tilesetIndex, -100);
    EXPECT_EQ(currentRoom.bank, &bankBackgrounds[0]);
    // Slot 15 is the custom bank, drawn with user kinds.
    worldMap.roomTileset[roomIndexOf(1, 1)] = 15;
    enter(1, 1);
    EXPECT_EQ(currentRoom.bank, &bankCustomBackground);
    EXPECT_EQ(currentRoom.customTileset, 1);
}

TEST_F(RoomTest, MobsSpawnFromTheirBlocksUnlessRemembered)
{
    const int rx = 6, ry = 1;
    worldMap.block(rx * 16 + 2, ry * 6 + 3) = 20;                    // type 11
    worldMap.block(rx * 16 + 5, ry * 6 + 2) = BLOCK_ITEM_CONTAINER;  // type 12
    worldMap.block(rx * 16 + 7, ry * 6 + 4) = 47;                    // type 38, the last
    worldMap.block(rx * 16 + 8, ry * 6 + 4) = 48;                    // no such type
    worldMap.block(rx * 16 + 9, ry * 6 + 4) = 127;
    worldMap.roomItem[roomIndexOf(rx, ry)] = 9;
    enter(rx, ry);
    // Block (c, r) spawns at x = 16c, y = 32r + 8: block (2, 3) gives (32, 104) and block (7, 4)
    // gives (112, 136). Codes 48 and 127 spawn nothing.
    const std::vector<Spawn> all = {{11, 32, 104, 1}, {12, 80, 72, 1}, {38, 112, 136, 1}};
    EXPECT_EQ(spawns, all);

    // A killed mob stays dead; a killed container gives the room's item while it is not owned.
    ring = {{rx, ry, 32, 104}, {rx, ry, 80, 72}};
    spawns.clear();
    enter(rx, ry);
    // The killed mob at (32, 104) is gone, and the killed container at (80, 72) turns into type 22
    // while item 9 is not owned.
    EXPECT_EQ(spawns, (std::vector<Spawn>{{22, 80, 72, 1}, {38, 112, 136, 1}}));
    ownedItem = 9;
    spawns.clear();
    enter(rx, ry);
    // Once item 9 is owned, the killed container spawns nothing at all.
    EXPECT_EQ(spawns, (std::vector<Spawn>{{38, 112, 136, 1}}));
    // A room whose item byte names no item has nothing to give in place of its container.
    for (int item : {0, -5, 33}) {
        worldMap.roomItem[roomIndexOf(rx, ry)] = int8_t(item);
        ring = {{rx, ry, 80, 72}};
        spawns.clear();
        enter(rx, ry);
        // Only the container is in the ring here, so the mob at (32, 104) spawns again.
        EXPECT_EQ(spawns, (std::vector<Spawn>{{11, 32, 104, 1}, {38, 112, 136, 1}})) << item;
    }
    worldMap.roomItem[roomIndexOf(rx, ry)] = 9;
    // Another room's ring entry at the same point does not count.
    ring = {{rx + 1, ry, 32, 104}};
    spawns.clear();
    enter(rx, ry);
    // All three spawn, because killedAt also matches on room coordinates.
    EXPECT_EQ(spawns.size(), 3u);
}

TEST_F(RoomTest, HiddenPassagesOpenOnTheStoryMapOnly)
{
    // Rooms (5, 6) and (9, 6) have cells that are open only while storyMap returns 1; cell (14,
    // 18) stays solid either way.
    for (int story = 0; story < 2; story++) {
        storyMapFlag = story;
        enter(5, 6);
        EXPECT_EQ(currentRoom.getCell(14, 20), story ? 0 : 1);
        EXPECT_EQ(currentRoom.getCell(17, 23), story ? 0 : 1);
        enter(9, 6);
        EXPECT_EQ(currentRoom.getCell(15, 17), story ? 0 : 1);
        EXPECT_EQ(currentRoom.getCell(16, 23), story ? 0 : 1);
        EXPECT_EQ(currentRoom.getCell(14, 18), 1);
    }
}

// Counts the current room's sprites drawn from bank; with image 0 or more, it counts only those
// whose chosen image is that entry of the bank's list.
int spritesFrom(const t_idb* bank, int image = -1)
{
    int n = 0;
    for (int i = 0; i < currentRoom.spriteCount; i++) {
        const t_sprite& s = currentRoom.sprites[i];
        if (s.bank == bank && (image < 0 || s.imgChosen == &bank->images.list[image]))
            n++;
    }
    return n;
}

TEST_F(RoomTest, SpriteListOfABuiltInRoom)
{
    const char* const rows[6] = {
        "################",
        "#..............#",
        "#..............#",
        "#......S.......#",
        "#F..H..........#",
        "################",
    };
    paint(2, 2, rows);
    worldMap.block(2 * 16 + 2, 2 * 6 + 5) = BLOCK_ROCK;
    enter(2, 2);
    t_idb* bank = &bankBackgrounds[0];
    EXPECT_EQ(spritesFrom(bank, 0), 48);              // the wall tiled over the screen
    EXPECT_EQ(spritesFrom(&bankFire), 1);
    // The shop block (7, 3) puts the shop at x = 7 × 16 − 8 = 104 and y = 3 × 32 + 8 = 104.
    EXPECT_EQ(currentRoom.shopX, 7 * 16 - 8);
    EXPECT_EQ(currentRoom.shopY, 3 * 32 + 8);
    EXPECT_EQ(spritesFrom(&bankMisc, 81), 1);         // shop frame
    // The single H block gives 4 rungs.
    EXPECT_EQ(spritesFrom(&bankMisc, 64), 4);         // ladder rungs
    EXPECT_GT(spritesFrom(bank, 5), 0);               // ceiling edges under the top rock
    EXPECT_EQ(roomSpritesValid, 1);
    // Slot 6 shows the starfield instead of the tiled wall.
    worldMap.roomTileset[roomIndexOf(2, 2)] = 6;
    enter(2, 2);
    EXPECT_EQ(spritesFrom(&bankBackgrounds[6], 0), 0);
}

TEST_F(RoomTest, UserTilesetModeDrawsTheKindsAtDoubleScale)
{
    const char* const rows[6] = {
        "################",
        "#..............#",
        "#..............#",
        "#..____........#",
        "#..............#",
        "################",
    };
    paint(3, 3, rows);
    worldMap.roomTileset[roomIndexOf(3, 3)] = 2;
    worldMap.fixUp();  // the open blocks on the bottom rock become floors
    customTileset.applyToBank(2, 1);
    enter(3, 3);
    t_idb* bank = &bankBackgrounds[2];
    EXPECT_EQ(currentRoom.customTileset, 1);
    EXPECT_EQ(spritesFrom(bank, TILE_WALL), 48);
    EXPECT_EQ(spritesFrom(bank, TILE_PLATFORM), 4);   // floors over open space
    EXPECT_EQ(spritesFrom(bank, TILE_GROUND), 14);    // floors on the bottom rock
    // The last two images of the custom bank add 56 sprites, 14 × 4, over the ground blocks.
    EXPECT_EQ(spritesFrom(bank, customBankImageCount - 2) + spritesFrom(bank, customBankImageCount - 1), 14 * 4);
    EXPECT_EQ(spritesFrom(&bankMisc, 65), 0);
    // In user-tileset mode sprites are drawn at twice their size.
    EXPECT_FLOAT_EQ(currentRoom.sprites[0].scaleX, 2);
    // Undoes slot 2's applied set; with the editor active the custom bank is chosen anyway.
    customTileset.restoreAllBanks();
    // The tileset editor shows the custom bank whatever the slot.
    tilesetEditor = 1;
    enter(3, 3);
    EXPECT_EQ(currentRoom.bank, &bankCustomBackground);
}

TEST_F(RoomTest, ADenseRoomNeverWritesPastTheSpriteList)
{
    // Alternating ladders and fire: many sprites per block.
    for (int c = 0; c < 16; c++)
        for (int r = 1; r < 6; r++)
            worldMap.block(5 * 16 + c, 1 * 6 + r) = uint8_t((c + r) % 2 ? BLOCK_LADDER_FOOT : BLOCK_FIRE);
    enter(5, 1);
    // Sixteen by five blocks, each giving several sprites, would overrun the list, so spriteCount
    // stops at ROOM_SPRITES_MAX.
    EXPECT_EQ(currentRoom.spriteCount, ROOM_SPRITES_MAX);
}

TEST_F(RoomTest, DarkRoomDrawsNoTilesButTheShopStillShows)
{
    const char* const rows[6] = {
        "################",
        "#..............#",
        "#..............#",
        "#......S.......#",
        "#..............#",
        "################",
    };
    paint(8, 4, rows);
    const int i = roomIndexOf(8, 4);
    // Slot 1 draws the room dark: tiles appear only while item 4 is owned, and the shop sign (misc
    // image 82 or 83) is drawn once either way.
    worldMap.roomTileset[i] = 1;
    worldMap.roomPrice[i] = 10;
    enter(8, 4);
    // Each draw advances by dt, so 10 draws cover one second.
    frameTime.dt = 0.1f;
    for (int nightVision = 0; nightVision < 2; nightVision++) {
        ownedItem = nightVision ? 4 : 0;
        spriteRecorder.clear();
        currentRoom.draw(1);
        int tiles = 0, signs = 0;
        for (int k = 0; k < spriteRecorder.spriteCount; k++) {
            tiles += spriteRecorder.sprites[k].bank == &bankBackgrounds[1];
            signs += spriteRecorder.sprites[k].bank == &bankMisc &&
                     (spriteRecorder.sprites[k].imgChosen == &bankMisc.images.list[82] ||
                      spriteRecorder.sprites[k].imgChosen == &bankMisc.images.list[83]);
        }
        EXPECT_EQ(tiles > 0, nightVision == 1);
        EXPECT_EQ(signs, 1);
    }
    // The door opens while the hero stands at the spot and closes after.
    currentRoom.shopDoor = 0;
    currentRoom.shopOpening = 1;
    for (int k = 0; k < 10; k++)
        currentRoom.draw(1);
    // After one second of opening, the door value sits in [14, 16); ten draws with shopOpening at
    // 0 bring it back to exactly 0.
    EXPECT_GE(currentRoom.shopDoor, 14.0f);
    EXPECT_LT(currentRoom.shopDoor, 16.0f);
    currentRoom.shopOpening = 0;
    for (int k = 0; k < 10; k++)
        currentRoom.draw(1);
    EXPECT_EQ(currentRoom.shopDoor, 0.0f);
    // Resets dt so draws in later tests advance nothing.
    frameTime.dt = 0;
}

TEST_F(RoomTest, ControlLegendShowsInTheStoryMapsFirstRoomOnly)
{
    // Misc image 166 is drawn only in room (7, 3) while storyMap returns 1 and editorActive
    // returns 0. The flags change without a new enter, so draw reads them each time it runs.
    const auto legendDrawn = [] {
        spriteRecorder.clear();
        currentRoom.draw(1);
        for (int k = 0; k < spriteRecorder.spriteCount; k++)
            if (spriteRecorder.sprites[k].imgChosen == &bankMisc.images.list[166])
                return true;
        return false;
    };
    // Static so the captureless lambda can read it without a capture.
    static int editor = 0;
    worldLinks.editorActive = [] { return editor; };
    storyMapFlag = 1;
    enter(7, 3);
    EXPECT_TRUE(legendDrawn());
    editor = 1;
    EXPECT_FALSE(legendDrawn());
    editor = 0;
    storyMapFlag = 0;
    EXPECT_FALSE(legendDrawn());
    storyMapFlag = 1;
    enter(7, 4);
    EXPECT_FALSE(legendDrawn());
}

} // namespace
