// The "MAP_" format: round trips, every version gate, header-only reads and the tables a map
// carries for other parts (hero picture, mob skins, tilesets applied to background slots).

#include "game/world/character.h"
#include "game/world/map.h"
#include "game/world/tileset.h"
#include "tests/world/map_file_builder.h"

namespace {

class MapFormatTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() { loadWorldBanksOnce(); }
    // SetUp also zeroes the hero skin, the skin flags and the tileset slot flags, because loads
    // write into these globals.
    void SetUp() override
    {
        FakeCloud::install();
        worldMap.clear();
        customTileset.restoreAllBanks();
        customHeroSkin = 0;
        std::memset(mobSkinFlags, 0, sizeof mobSkinFlags);
        std::memset(customTilesetSlots, 0, sizeof customTilesetSlots);
    }
    // Loads from the fake cloud under one fixed name; headerOnly passes through as load's third
    // argument.
    int loadBytes(const Bytes& b, int headerOnly = 0)
    {
        FakeCloud::get().put("maps/t.map", b.b);
        return worldMap.load("maps/t.map", 1, headerOnly);
    }
};

TEST_F(MapFormatTest, ClearGivesAnEmptyWorldOfRockWithTheDefaultStartAndCapsule)
{
    worldMap.blocks[5] = 9;
    worldMap.title[0] = 'x';
    worldMap.clear();
    for (uint8_t b : worldMap.blocks)
        ASSERT_EQ(b, BLOCK_ROCK);
    EXPECT_EQ(worldMap.title[0], 0);
    // Both points get the same cleared value, unlike the defaults older files receive in
    // VersionGatesAndDefaults.
    const uint8_t expected[4] = {7, 3, 128, 128};
    EXPECT_EQ(0, std::memcmp(worldMap.start, expected, 4));
    EXPECT_EQ(0, std::memcmp(worldMap.capsule, expected, 4));
}

