// Damaged and hostile map files: each one fails cleanly (or is read within its bounds), never
// reads or writes past a table, and leaks nothing.

#include "game/world/map.h"
#include "game/world/tileset.h"
#include "tests/world/map_file_builder.h"

#include <functional>

namespace {

// Every test starts from a cleared map, a fresh fake cloud and the built-in tileset banks, so no
// case sees what an earlier one applied.
class MapDamageTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() { loadWorldBanksOnce(); }
    void SetUp() override
    {
        FakeCloud::install();
        worldMap.clear();
        customTileset.restoreAllBanks();
    }
};

// The byte length of a version 7 header as mapFile writes it: tag 4, version 4, title 32,
// description 256, published id 4, start and capsule 8, and three ints 12, giving 320.
constexpr size_t kHeaderEnd = 4 + 4 + 32 + 256 + 4 + 8 + 12;
// The offset of the mob skin count in a version 7 file: 320 + 12288 blocks + 384 room bytes (128
// rooms × 3) + 128 room flags + 262144 hero picture bytes = 275264.
constexpr size_t kSkinCountAt = kHeaderEnd + 12288 + 384 + 128 + kHeroPictureBytes;

// Overwrites four bytes lowest first, matching the builder's i32 layout, so -5 becomes FB FF FF
// FF; at + 4 must stay within the buffer.
void putInt(Bytes& b, size_t at, int v)
{
    for (int k = 0; k < 4; k++)
        b.b[at + size_t(k)] = uint8_t(uint32_t(v) >> (8 * k));
}

TEST_F(MapDamageTest, TableOfDamagedFiles)
{
    // loads is what load must return for the case: 1 where the damaged file is still readable, 0
    // where it must be refused.
    struct Case {
        const char* what;
        std::function<Bytes()> make;
        int loads;
    };
    // Offsets past kSkinCountAt are 4 for the count, 39 skin flags, 4 for "TSET", 1 slot count
    // byte and then the 10 slot flags. So +4+39 is where the tileset section starts, and +4+39+4
    // is the slot count.
    const Case cases[] = {
        {"empty file", [] { return Bytes{}; }, 0},
        {"wrong opening tag", [] { Bytes b = mapFile(); b.b[0] = 'X'; return b; }, 0},
        {"only the tag", [] { Bytes b; b.tag("MAP_"); return b; }, 0},
        {"cut inside the blocks", [] { Bytes b = mapFile(); b.b.resize(kHeaderEnd + 5000); return b; }, 0},
        {"cut inside the hero picture", [] { Bytes b = mapFile(); b.b.resize(kSkinCountAt - 1000); return b; }, 0},
        {"cut before the tileset section", [] { Bytes b = mapFile(); b.b.resize(kSkinCountAt + 4 + 39); return b; }, 0},
        {"negative skin count", [] { Bytes b = mapFile(); putInt(b, kSkinCountAt, -5); return b; }, 0},
        {"huge skin count", [] { Bytes b = mapFile(); putInt(b, kSkinCountAt, 0x7FFFFFFF); return b; }, 0},
        {"skin count of 50, all present",
         [] { MapFileOptions o; o.skinCount = 50; return mapFile(o); }, 1},
        {"skin count of 0", [] { MapFileOptions o; o.skinCount = 0; return mapFile(o); }, 1},
        {"wrong TSET", [] { MapFileOptions o; o.closingTags = false; return mapFile(o); }, 0},
        {"slot count 255 without the flags",
         [] { Bytes b = mapFile(); b.b[kSkinCountAt + 4 + 39 + 4] = 255; return b; }, 0},
        {"slots beyond the ten built-in ones",
         [] { MapFileOptions o; o.slotCount = 14; o.slotsWithTileset = {2, 11, 13}; return mapFile(o); }, 1},
        {"damaged BACK block",
         [] {
             MapFileOptions o;
             o.slotsWithTileset = {0};
             Bytes b = mapFile(o);
             // With only slot 0 flagged, this offset is the first byte of the single BACK block,
             // so its opening tag no longer matches.
             b.b[kSkinCountAt + 4 + 39 + 4 + 1 + 10] = 'Z';
             return b;
         },
         0},
        {"wrong closing tag", [] { Bytes b = mapFile(); b.b[b.b.size() - 1] = '!'; return b; }, 0},
        {"negative version", [] { MapFileOptions o; o.version = 0; Bytes b = mapFile(o); putInt(b, 4, -3); return b; }, 1},
        {"packed trailer over garbage",
         [] { Bytes b; b.fill(0x41, 40).tag("AEF1"); return b; }, 0},
    };
    // For each case this notes the live allocations, serves the bytes from the fake cloud and
    // loads them. It then requires an unchanged allocation count and no flag on any slot from
    // BUILTIN_TILESETS up to TILESET_SLOT_FLAGS, even for cases that load.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const int live = memLiveCount();
        FakeCloud::get().put("maps/bad.map", c.make().b);
        EXPECT_EQ(worldMap.load("maps/bad.map", 1, 0), c.loads);
        EXPECT_EQ(memLiveCount(), live);
        for (int slot = BUILTIN_TILESETS; slot < TILESET_SLOT_FLAGS; slot++)
            EXPECT_EQ(customTilesetSlots[slot], 0);
        // Restoring the banks after each case keeps a tileset applied by a loading case from
        // carrying into the next one.
        customTileset.restoreAllBanks();
    }
}

