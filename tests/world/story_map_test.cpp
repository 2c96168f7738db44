// The built story map (data/map.dat) against the rules the game's code and the story set for it:
// the file itself, the rooms the code fixes, items and gates, doors, arenas, edges, room flags,
// friend spots, and a walk over the whole world with the items it hands out. A failure names the
// room and the rule.

#include "tests/world/story_map_reach.h"
#include "tests/world/world_test_support.h"

#include <fstream>
#include <iterator>
#include <sstream>

namespace {

// Checks the shipped story map and the editors' test map against layout and gameplay rules,
// reading blocks room by room through small helpers. The suite setup loads the story map once into
// a static copy and keeps the raw file bytes and the shipped hero picture from the bank file.
// Every test then reads that copy. Static checks cover the header, boss arenas, item placement,
// exit flags and fixed rooms. The reach model's flood then walks the world for friend spots,
// collection order, ways back to the start and achievement routes.
std::string roomName(int rx, int ry) { return "room " + std::to_string(rx) + "," + std::to_string(ry); }
// Room indices run column by column with 8 rooms per column, so index 27 names room 27 / 8 = 3, 27
// % 8 = 3.
std::string roomName(int index) { return roomName(index / WORLD_ROOMS_Y, index % WORLD_ROOMS_Y); }

// Rooms are 16 blocks wide and 6 high, so block 2,4 of room 2,4 is world column 34, row 28.
int roomBlock(const t_map& m, int rx, int ry, int c, int r) { return m.block(rx * 16 + c, ry * 6 + r); }

// Every block of the room is checked, the top row included, and the function returns at the first
// match; an empty code list gives false.
bool roomHas(const t_map& m, int rx, int ry, std::initializer_list<int> codes)
{
    for (int c = 0; c < 16; c++)
        for (int r = 0; r < 6; r++)
            for (int code : codes)
                if (roomBlock(m, rx, ry, c, r) == code)
                    return true;
    return false;
}

// Row 0 is skipped, so a room that is all rock from row 1 down counts as unused whatever its top
// row holds.
bool roomUsed(const t_map& m, int rx, int ry)
{
    for (int c = 0; c < 16; c++)
        for (int r = 1; r < 6; r++)
            if (roomBlock(m, rx, ry, c, r) != BLOCK_ROCK)
                return true;
    return false;
}

// Spawn codes of things that hurt or can be killed (blocks, items, doors, boss and medic aside).
bool hostileCode(int c)
{
    return (c >= 14 && c <= 20) || c == 22 || (c >= 24 && c <= 26) || c == 29 || (c >= 32 && c <= 37) || c == 39;
}

// A friend spot: a room and a pixel position inside it, which the tests turn into block x / 16,
// row (y + 8) / 32.
struct Friend {
    int rx, ry, x, y;
};
// Friend 0 at 144,96 lands in block 9, row 3 of room 4,2, since 144 / 16 = 9 and (96 + 8) / 32 =
// 3.
const Friend FRIENDS[24] = {
    {4, 2, 144, 96}, {7, 4, 176, 64}, {9, 3, 48, 32},  {9, 0, 144, 32}, {6, 4, 224, 96}, {5, 2, 176, 128},
    {10, 4, 96, 32}, {10, 1, 160, 64}, {10, 6, 176, 64}, {5, 3, 160, 32}, {11, 0, 32, 32}, {7, 5, 80, 64},
    {11, 6, 64, 96}, {4, 5, 208, 64}, {11, 2, 96, 64}, {8, 6, 48, 96},  {6, 6, 64, 64},  {8, 0, 128, 32},
    {8, 4, 96, 128}, {6, 0, 64, 32},  {7, 3, 48, 64},  {6, 3, 192, 64}, {5, 0, 128, 32}, {9, 5, 224, 32},
};

// Ids each handed out by exactly one room with a visible item or container, card 1 (12) among
// them; SHOP_ITEMS lists those sold by exactly one shop. Cards 13 to 15 come from bosses and are
// in neither list.
const int FOUND_ITEMS[] = {1, 2, 4, 5, 6, 7, 8, 9, 10, 11, 12, 19, 21, 22, 24};
const int SHOP_ITEMS[] = {3, 18, 20, 23, 25, 26, 27, 28, 29, 30, 31, 32};

class StoryMapTest : public ::testing::Test {
protected:
    // Filled once in SetUpTestSuite and shared by every test of the suite, which only read it or
    // copy it.
    static t_map map;
    static std::vector<uint8_t> fileBytes;
    // Bank picture 4 from the shipped character bank, 256 × 256 pixels, compared with the picture
    // embedded in the map file.
    static std::vector<uint32_t> shippedHero;