// Sets every field to a distinct value and saves to both the disk and the cloud. It then loads
// each copy and compares the whole record byte by byte, along with the hero pixel, the skin flags,
// the hero skin and the tileset slot that travel with the map.
TEST_F(MapFormatTest, SaveAndLoadRoundTripEveryFieldAndCarriedTable)
{
    for (int i = 0; i < WORLD_BLOCKS; i++)
        worldMap.blocks[i] = blockPattern(i);
    for (int i = 0; i < ROOM_COUNT; i++) {
        worldMap.roomFlags[i] = uint8_t(i);
        worldMap.roomTileset[i] = int8_t(i % 10);
        worldMap.roomItem[i] = int8_t(-i);
        worldMap.roomPrice[i] = uint8_t(255 - i);
    }
    worldMap.flags = MAP_OWN_HERO_SKIN | MAP_LIMITED_TIME;
    worldMap.startItems = int32_t(0x80000001u);
    std::strcpy(worldMap.title, "ROUND TRIP");
    std::strcpy(worldMap.description, "every field");
    std::strcpy(worldMap.previewName, "pic.png");
    worldMap.publishedId = 123456;
    worldMap.timeLimitMinutes = 42;
    const uint8_t start[4] = {1, 2, 3, 4}, capsule[4] = {9, 8, 7, 6};
    std::memcpy(worldMap.start, start, 4);
    std::memcpy(worldMap.capsule, capsule, 4);
    for (int i = 0; i < MOB_TYPE_COUNT; i++)
        mobSkinFlags[i] = uint8_t(i & 1);
    heroPixels()[1000] = 0xCAFEBABE;
    // A user tileset applied to slot 3 travels with the map.
    customTileset.setPixel(5, 5, TILE_WALL, 0x11223344);
    customTileset.applyToBank(3, 1);

    const t_map saved = worldMap;
    const int live = memLiveCount();
    ASSERT_TRUE(worldMap.save("round.map", 0));
    ASSERT_TRUE(worldMap.save("round.map", 1));
    EXPECT_EQ(memLiveCount(), live);  // the scratch buffer is released either way
    // Cloud saves are stored under "maps/", which is why the disk name "round.map" is found there.
    ASSERT_EQ(FakeCloud::get().files.count("maps/round.map"), 1u);

    // Before each load the carried tables are zeroed and the painted pixel is wiped, so any match
    // afterwards can only come from the file.
    for (int toCloud = 0; toCloud < 2; toCloud++) {
        SCOPED_TRACE(toCloud);
        worldMap.clear();
        std::memset(mobSkinFlags, 0, sizeof mobSkinFlags);
        heroPixels()[1000] = 0;
        customTileset.restoreAllBanks();
        customTileset.setPixel(5, 5, TILE_WALL, 0);
        ASSERT_TRUE(worldMap.load(toCloud ? "maps/round.map" : "round.map", toCloud, 0));

        t_map expected = saved;
        std::memset(expected.previewName, 0, sizeof expected.previewName);  // not in the file
        const uint8_t* got = reinterpret_cast<const uint8_t*>(&worldMap);
        const uint8_t* want = reinterpret_cast<const uint8_t*>(&expected);
        size_t firstDifference = sizeof expected;
        // Stops at the first mismatch, so a failure reports one offset into the record.
        for (size_t i = 0; i < sizeof expected && firstDifference == sizeof expected; i++)
            if (got[i] != want[i])
                firstDifference = i;
        EXPECT_EQ(firstDifference, sizeof expected) << "first differing byte of the record";
        EXPECT_EQ(heroPixels()[1000], 0xCAFEBABEu);
        EXPECT_EQ(mobSkinFlags[1], 1);
        EXPECT_EQ(mobSkinFlags[2], 0);
        EXPECT_EQ(customHeroSkin, 1);
        EXPECT_EQ(customTilesetSlots[3], 1);
        EXPECT_EQ(customTilesetSlots[4], 0);
        // Slot 3's picture carries the painted pixel at the WALL kind's place (2 + 5, 2 + 5).
        EXPECT_EQ(bankPicture(bankBackgrounds[3], 0)[7 * 256 + 7], 0x11223344u);
    }
}

// A flags value of -1 marks a field missing from the file: versions 0 to 2 keep it, while 3 and up
// read 0x100. Versions below 4 get start {7, 3, 118, 64}, and versions below 5 get capsule {13, 1,
// 40, 100}, from the load rather than from clear.
TEST_F(MapFormatTest, VersionGatesAndDefaults)
{
    struct Case {
        int version;
        const char* title;
        int publishedId;
        uint8_t start[4];
        uint8_t capsule[4];
        int flags;
    };
    const Case cases[] = {
        {0, "OLD TITLE", 0, {7, 3, 118, 64}, {13, 1, 40, 100}, -1},
        {1, "OLD TITLE", 55, {7, 3, 118, 64}, {13, 1, 40, 100}, -1},
        {2, "NEW TITLE", 9001, {7, 3, 118, 64}, {13, 1, 40, 100}, -1},
        {3, "NEW TITLE", 9001, {7, 3, 118, 64}, {13, 1, 40, 100}, 0x100},
        {4, "NEW TITLE", 9001, {1, 2, 3, 4}, {13, 1, 40, 100}, 0x100},
        {5, "NEW TITLE", 9001, {1, 2, 3, 4}, {5, 6, 7, 8}, 0x100},
        {6, "NEW TITLE", 9001, {1, 2, 3, 4}, {5, 6, 7, 8}, 0x100},
        {7, "NEW TITLE", 9001, {1, 2, 3, 4}, {5, 6, 7, 8}, 0x100},
        {99, "NEW TITLE", 9001, {1, 2, 3, 4}, {5, 6, 7, 8}, 0x100},  // read as 7
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.version);
        worldMap.clear();
        worldMap.flags = -1;  // fields not in the file keep their value
        // Every load empties the preview name, whatever the version.
        std::strcpy(worldMap.previewName, "chosen.png");
        MapFileOptions o;
        o.version = c.version;
        ASSERT_TRUE(loadBytes(mapFile(o)));
        EXPECT_STREQ(worldMap.title, c.title);
        EXPECT_EQ(worldMap.publishedId, c.publishedId);
        EXPECT_EQ(0, std::memcmp(worldMap.start, c.start, 4));
        EXPECT_EQ(0, std::memcmp(worldMap.capsule, c.capsule, 4));
        EXPECT_EQ(worldMap.flags, c.flags);
        EXPECT_EQ(worldMap.blocks[100], blockPattern(100));
        EXPECT_EQ(worldMap.roomPrice[127], 127 % 200);
        EXPECT_EQ(worldMap.roomFlags[63], 63);
        // Only version 6 and later carry skin flags, so older files leave the zeroed table alone.
        EXPECT_EQ(mobSkinFlags[1], c.version >= 6 ? 1 : 0);
        EXPECT_EQ(worldMap.previewName[0], 0);
    }
}

