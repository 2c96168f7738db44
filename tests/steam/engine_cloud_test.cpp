/*
 * Checks tv_gaming's cloud calls against the Steam remote storage of a fresh user: packed and
 * plain writes, reads that unpack, name matching that ignores case and separator, and listing by
 * prefix and suffix. Blocks come from the tracked allocator, so the fixture's live-count check at
 * teardown catches any block that a write neither consumed nor handed back to the test.
 */
#include <cstring>

#include "tests/steam/engine_steam_support.h"

namespace {
// Copies text into a tracked block so that memGetSize can show afterwards whether cloudWrite freed
// it.
void* trackedCopy(const std::string& text) {
  void* block = memAlloc(int(text.size()), "test block", 0);
  std::memcpy(block, text.data(), text.size());
  return block;
}
}  // namespace

TEST_F(SteamServicesTest, PackedWriteConsumesTheCallersBlockOnEveryPath) {
  std::string text(5000, 'q');
  text += "end of a map";
  void* noSteam = trackedCopy(text);
  // A last argument of 1 asks for packing; with no Steam session the write fails, yet the block is
  // still consumed.
  EXPECT_FALSE(g->cloudWrite("maps/a.MAP", noSteam, int(text.size()), 1));
  EXPECT_EQ(memGetSize(noSteam), 0) << "consumed even when the cloud is absent";

  startAs("alice");
  void* block = trackedCopy(text);
  ASSERT_TRUE(g->cloudWrite("maps/a.MAP", block, int(text.size()), 1));
  EXPECT_EQ(memGetSize(block), 0);
  // The cloud holds the packed form; reading it back gives the bytes that were written.
  int32_t stored = SteamRemoteStorage()->GetFileSize("maps/a.MAP");
  std::string raw(size_t(stored), '\0');
  ASSERT_EQ(SteamRemoteStorage()->FileRead("maps/a.MAP", raw.data(), stored), stored);
  // The packed form ends with the four characters "AEF1" and is shorter than the 5012-byte input,
  // and reading it back under another case and a backslash gives the original text.
  EXPECT_EQ(raw.substr(raw.size() - 4), "AEF1");
  EXPECT_LT(raw.size(), text.size());
  EXPECT_EQ(cloudText("MAPS\\A.map"), text);

  void* plain = trackedCopy("settings");
  ASSERT_TRUE(g->cloudWrite("config_lumabrook.bin", plain, 8, 0));
  EXPECT_EQ(memGetSize(plain), 8) << "an unpacked write leaves the block with the caller";
  memFree(plain);
  EXPECT_EQ(cloudText("config_lumabrook.bin"), "settings");
}

TEST_F(SteamServicesTest, CloudReadsExistsAndDeletes) {
  // Without a session, exists and read halt with the fatal message, while delete only reports
  // false.
  EXPECT_EQ(fatalTextOf([&] { g->cloudExists("x"); }),
            "Steam Cloud storage failed. Halting the game in order to prevent losing information");
  tv_file file;
  EXPECT_EQ(fatalTextOf([&] { g->cloudRead("x", &file); }),
            "Steam Cloud storage failed. Halting the game in order to prevent losing information");
  EXPECT_FALSE(g->cloudDelete("x"));
  startAs("alice");
  EXPECT_FALSE(g->cloudRead("missing", &file));
  ASSERT_TRUE(writeCloud("empty", ""));
  EXPECT_FALSE(g->cloudRead("empty", &file));
  ASSERT_TRUE(writeCloud("workshop\\Item.MAP", "item"));
  EXPECT_TRUE(g->cloudExists("workshop/item.map"));
  EXPECT_EQ(cloudText("workshop/Item.MAP"), "item") << "the game reads downloads with '/'";
  // A packed file whose packing is damaged is refused, not fatal.
  ASSERT_TRUE(writeCloud("broken.MAP", std::string(40, 'z') + "AEF1"));
  EXPECT_FALSE(g->cloudRead("broken.MAP", &file));
  EXPECT_TRUE(g->cloudDelete("WORKSHOP/ITEM.MAP"));
  EXPECT_FALSE(g->cloudExists("workshop/Item.MAP"));
}

TEST_F(SteamServicesTest, FileListsByPrefixAndSuffix) {
  startAs("alice");
  for (const char* name : {"maps/a.MAP", "MAPS/b.map", "a.MAP", "chars/c.CHR", "maps/notes.txt"})
    ASSERT_TRUE(writeCloud(name, "x")) << name;
  EXPECT_FALSE(writeCloud("maps/", "x")) << "a folder-like name is refused by the cloud";
  // The prefix match ignores case, so three of the five names count. getListedFile then indexes
  // only the names with the given suffix, in the order checked here, and returns null once the
  // index runs past them.
  EXPECT_EQ(g->listCloudFiles("maps/"), 3);
  EXPECT_STREQ(g->getListedFile(0, "map"), "MAPS/b.map");
  EXPECT_STREQ(g->getListedFile(1, "map"), "maps/a.MAP");
  EXPECT_EQ(g->getListedFile(2, "map"), nullptr);
  EXPECT_EQ(g->getListedFile(3, ""), nullptr) << "n = listCount";
  EXPECT_STREQ(g->getListedFile(2, ""), "maps/notes.txt");
  EXPECT_EQ(g->listCloudFiles(nullptr), 5);
}