    static void SetUpTestSuite()
    {
        loadWorldBanksOnce();
        // Requires LUMA_GAME_DIR in the environment; the map's path is built from it.
        const std::string path = std::string(std::getenv("LUMA_GAME_DIR")) + "/data/map.dat";
        std::ifstream in(path, std::ios::binary);
        // A default istreambuf_iterator is the end marker, so this reads the whole file. A missing
        // file leaves the vector empty, which the header test's size check reports.
        fileBytes.assign(std::istreambuf_iterator<char>(in), {});
        // The shipped picture straight from the bank file, under a second name (the bank
        // registry refuses a name twice): other tests may have drawn on the loaded one.
        static t_idb shipped;
        ASSERT_TRUE(shipped.loadFile("./image/characters.idb", 1, 0));
        const uint32_t* hero = bankPicture(shipped, 4);
        ASSERT_NE(hero, nullptr);
        shippedHero.assign(hero, hero + 256 * 256);
        worldMap.clear();
        ASSERT_EQ(worldMap.load(path.c_str(), 0, 0), 1) << path;
        // Copying out of the global worldMap gives the suite a map that later tests loading into
        // worldMap cannot change.
        map = worldMap;
    }
};
t_map StoryMapTest::map;
std::vector<uint8_t> StoryMapTest::fileBytes;
std::vector<uint32_t> StoryMapTest::shippedHero;

TEST_F(StoryMapTest, FileIsAFixedUpVersion7MapWithTheShippedHero)
{
    // Guards the reads of the four magic bytes and the version byte that follow.
    ASSERT_GT(fileBytes.size(), 8u);
    EXPECT_EQ(std::string(fileBytes.begin(), fileBytes.begin() + 4), "MAP_");
    EXPECT_EQ(fileBytes[4], 7);
    EXPECT_EQ(map.flags, 0);
    EXPECT_EQ(map.startItems, 0);
    for (int i = 0; i < MOB_TYPE_COUNT; i++)
        EXPECT_EQ(mobSkinFlags[i], 0) << "mob skin " << i;
    for (int i = 0; i < BUILTIN_TILESETS; i++)
        EXPECT_EQ(customTilesetSlots[i], 0) << "tileset slot " << i;
    // The hero picture follows the header (48 bytes), blocks, room tables and room flags.
    const size_t heroAt = 4 + 4 + 32 + 256 + 4 + 4 + 4 + 12 + WORLD_BLOCKS + 3 * ROOM_COUNT + ROOM_COUNT;
    // The file must also hold the whole picture past that offset, 256 × 256 pixels of 4 bytes,
    // 262144 bytes, before memcmp reads it.
    ASSERT_GE(fileBytes.size(), heroAt + 256 * 256 * 4);
    EXPECT_EQ(std::memcmp(fileBytes.data() + heroAt, shippedHero.data(), 256 * 256 * 4), 0)
        << "the map must carry the shipped hero picture";

    static t_map fixed;
    // The fix-up runs on a static copy. The shipped map passes only if fix-up leaves every block
    // as it is, and each differing block is reported with its room and position.
    fixed = map;
    fixed.fixUp();
    for (int c = 0; c < WORLD_COLUMNS; c++)
        for (int r = 0; r < WORLD_ROWS; r++)
            EXPECT_EQ(map.block(c, r), fixed.block(c, r))
                << roomName(c / 16, r / 6) << " block " << c % 16 << "," << r % 6 << ": fix-up would change it";
}

TEST_F(StoryMapTest, StartAndCapsuleStandOnFloorsClearOfTheLegend)
{
    struct Point {
        const char* name;
        const uint8_t* p;
    };
    for (Point pt : {Point{"start", map.start}, Point{"capsule", map.capsule}}) {
        // Each point is four bytes: room column, room row, then x and y in pixels inside the room.
        const int rx = pt.p[0], ry = pt.p[1], x = pt.p[2], y = pt.p[3];
        ASSERT_TRUE(rx < 16 && ry < 8) << pt.name;
        // The allowed y values are 32 apart, so (y + 8) / 32 gives rows 1 to 5; for example, y 104
        // gives row 3.
        EXPECT_TRUE(y == 40 || y == 72 || y == 104 || y == 136 || y == 168) << pt.name << " y " << y;
        // Both blocks under x + 4 and x + 12 must be floor: x 120 checks blocks 7 and 8.
        for (int cx : {(x + 4) / 16, (x + 12) / 16}) {
            EXPECT_TRUE(reach::standCode(roomBlock(map, rx, ry, cx, (y + 8) / 32)))
                << pt.name << " block " << cx << " is no floor";
        }
    }
    EXPECT_EQ(map.start[0], 7);
    EXPECT_EQ(map.start[1], 3);
    EXPECT_GT(map.start[3], 56) << "the control legend covers y 24..56 of the start room";
    EXPECT_GE(map.capsule[0], 12) << "the capsule brings the hero to sector 4";
    EXPECT_LE(map.capsule[1], 2);
}

TEST_F(StoryMapTest, BossRoomsAndTheirArenas)
{
    struct Boss {
        int rx, ry, item;
    };
    // Bosses are found by block code 28 in every room. zone2 keeps the last boss room whose item
    // is 14, because that room's position is not fixed.
    int bosses = 0, zone2 = -1;
    for (int i = 0; i < ROOM_COUNT; i++)
        for (int c = 0; c < 16; c++)
            for (int r = 0; r < 6; r++)
                if (roomBlock(map, i / 8, i % 8, c, r) == 28) {
                    bosses++;
                    if (map.roomItem[i] == 14)
                        zone2 = i;
                }
    EXPECT_EQ(bosses, 4) << "one boss per zone";
    ASSERT_GE(zone2, 0) << "no boss room holds ACCESS CARD 3";
    // The expected boss rooms with the item each gives. Item 0 marks the final boss at room 15,0,
    // which gets its own checks below.
    const Boss list[4] = {{2, 4, 13}, {zone2 / 8, zone2 % 8, 14}, {0, 2, 15}, {15, 0, 0}};
    for (const Boss& b : list) {
        const std::string at = roomName(b.rx, b.ry);
        EXPECT_TRUE(roomHas(map, b.rx, b.ry, {28})) << at << ": no boss";
        EXPECT_EQ(map.roomItem[roomIndexOf(b.rx, b.ry)], b.item) << at;
        EXPECT_EQ(map.roomPrice[roomIndexOf(b.rx, b.ry)], 0) << at << ": a boss room has no shop";
        EXPECT_FALSE(roomHas(map, b.rx, b.ry, {21, 27, 31, BLOCK_SHOP})) << at << ": items or doors in a boss room";
        auto stand = [&](int c, int r) { return reach::standCode(roomBlock(map, b.rx, b.ry, c, r)); };
        auto solid = [&](int c, int r) { return reach::solidCode(roomBlock(map, b.rx, b.ry, c, r)); };
        if (b.item == 15) {
            // Entered from the right on the bottom row; the door at 216,168 cannot be jumped.
            EXPECT_TRUE(stand(15, 5) && stand(13, 5) && stand(14, 5)) << at << ": bottom-right entry";
            EXPECT_TRUE(solid(13, 4) && solid(14, 4)) << at << ": the door's corridor must be one block high";
            for (int c = 2; c <= 12; c++)
                EXPECT_TRUE(stand(c, 5)) << at << ": the card lands on the floor of row 5, column " << c;
            bool platform = false;
            for (int c = 4; c <= 12; c++)
                platform |= stand(c, 4) || stand(c, 3);
            EXPECT_TRUE(platform) << at << ": the fight starts only above y 138";
            for (int c = 2; c <= 12; c++)
                for (int r = 1; r <= 3; r++)
                    EXPECT_FALSE(solid(c, r)) << at << ": the dash area must be open at " << c << "," << r;
        } else {
            // Entered from the left on row 3; the door at 16,104 shuts behind and cannot be jumped.
            EXPECT_TRUE(stand(0, 3) && stand(1, 3)) << at << ": left entry on row 3";
            EXPECT_TRUE(solid(1, 2)) << at << ": the door must sit under rock";
            // A card boss needs floor at columns 4 and 6 of row 4. The final boss instead needs a
            // platform on row 2, floor at column 2 of row 3, and ROOM_FINAL set on its room.
            if (b.item != 0) {
                EXPECT_TRUE(stand(4, 4) && stand(6, 4)) << at << ": the card lands on row 4";
            } else {
                bool platform = false;
                for (int c = 2; c <= 7; c++)
                    platform |= stand(c, 2);
                EXPECT_TRUE(platform) << at << ": no platform to fire at the shield from";
                EXPECT_TRUE(stand(2, 3)) << at << ": summoned mobs land on row 3 on the left";
                EXPECT_NE(map.roomFlags[roomIndexOf(15, 0)] & ROOM_FINAL, 0) << at;
            }
        }
    }
}

TEST_F(StoryMapTest, EveryItemIsPlacedOnceAndDoorRoomsHoldOnlyTheirKey)
{
    // Maps each item id to the rooms that hand it out, so an item placed twice shows as a list
    // longer than one.
    std::map<int, std::vector<int>> found, sold;
    for (int i = 0; i < ROOM_COUNT; i++) {
        const int rx = i / 8, ry = i % 8;
        // A door room is judged apart: its item is the card that opens its door, so it must hand
        // out nothing itself, and each door on rows 1 to 5 needs a solid block above it.
        const bool door = roomHas(map, rx, ry, {27});
        const reach::Source s = reach::itemSource(map, rx, ry, nullptr);
        if (door) {
            EXPECT_TRUE(map.roomItem[i] >= 12 && map.roomItem[i] <= 15) << roomName(i) << ": a door opens with a card";
            EXPECT_EQ(s, reach::NONE) << roomName(i) << ": a door room must not hand out its own key";
            for (int c = 0; c < 16; c++)
                for (int r = 1; r < 6; r++)
                    if (roomBlock(map, rx, ry, c, r) == 27) {
                        EXPECT_TRUE(reach::solidCode(roomBlock(map, rx, ry, c, r - 1)))
                            << roomName(i) << ": the door at " << c << "," << r << " can be jumped over";
                    }
            continue;
        }
        if (s == reach::FOUND)
            found[map.roomItem[i]].push_back(i);
        if (s == reach::SHOP)
            sold[map.roomItem[i]].push_back(i);
        // itemSource reports only the first source it meets, column by column. So a room with no
        // source must carry item 0, and only a room whose first source is a shop may carry a
        // price.
        if (s == reach::NONE) {
            EXPECT_EQ(map.roomItem[i], 0) << roomName(i) << ": an item nothing hands out";
        }
        if (s != reach::SHOP) {
            EXPECT_EQ(map.roomPrice[i], 0) << roomName(i) << ": a price without a shop";
        }
    }
    // Indexing with operator[] adds an empty entry for a missing id, so a missing item counts as
    // size 0 here.
    for (int id : FOUND_ITEMS)
        EXPECT_EQ(found[id].size(), 1u) << "item " << id << " must be found in exactly one room";
    for (int id : SHOP_ITEMS)
        EXPECT_EQ(sold[id].size(), 1u) << "item " << id << " must be sold in exactly one shop";
    // By now found holds a key for every listed id, added by the loop above if it was absent. So
    // its size exceeds the list's only when some room hands out an id outside the list.
    EXPECT_EQ(found.size(), std::size(FOUND_ITEMS)) << "found items outside the list";
    EXPECT_EQ(sold.size(), std::size(SHOP_ITEMS)) << "shop items outside the list";
}

TEST_F(StoryMapTest, RoomFlagsAndEdgesMatchTheGrids)
{
    // For each used room, exit bits are worked out from its blocks and compared with its flags; an
    // unused room must have flags 0.
    for (int rx = 0; rx < 16; rx++)
        for (int ry = 0; ry < 8; ry++) {
            const int i = roomIndexOf(rx, ry);
            const bool used = roomUsed(map, rx, ry);
            EXPECT_EQ(map.roomFlags[i] != 0, used) << roomName(i) << ": flags and use disagree";
            if (!used)
                continue;
            auto open = [&](int c, int r) { return !reach::solidCode(map.block(c, r)); };
            int exits = 0;
            const int c0 = rx * 16, r0 = ry * 6;
            // Side edges are compared on rows 1 to 5 only; row 0 is left out.
            for (int r = 1; r < 6; r++) {
                // An edge open on one side is open on the other.
                if (rx < 15) {
                    // A block on this room's right border must be open exactly when the matching
                    // block of the right-hand neighbour is.
                    EXPECT_EQ(open(c0 + 15, r0 + r), open(c0 + 16, r0 + r)) << roomName(i) << ": right edge row " << r;
                }
                if (rx > 0 && open(c0, r0 + r) && open(c0 - 1, r0 + r))
                    exits |= ROOM_EXIT_LEFT;
                if (rx < 15 && open(c0 + 15, r0 + r) && open(c0 + 16, r0 + r))
                    exits |= ROOM_EXIT_RIGHT;
            }
            for (int c = 0; c < 16; c++) {
                // For the bottom room row, ry 7, the block below is taken as rock, and the test on
                // the next lines then adds no down exit.
                const int below = ry < 7 ? map.block(c0 + c, r0 + 6) : BLOCK_ROCK;
                const int last = map.block(c0 + c, r0 + 5);
                // A bottom-row block of air, ladder or ladder top lets the hero leave downwards.
                // The block under it in the next room must then not be solid, and the room gets a
                // down exit.
                const bool passes = last == BLOCK_AIR || last == BLOCK_LADDER || last == BLOCK_LADDER_TOP;
                if (passes && ry < 7) {
                    EXPECT_FALSE(reach::solidCode(below)) << roomName(i) << ": shaft at column " << c << " ends in rock";
                    exits |= ROOM_EXIT_DOWN;
                }
                if (ry > 0) {
                    const int above = map.block(c0 + c, r0 - 1);
                    // An up exit needs an open block in the room's top row, under air or a ladder
                    // block at the bottom of the room above.
                    if ((above == BLOCK_AIR || above == BLOCK_LADDER || above == BLOCK_LADDER_TOP) && open(c0 + c, r0))
                        exits |= ROOM_EXIT_UP;
                }
            }
            // Only the low four bits are compared with the exits found; the other bits of the
            // flags are ignored.
            EXPECT_EQ(map.roomFlags[i] & 0x0F, exits) << roomName(i) << ": exit flags do not match the openings";
        }
}

TEST_F(StoryMapTest, FixedRoomsOfTheCode)
{
    for (auto [rx, ry] : {std::pair{4, 6}, {5, 6}, {6, 4}, {6, 5}, {6, 6}, {7, 4}})
        EXPECT_NE(map.roomFlags[roomIndexOf(rx, ry)], 0) << roomName(rx, ry) << ": special room missing";
    // The mined room: hidden mines and nothing visible that moves.
    EXPECT_TRUE(roomHas(map, 10, 5, {22})) << "room 10,5: no hidden mines";
    // Every block of room 10,5 is checked, and code 22 is the only hostile code allowed there.
    for (int c = 0; c < 16; c++)
        for (int r = 0; r < 6; r++) {
            const int code = roomBlock(map, 10, 5, c, r);
            EXPECT_TRUE(code == 22 || !hostileCode(code)) << "room 10,5: a visible enemy at " << c << "," << r;
        }
    // The false walls: the blocks the passages open stay rock, so they look solid.
    for (auto [rx, c, r] : {std::tuple{5, 7, 5}, {5, 8, 5}, {9, 7, 4}, {9, 8, 4}, {9, 8, 5}})
        EXPECT_EQ(roomBlock(map, rx, 6, c, r), BLOCK_ROCK) << roomName(rx, 6) << ": false wall block " << c << "," << r;
    for (int rx : {5, 9})
        EXPECT_NE(map.roomFlags[roomIndexOf(rx, 7)], 0) << roomName(rx, 7) << ": the hidden room is missing";
    // No pickups in the final room: nothing there to take.
    EXPECT_FALSE(roomHas(map, 15, 0, {21, 23, 31, BLOCK_SHOP})) << "room 15,0";
    // The final boss's shield breaks only with ATOMIC POWER, which the world must hold.
    bool atomic = false;
    // Item 21 only has to appear in some room's item table, whatever that room's source is.
    for (int i = 0; i < ROOM_COUNT; i++)
        atomic |= map.roomItem[i] == 21;
    EXPECT_TRUE(atomic);
}

TEST_F(StoryMapTest, FriendSpotsAreOpenReachableAndInLineOfFire)
{
    reach::World world(map);
    // A fully equipped hero: dark and mined rooms open and every item id from 1 to 32 owned, so
    // only the map's shape limits the flood.
    world.gateDark = world.gateMines = false;
    for (int i = 1; i < reach::ITEM_IDS; i++)
        world.items.insert(i);
    const std::vector<int> dist = world.flood(reach::startNode(map));
    for (int f = 0; f < 24; f++) {
        const Friend& fr = FRIENDS[f];
        // The box's block uses 16-pixel columns and rows of 32 pixels rounded from y + 8: y 64
        // gives row 2.
        const int c = fr.x / 16, r = (fr.y + 8) / 32;
        const std::string at = "friend " + std::to_string(f) + " in " + roomName(fr.rx, fr.ry);
        const int code = roomBlock(map, fr.rx, fr.ry, c, r);
        EXPECT_FALSE(reach::solidCode(code) || code == 13 || code == 21 || code == 23 || code == 27 || code == 30)
            << at << ": the box sits in a solid block";
        // A standing hero on the same block row with open blocks up to the box.
        bool shootable = false;
        // The scan goes left, then right, along the same row inside the room and stops at a solid
        // or blocking code. The first block the flood reached makes the friend shootable and ends
        // both loops.
        for (int d : {-1, 1})
            for (int k = 1; k < 16 && !shootable; k++) {
                const int cc = c + d * k;
                if (cc < 0 || cc > 15)
                    break;
                const int code2 = roomBlock(map, fr.rx, fr.ry, cc, r);
                if (reach::solidCode(code2) || code2 == 13 || code2 == 23 || code2 == 27 || code2 == 30)
                    break;
                // Nodes are world blocks, so room-local columns are shifted by rx * 16 and rows by
                // ry * 6.
                shootable |= dist[size_t(reach::node(fr.rx * 16 + cc, fr.ry * 6 + r))] >= 0;
            }
        EXPECT_TRUE(shootable) << at << ": no reachable floor on its row to fire from";
    }
}

TEST_F(StoryMapTest, TheWholeStoryCanBeCollectedInOrder)
{
    reach::World world(map);
    // collect starts with no items and the gates on, and adds one wave for each round of items
    // that came newly into reach.
    const reach::Progress p = reach::collect(world);
    std::ostringstream order;
    // Printed as bracketed lists such as [ 12 1 ] [ 29 2 ], so each failure shows the order of
    // collection.
    for (const auto& wave : p.waves) {
        order << "[";
        for (int i : wave)
            order << " " << i;
        order << " ]";
    }
    for (int id : FOUND_ITEMS)
        EXPECT_TRUE(p.owned.count(id)) << "item " << id << " cannot be reached; waves " << order.str();
    for (int id : SHOP_ITEMS)
        EXPECT_TRUE(p.owned.count(id)) << "shop item " << id << " cannot be reached or paid; waves " << order.str();
    for (int id : {13, 14, 15})
        EXPECT_TRUE(p.owned.count(id)) << "card " << id << " (its boss) cannot be reached; waves " << order.str();
    EXPECT_TRUE(p.owned.count(100)) << "the final boss cannot be reached with ATOMIC POWER; waves " << order.str();
    // These are shops the last flood reached whose price was above 40 + 40 per battery owned. With
    // two batteries, any price above 120 stays unpaid.
    for (auto [room, price] : p.shopsTooDear)
        ADD_FAILURE() << roomName(room) << ": price " << price << " above the cubes the hero can carry by then";
    // Card 1 comes first, behind no door: in the first wave.
    ASSERT_FALSE(p.waves.empty());
    EXPECT_NE(std::find(p.waves[0].begin(), p.waves[0].end(), 12), p.waves[0].end()) << "card 1 is behind a door";
    // The cards come in their order.
    auto waveOf = [&](int id) {
        for (size_t w = 0; w < p.waves.size(); w++)
            if (std::find(p.waves[w].begin(), p.waves[w].end(), id) != p.waves[w].end())
                return int(w);
        return -1;
    };
    EXPECT_LT(waveOf(12), waveOf(13));
    EXPECT_LT(waveOf(13), waveOf(14));
    EXPECT_LT(waveOf(14), waveOf(15));
    EXPECT_LT(waveOf(15), waveOf(100));
    EXPECT_LT(waveOf(21), waveOf(100));
    // NIGHT VISION before the dark rooms and the mine detector before the mined room hold: the
    // flood kept those rooms shut until then, and still reached everything above.
}

TEST_F(StoryMapTest, EveryPlaceReachedLeadsBackToTheStart)
{
    reach::World world(map);
    world.gateDark = world.gateMines = false;
    for (int i = 1; i < reach::ITEM_IDS; i++)
        world.items.insert(i);
    const reach::Node start = reach::startNode(map);
    const std::vector<int> dist = world.flood(start);
    // Reverse moves: which nodes lead to the start.
    std::vector<std::vector<int>> into(WORLD_BLOCKS);
    for (int n = 0; n < WORLD_BLOCKS; n++)
        if (dist[size_t(n)] >= 0)
            for (int m : world.moves(n))
                into[size_t(m)].push_back(n);
    std::vector<char> back(WORLD_BLOCKS, 0);
    // A depth-first search over the reversed moves; back marks each node that has a way to the
    // start.
    std::vector<int> stack{start};
    back[size_t(start)] = 1;
    while (!stack.empty()) {
        const int n = stack.back();
        stack.pop_back();
        for (int m : into[size_t(n)])
            if (!back[size_t(m)]) {
                back[size_t(m)] = 1;
                stack.push_back(m);
            }
    }
    std::set<int> stuckRooms;
    // insert(...).second is true only for the first stuck node in a room, so each room is reported
    // once, at that node.
    for (int n = 0; n < WORLD_BLOCKS; n++)
        if (dist[size_t(n)] >= 0 && !back[size_t(n)] && stuckRooms.insert(reach::roomOf(n)).second)
            ADD_FAILURE() << roomName(reach::roomOf(n)) << ": block " << reach::columnOf(n) % 16 << ","
                          << reach::rowOf(n) % 6 << " has no way back (a one-way drop)";
    // Every used room is reached.
    for (int i = 0; i < ROOM_COUNT; i++) {
        // A room with any flag set counts as used and must contain at least one flooded block.
        if (!map.roomFlags[i])
            continue;
        bool reached = false;
        for (int c = 0; c < 16 && !reached; c++)
            for (int r = 0; r < 6 && !reached; r++)
                reached = dist[size_t(reach::node((i / 8) * 16 + c, (i % 8) * 6 + r))] >= 0;
        EXPECT_TRUE(reached) << roomName(i) << ": the hero never gets there";
    }
}

TEST_F(StoryMapTest, AchievementRoutesExist)
{
    // Pacifist: start -> card 1 -> the zone-1 boss room through rooms without enemies.
    reach::World calm(map);
    // The calm world keeps to rooms with no hostile code, plus room 2,4, so the second flood can
    // enter the boss room.
    for (int i = 0; i < ROOM_COUNT; i++) {
        bool hostile = false;
        for (int c = 0; c < 16; c++)
            for (int r = 0; r < 6; r++)
                hostile |= hostileCode(roomBlock(map, i / 8, i % 8, c, r));
        if (!hostile || i == roomIndexOf(2, 4))
            calm.onlyRooms.insert(i);
    }
    reach::Node card1 = -1;
    // itemSource writes card1 for any source it finds, so the loop stops at the first room whose
    // item is 12 and whose source is a found block.
    for (int i = 0; i < ROOM_COUNT; i++)
        if (map.roomItem[i] == 12 && reach::itemSource(map, i / 8, i % 8, &card1) == reach::FOUND)
            break;
    ASSERT_GE(card1, 0);
    EXPECT_GE(calm.flood(reach::startNode(map))[size_t(card1)], 0) << "no peaceful way to card 1";
    // Holding card 1 opens doors whose room item is 12, so the second flood can pass them on the
    // way to the boss.
    calm.items.insert(12);
    const std::vector<int> toBoss = calm.flood(card1);
    bool arrived = false;
    for (int n = 0; n < WORLD_BLOCKS; n++)
        arrived |= toBoss[size_t(n)] >= 0 && reach::roomOf(n) == roomIndexOf(2, 4);
    EXPECT_TRUE(arrived) << "no peaceful way from card 1 to room 2,4";

    // A quick item: some item within a few blocks' walk of the start (16 s is about 25 blocks).
    reach::World world(map);
    // Gates are on and no items are owned, so distances count the moves a fresh hero can make.
    const std::vector<int> dist = world.flood(reach::startNode(map));
    int nearest = 1 << 30;
    for (int i = 0; i < ROOM_COUNT; i++) {
        reach::Node at = -1;
        if (reach::itemSource(map, i / 8, i % 8, &at) == reach::FOUND && dist[size_t(at)] >= 0)
            nearest = std::min(nearest, dist[size_t(at)]);
    }
    // A distance counts flood moves: one per step, climb, jump or fall to rest.
    EXPECT_LE(nearest, 20) << "no item near the start";

    // Extra-weapon sources near the bosses: rockets by the Gardener, lasers by the Nanny, mines
    // (hopper or charger) by the Loader.
    auto near = [&](int bx, int by, std::initializer_list<int> codes) {
        for (int dx = -1; dx <= 1; dx++)
            for (int dy = -1; dy <= 1; dy++) {
                const int x = bx + dx, y = by + dy;
                if (x >= 0 && x < 16 && y >= 0 && y < 8 && roomHas(map, x, y, codes))
                    return true;
            }
        return false;
    };
    int zone2 = -1;
    for (int i = 0; i < ROOM_COUNT; i++)
        if (map.roomItem[i] == 14 && roomHas(map, i / 8, i % 8, {28}))
            zone2 = i;
    ASSERT_GE(zone2, 0);
    EXPECT_TRUE(near(2, 4, {16})) << "no rocket soldier near room 2,4";
    EXPECT_TRUE(near(zone2 / 8, zone2 % 8, {14})) << "no laser turret near " << roomName(zone2);
    EXPECT_TRUE(near(0, 2, {20, 34})) << "no hopper or charger near room 0,2";
}

} // namespace