TEST_F(MapFormatTest, HeaderOnlyReadStopsAfterTheHeader)
{
    // Versions 0 and 1 keep title and published id after the blocks: a header read leaves them.
    for (int version : {0, 1, 7}) {
        SCOPED_TRACE(version);
        worldMap.clear();
        std::strcpy(worldMap.title, "KEPT");
        worldMap.publishedId = 5;
        worldMap.blocks[0] = 9;
        MapFileOptions o;
        o.version = version;
        ASSERT_TRUE(loadBytes(mapFile(o), 1));
        EXPECT_STREQ(worldMap.title, version >= 2 ? "NEW TITLE" : "KEPT");
        EXPECT_EQ(worldMap.publishedId, version >= 2 ? 9001 : 5);
        // Block 0 keeps its 9 in every version, because a header-only read never reaches the
        // blocks.
        EXPECT_EQ(worldMap.blocks[0], 9);
    }
    // The header alone is enough: a file cut after it still lists.
    Bytes cut = mapFile();
    // 320 bytes, the version 7 header alone.
    cut.b.resize(4 + 4 + 32 + 256 + 4 + 8 + 12);
    EXPECT_TRUE(loadBytes(cut, 1));
}

// A version 5 file without room flags ends right after the room triples with the 4-byte "map_"
// tag. Cutting those 4 bytes fails the load, but the blocks already read stay, and room flags the
// file never held keep 0x33.
TEST_F(MapFormatTest, FileEndingAfterTheRoomTableKeepsTheRoomFlags)
{
    MapFileOptions o;
    o.version = 5;
    o.roomFlags = false;
    Bytes b = mapFile(o);
    b.b.resize(b.b.size() - 4);  // a file of this age may end here, without its closing tag...
    worldMap.roomFlags[10] = 0x33;
    EXPECT_FALSE(loadBytes(b));  // ...but the closing tag is still required
    EXPECT_EQ(worldMap.roomFlags[10], 0x33);
    EXPECT_EQ(worldMap.blocks[100], blockPattern(100));
}

// A version 6 file has no tileset section. Loading it still clears slot 2's flag and puts back a
// picture without the painted pixel.
TEST_F(MapFormatTest, VersionSixRestoresEveryBackgroundSlot)
{
    customTileset.setPixel(0, 0, TILE_WALL, 0x01020304);
    customTileset.applyToBank(2, 1);
    ASSERT_EQ(customTilesetSlots[2], 1);
    MapFileOptions o;
    o.version = 6;
    ASSERT_TRUE(loadBytes(mapFile(o)));
    EXPECT_EQ(customTilesetSlots[2], 0);
    EXPECT_NE(bankPicture(bankBackgrounds[2], 0)[2 * 256 + 2], 0x01020304u);
}