// The sixty skin flags alternate 0 and 1. Each table entry matching i % 2 shows that the reader
// stayed aligned, and the load still succeeds with more flags than MOB_TYPE_COUNT.
TEST_F(MapDamageTest, SkinFlagsBeyondTheTableArePassedOver)
{
    MapFileOptions o;
    o.skinCount = 60;
    Bytes b = mapFile(o);
    FakeCloud::get().put("maps/many.map", b.b);
    ASSERT_TRUE(worldMap.load("maps/many.map", 1, 0));
    for (int i = 0; i < MOB_TYPE_COUNT; i++)
        EXPECT_EQ(mobSkinFlags[i], i % 2);
}

// Slot 4's BACK block has base 0xFF000100 × 5 and slot 15's has × 16. The load must get through
// slot 15's block, yet leave that slot unflagged.
TEST_F(MapDamageTest, TilesetsForSlotsPastNineAreNeverApplied)
{
    MapFileOptions o;
    o.slotCount = 16;
    o.slotsWithTileset = {4, 15};
    FakeCloud::get().put("maps/slots.map", mapFile(o).b);
    ASSERT_TRUE(worldMap.load("maps/slots.map", 1, 0));
    EXPECT_EQ(customTilesetSlots[4], 1);
    EXPECT_EQ(customTilesetSlots[15], 0);
    // Slot 4 got its own set, not the one meant for the slot past the end.
    EXPECT_EQ(bankPicture(bankBackgrounds[4], 0)[2 * 256 + 2], 0xFF000100u * 5);
}

// The second argument picks the cloud (1) or the disk (0), and the third asks for a header-only
// read. An absent file fails in every mode.
TEST_F(MapDamageTest, MissingFilesFail)
{
    EXPECT_FALSE(worldMap.load("maps/none.map", 1, 0));
    EXPECT_FALSE(worldMap.load("no-such-file.map", 0, 0));
    EXPECT_FALSE(worldMap.load("no-such-file.map", 0, 1));
}

// Fills title and description from offset 8 (after the tag and the version) with no terminator. A
// header-only read must cut each inside its field, at 31 and 255 characters.
TEST_F(MapDamageTest, TitleWithoutTerminatorIsCutInsideItsField)
{
    Bytes b = mapFile();
    std::memset(b.b.data() + 8, 'A', 32 + 256);
    FakeCloud::get().put("maps/long.map", b.b);
    ASSERT_TRUE(worldMap.load("maps/long.map", 1, 1));
    EXPECT_EQ(std::strlen(worldMap.title), 31u);
    EXPECT_EQ(std::strlen(worldMap.description), 255u);
}

} // namespace
