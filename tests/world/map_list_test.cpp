// The map list: sources, suffix filter, the 64-map cap, and the world in play left untouched.

#include "game/world/map.h"
#include "game/world/map_list.h"
#include "tests/world/map_file_builder.h"

namespace {

// Each test starts from a cleared map and a fresh fake cloud.
class MapListTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() { loadWorldBanksOnce(); }
    void SetUp() override
    {
        FakeCloud::install();
        worldMap.clear();
    }
};

// Seventy names with an uppercase ".MAP" suffix pass the filter, and the list stops at 64 entries.
// Titles and descriptions come from each file's header, while worldMap keeps the title and block
// set before the scan.
TEST_F(MapListTest, SeventyMatchingMapsListSixtyFourAndTheWorldStays)
{
    auto& cloud = FakeCloud::get();
    char name[64];
    for (int i = 0; i < 70; i++) {
        std::snprintf(name, sizeof name, "maps/m%02d.MAP", i);
        cloud.put(name, mapFile().b);
    }
    cloud.put("maps/a-broken.map", {'M', 'A', 'P'});
    cloud.put("maps/notes.txt", mapFile().b);
    cloud.put("chars/x.map", mapFile().b);
    std::strcpy(worldMap.title, "PLAYING");
    worldMap.blocks[77] = 3;

    mapList.scan(CONTENT_SOURCE_CLOUD);
    EXPECT_EQ(mapList.count, 64);
    EXPECT_STREQ(mapList.fileNames[0], "maps/m00.MAP");
    EXPECT_STREQ(mapList.titles[0], "NEW TITLE");
    EXPECT_STREQ(mapList.descriptions[63], "new description");
    EXPECT_STREQ(worldMap.title, "PLAYING");
    EXPECT_EQ(worldMap.blocks[77], 3);
}

TEST_F(MapListTest, WorkshopItemsAreReadUnderTheWorkshopFolder)
{
    auto& cloud = FakeCloud::get();
    // Items are listed as an id, a backslash and a name, and read from "workshop/" plus that path.
    // The ".chr" item is passed over, leaving 2 entries.
    cloud.workshopItems = {"1\\one.map", "2\\two.chr", "3\\three.MAP"};
    cloud.put("workshop/1\\one.map", mapFile().b);
    cloud.put("workshop/3\\three.MAP", mapFile().b);
    mapList.scan(CONTENT_SOURCE_WORKSHOP);
    ASSERT_EQ(mapList.count, 2);
    EXPECT_STREQ(mapList.fileNames[1], "workshop/3\\three.MAP");
}

TEST_F(MapListTest, DiskFolderAndLongTitles)
{
    // Creates the folder scanned for CONTENT_SOURCE_DISK; mkdir's result is ignored, so an
    // existing folder does no harm.
    mkdir("maps", 0755);
    Bytes b = mapFile();
    // A title field of 32 'T's with no terminator is listed as 29 characters.
    std::memset(b.b.data() + 8, 'T', 32);
    FILE* f = std::fopen("maps/long.map", "wb");
    ASSERT_NE(f, nullptr);
    std::fwrite(b.b.data(), 1, b.b.size(), f);
    std::fclose(f);
    mapList.scan(CONTENT_SOURCE_DISK);
    ASSERT_EQ(mapList.count, 1);
    EXPECT_STREQ(mapList.fileNames[0], "maps/long.map");
    EXPECT_EQ(std::strlen(mapList.titles[0]), 29u);
    // Disk maps also load whole from the disk.
    EXPECT_TRUE(worldMap.load("maps/long.map", 0, 0));
}

} // namespace