TEST_F(MapFormatTest, WithoutItsOwnSkinFlagTheHeroFramesComeBack)
{
    uint32_t* hero = heroPixels();
    // Index 1286 is pixel (6, 5), inside frame 0; index 64250 is pixel (250, 250), outside every
    // frame.
    const int inFrame0 = (2 + 3) * 256 + (2 + 4);
    const int outsideFrames = 250 * 256 + 250;
    hero[inFrame0] = 0x0BADF00D;
    MapFileOptions o;
    o.flags = 0;
    o.heroByte = 0x77;
    // With flags 0, the file's picture (all bytes 0x77) is taken only outside the hero frames.
    ASSERT_TRUE(loadBytes(mapFile(o)));
    EXPECT_EQ(hero[inFrame0], 0x0BADF00Du);          // the hero's own frames are back
    EXPECT_EQ(hero[outsideFrames], 0x77777777u);     // the rest of the picture is the file's
    EXPECT_EQ(customHeroSkin, 0);

    // With 0x100 the frames come from the file as well, and customHeroSkin becomes 1.
    o.flags = 0x100;
    ASSERT_TRUE(loadBytes(mapFile(o)));
    EXPECT_EQ(hero[inFrame0], 0x77777777u);
    EXPECT_EQ(customHeroSkin, 1);
}

TEST_F(MapFormatTest, TilesetSectionAppliesEachSetInSlotOrder)
{
    MapFileOptions o;
    o.slotsWithTileset = {1, 8};
    // Slots 1 and 8 get bases 0xFF000100 × 2 and × 9, checked at the WALL kind's first pixel (2,
    // 2).
    ASSERT_TRUE(loadBytes(mapFile(o)));
    EXPECT_EQ(customTilesetSlots[1], 1);
    EXPECT_EQ(customTilesetSlots[8], 1);
    EXPECT_EQ(customTilesetSlots[0], 0);
    // The WALL kind's first pixel of each set.
    EXPECT_EQ(bankPicture(bankBackgrounds[1], 0)[2 * 256 + 2], 0xFF000100u * 2);
    EXPECT_EQ(bankPicture(bankBackgrounds[8], 0)[2 * 256 + 2], 0xFF000100u * 9);
    // Slot 1's first style comes from its block's default style bytes {1, 2, 0, 9}.
    EXPECT_EQ(customTileset.slotStyles[1][0], 1);
    EXPECT_EQ(customTileset.slotStyles[0][2], 2);
}

TEST_F(MapFormatTest, FailedSavesReleaseTheirBuffer)
{
    // With storage offline the cloud save fails. A disk save into a missing folder and a null name
    // fail too, and none of them leaves an allocation behind.
    contentStorage = offlineContentStorage();
    const int live = memLiveCount();
    EXPECT_FALSE(worldMap.save("x.map", 1));
    EXPECT_FALSE(worldMap.save("no-such-folder/x.map", 0));
    EXPECT_FALSE(worldMap.save(nullptr, 0));
    EXPECT_EQ(memLiveCount(), live);
}

TEST_F(MapFormatTest, SavingWritesVersionSevenWithThirtyNineSkinFlagsAndTenSlots)
{
    ASSERT_TRUE(worldMap.save("v.map", 0));
    tv_file f;
    ASSERT_TRUE(f.openForRead("v.map"));
    EXPECT_TRUE(f.checkTag("MAP_"));
    EXPECT_EQ(f.readInt(), 7);
    // This is 275264, the offset of the skin count; f.seek takes an absolute offset.
    const int skinAt = 4 + 4 + 32 + 256 + 4 + 8 + 12 + 12288 + 384 + 128 + kHeroPictureBytes;
    f.seek(skinAt);
    EXPECT_EQ(f.readInt(), 39);
    f.seek(skinAt + 4 + 39);
    EXPECT_TRUE(f.checkTag("TSET"));
    EXPECT_EQ(f.readByte(), 10);
    // After the count come 39 flags, "TSET", the slot count, 10 zero flags (so no BACK blocks
    // follow), "tset" and "map_": 66 bytes past skinAt.
    EXPECT_EQ(f.size(), skinAt + 4 + 39 + 4 + 1 + 10 + 4 + 4);
    f.close();
}

} // namespace
