// User content through the engine's Steam services on the local Steam client: maps, tilesets and
// characters saved packed to the Cloud, listed and read back.

#include "engine/steam/gaming.h"
#include "game/world/character.h"
#include "game/world/map.h"
#include "game/world/map_list.h"
#include "game/world/tileset.h"
#include "steamworks/steam_api.h"
#include "tests/world/world_test_support.h"

namespace {

// Runs the engine's content save, list and load paths against a local Steam client under a fixed
// user, so maps, tilesets and characters go to Cloud storage rather than the offline store. Each
// test gets its own Steam session. SetUp starts the API and points the global content storage at
// Steam. TearDown shuts the API down and points the storage back at the offline store, so later
// tests in the same binary write locally again.
class SteamStorageTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() { loadWorldBanksOnce(); }
    void SetUp() override
    {
        // Set before SteamAPI_Init, with overwrite on, so a value already in the environment
        // cannot decide the user.
        setenv("LUMA_STEAM_USER", "mapmaker", 1);
        ASSERT_TRUE(SteamAPI_Init()) << SteamAPI_LastInitError();
        contentStorage = steamContentStorage();
    }
    void TearDown() override
    {
        SteamAPI_Shutdown();
        contentStorage = offlineContentStorage();
    }
};

TEST_F(SteamStorageTest, SavedContentListsAndLoadsBack)
{
    worldMap.clear();
    std::strcpy(worldMap.title, "IN THE CLOUD");
    worldMap.blocks[300] = BLOCK_LADDER;
    ASSERT_TRUE(worldMap.save("cloudy.map", 1));
    std::strcpy(customTileset.title, "CLOUD TILES");
    ASSERT_TRUE(customTileset.save("cloudy.bkg"));
    std::strcpy(currentCharacter.title, "CLOUD HERO");
    ASSERT_TRUE(currentCharacter.save("cloudy.chr"));

    // Clearing the map here means the later block check can only pass if the data really came back
    // through the Cloud load, not from memory left by the save.
    worldMap.clear();
    mapList.scan(CONTENT_SOURCE_CLOUD);
    ASSERT_EQ(mapList.count, 1);
    EXPECT_STREQ(mapList.fileNames[0], "maps/cloudy.map");
    EXPECT_STREQ(mapList.titles[0], "IN THE CLOUD");
    ASSERT_TRUE(worldMap.load(mapList.fileNames[0], 1, 0));
    EXPECT_EQ(worldMap.blocks[300], BLOCK_LADDER);

    customTileset.scanList(CONTENT_SOURCE_CLOUD);
    ASSERT_EQ(customTileset.count, 1);
    EXPECT_STREQ(customTileset.titles[0], "CLOUD TILES");
    currentCharacter.scanList(CONTENT_SOURCE_CLOUD);
    ASSERT_EQ(currentCharacter.count, 1);
    EXPECT_STREQ(currentCharacter.titles[0], "CLOUD HERO");

    // savePreview returns the name of the file it wrote, and cloudExists then shows the preview
    // went through the same storage.
    ASSERT_STREQ(worldMap.savePreview(), "preview_map.png");
    EXPECT_TRUE(gaming.cloudExists("preview_map.png"));
}

} // namespace
