/*
 * Tests listFolderFiles against a maps folder that each SetUp rebuilds empty. It lists only
 * regular files whose names do not start with a dot, sorted and capped at the caller's count,
 * optionally with the folder in front. Any name that would not fit a kListedNameSize slot is left
 * out.
 */
#include "engine/files/folder_list.h"

#include <sys/stat.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

#include "engine_test.h"

namespace fs = std::filesystem;

namespace {

class FolderList : public EngineTest {
 protected:
  void SetUp() override {
    EngineTest::SetUp();
    fs::remove_all("maps");
    fs::create_directory("maps");
  }
  static void touch(const std::string& name) { std::ofstream("maps/" + name) << "x"; }
  // Room for 256 names; every call passes 256 as the cap.
  char names[256][kListedNameSize] = {};
};

TEST_F(FolderList, RegularVisibleFilesSortedThenCapped) {
  // Created in reverse order so that the system's own order is unlikely to be sorted.
  for (int i = 299; i >= 0; --i) {
    char name[32];
    std::snprintf(name, sizeof name, "m%03d.MAP", i);
    touch(name);
  }
  touch(".hidden.MAP");
  fs::create_directory("maps/.git");
  fs::create_directory("maps/a_folder");
  mkfifo("maps/a_fifo", 0600);

  // Only m000 to m255 come back: the dot file, both folders and the fifo are skipped. Because
  // sorting happens before the cap, these are the lowest 256 names, not the first 256 the system
  // returned.
  ASSERT_EQ(listFolderFiles("maps/", 0, names, 256), 256);
  for (int i = 0; i < 256; ++i) {
    char expected[32];
    std::snprintf(expected, sizeof expected, "m%03d.MAP", i);
    ASSERT_STREQ(names[i], expected);
  }
  // Mode 1 puts the folder argument in front of each name.
  ASSERT_EQ(listFolderFiles("maps/", 1, names, 256), 256);
  EXPECT_STREQ(names[0], "maps/m000.MAP");
  EXPECT_STREQ(names[255], "maps/m255.MAP");
}

TEST_F(FolderList, NamesThatWouldBeCutAreLeftOut) {
  touch("b.MAP");
  touch(std::string(124, 'a') + ".MAP");  // 128 characters: never fits
  touch(std::string(119, 'c') + ".MAP");  // 123: fits alone, not behind "maps/"
  // Without the prefix two names fit. With "maps/" added the 123-character name reaches 128 and is
  // dropped, leaving one.
  EXPECT_EQ(listFolderFiles("maps/", 0, names, 256), 2);
  EXPECT_STREQ(names[0], "b.MAP");
  ASSERT_EQ(listFolderFiles("maps/", 1, names, 256), 1);
  EXPECT_STREQ(names[0], "maps/b.MAP");
}

TEST_F(FolderList, MissingFolderGivesAnEmptyList) {
  EXPECT_EQ(listFolderFiles("nowhere/", 1, names, 256), 0);
  // An existing but empty folder also gives 0.
  EXPECT_EQ(listFolderFiles("maps/", 1, names, 256), 0);
}

}  // namespace