namespace {

// The editors' test map: the room they play on shows every tile kind and has room to move.
TEST(EditorTestMapTest, StartRoomShowsEveryTileKind)
{
    // Called here because this plain test has no suite setup.
    loadWorldBanksOnce();
    const std::string path = std::string(std::getenv("LUMA_GAME_DIR")) + "/data/map_test.map";
    worldMap.clear();
    ASSERT_EQ(worldMap.load(path.c_str(), 0, 0), 1) << path;
    static t_map m, fixed;
    // m keeps the loaded map and fixed its fixed-up copy; their blocks must match byte for byte.
    m = fixed = worldMap;
    fixed.fixUp();
    EXPECT_EQ(std::memcmp(m.blocks, fixed.blocks, sizeof m.blocks), 0) << "fix-up would change the test map";
    EXPECT_EQ(m.startItems, 0);
    const int rx = m.start[0], ry = m.start[1];
    EXPECT_NE(m.roomFlags[roomIndexOf(rx, ry)], 0);
    // Blocks outside the start room read as 0, which solidCode counts as solid, so the room's
    // borders behave as rock.
    auto at = [&](int c, int r) { return (c < 0 || c > 15 || r < 0 || r > 5) ? 0 : roomBlock(m, rx, ry, c, r); };
    bool ground = false, platform = false, ceiling = false, wallEdge = false, ladder = false, ladderTop = false;
    int longestFloor = 0;
    for (int r = 1; r < 6; r++) {
        int run = 0;
        for (int c = 0; c < 16; c++) {
            const int b = at(c, r);
            if (b == BLOCK_FLOOR) {
                // A floor on the bottom row or over a solid block is ground; any other floor is a
                // platform.
                const bool overRock = r == 5 || reach::solidCode(at(c, r + 1));
                ground |= overRock;
                platform |= !overRock;
                // run counts floors in a row and resets on any other block, so six floors side by
                // side meet the later check.
                run++;
                longestFloor = std::max(longestFloor, run);
            } else {
                run = 0;
            }
            ladder |= b == BLOCK_LADDER || b == BLOCK_LADDER_FOOT;
            ladderTop |= b == BLOCK_LADDER_TOP;
            // Only rows 2 and below can count as a ceiling, though the block above is also read at
            // row 1.
            if (!reach::solidCode(b) && reach::solidCode(at(c, r - 1)) && r > 1)
                ceiling = true;
            // A wall edge is a rock block away from the room's side columns with an open block
            // beside it.
            if (b == BLOCK_ROCK && c > 0 && c < 15 && (!reach::solidCode(at(c - 1, r)) || !reach::solidCode(at(c + 1, r))))
                wallEdge = true;
        }
    }
    EXPECT_TRUE(ground) << "no ground";
    EXPECT_TRUE(platform) << "no platform";
    EXPECT_TRUE(ceiling) << "no ceiling under an overhang";
    EXPECT_TRUE(wallEdge) << "no wall edge inside the room";
    EXPECT_TRUE(ladder) << "no ladder";
    EXPECT_TRUE(ladderTop) << "no ladder top";
    EXPECT_GE(longestFloor, 6) << "no stretch of floor to walk and fire along";
    // The start block uses the same x / 16 and (y + 8) / 32 rule as the other points.
    const int sc = m.start[2] / 16, sr = (m.start[3] + 8) / 32;
    EXPECT_EQ(at(sc, sr), BLOCK_FLOOR) << "the hero does not start on a floor";
}

} // namespace
