#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "engine/files/pack.h"
#include "engine_test.h"
#include "tests/support/child_process.h"

namespace fs = std::filesystem;

namespace {

std::string fileBytes(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

void putFile(const fs::path& path, const std::string& bytes) {
  std::ofstream(path, std::ios::binary) << bytes;
}

// Every test gets a fresh folder as its current folder and a clean application-data folder.
class DiskFile : public EngineTest {
 protected:
  void SetUp() override {
    EngineTest::SetUp();
    const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
    home_ = fs::current_path();
    work_ = home_ / "disk" / info->name();
    fs::remove_all(work_);
    fs::create_directories(work_);
    fs::current_path(work_);
    appData_ = fs::path(tv_fileHard::appDataRoot()) / "S";
    fs::remove_all(appData_);
  }
  void TearDown() override {
    fs::current_path(home_);
    EngineTest::TearDown();
  }
  static void useDataFolder() { tv_fileHard::setWritableProbe([] { return false; }); }
  static int leftovers() {
    int n = 0;
    for (const auto& e : fs::directory_iterator(".")) n += e.path().filename().string().find("tmp") != std::string::npos;
    return n;
  }

  fs::path home_, work_, appData_;
};

TEST_F(DiskFile, SaveAllAndLoadAllRoundTripInTheCurrentFolder) {
  tv_file f;
  f.setFolder("S");
  const std::string data = "hello\0world", empty;
  ASSERT_TRUE(f.saveAll("log.txt", data.data(), static_cast<int>(data.size())));
  EXPECT_EQ(fileBytes("log.txt"), data);
  EXPECT_FALSE(fs::exists(appData_));
  int entries = 0;
  for (const auto& e : fs::directory_iterator(".")) entries += e.is_regular_file();
  EXPECT_EQ(entries, 1) << "no probe or temporary file may be left behind";

  int size = -1;
  void* block = f.loadAll("log.txt", &size);
  ASSERT_NE(block, nullptr);
  EXPECT_EQ(size, static_cast<int>(data.size()));
  EXPECT_EQ(std::memcmp(block, data.data(), data.size()), 0);
  EXPECT_STREQ(memGetName(block), "[malloc] disk file read buffer");
  memFree(block, 0);

  ASSERT_TRUE(f.saveAll("empty.bin", empty.data(), 0));
  block = f.loadAll("empty.bin", &size);
  ASSERT_NE(block, nullptr);
  EXPECT_EQ(size, 0);
  EXPECT_EQ(memGetSize(block), 4);
  memFree(block, 0);
  EXPECT_EQ(f.loadAll("missing.bin", &size), nullptr);
  EXPECT_EQ(f.loadAll(nullptr, &size), nullptr);
}

TEST_F(DiskFile, UnwritableCurrentFolderPlacesFilesUnderTheDataFolder) {
  useDataFolder();
  tv_file f;
  f.setFolder("S");
  ASSERT_TRUE(f.saveAll("log.txt", "abc", 3));
  ASSERT_TRUE(f.saveAll("maps/a.MAP", "map", 3));
  EXPECT_FALSE(fs::exists("log.txt"));
  EXPECT_EQ(fileBytes(appData_ / "log.txt"), "abc");
  EXPECT_EQ(fileBytes(appData_ / "maps" / "a.MAP"), "map");
  struct stat st;
  ASSERT_EQ(stat(appData_.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0700u);
  ASSERT_EQ(stat(tv_fileHard::appDataRoot(), &st), 0);
  EXPECT_EQ(st.st_mode & 0077, 0u) << "the data root is private";

  int size = 0;
  void* block = f.loadAll("maps/a.MAP", &size);
  ASSERT_NE(block, nullptr);
  EXPECT_EQ(std::string(static_cast<char*>(block), 3), "map");
  memFree(block, 0);
}

TEST_F(DiskFile, PlacedNamesAreCopiedOrReturnedAsTrackedCopies) {
  char out[256];
  EXPECT_STREQ(tv_fileHard::getAppDataFilename("a.bin", "S", out, sizeof out), "a.bin");
  char* copy = tv_fileHard::getAppDataFilename("a.bin", "S", nullptr, 0);
  EXPECT_STREQ(memGetName(copy), "[malloc] tv_fileHard::getAppDataFilename 1");
  memFree(copy, 0);

  useDataFolder();
  const std::string expected = (appData_ / "a.bin").string();
  EXPECT_EQ(std::string(tv_fileHard::getAppDataFilename("a.bin", "S", out, sizeof out)), expected);
  copy = tv_fileHard::getAppDataFilename("a.bin", "S", nullptr, 0);
  EXPECT_EQ(std::string(copy), expected);
  EXPECT_STREQ(memGetName(copy), "[malloc] tv_fileHard::getAppDataFilename 2");
  memFree(copy, 0);

  EXPECT_EQ(fatalTextOf([&] { tv_fileHard::getAppDataFilename("a.bin", "S", out, 0); }),
            "passing 0 bytes in getAppDataFilename");
  // Names that would be cut fail instead of naming some other file.
  char small[8];
  EXPECT_EQ(tv_fileHard::getAppDataFilename("a.bin", "S", small, sizeof small), nullptr);
  const std::string longName(250, 'n');
  EXPECT_EQ(tv_fileHard::getAppDataFilename(longName.c_str(), "S", out, sizeof out), nullptr);
  tv_file f;
  f.setFolder("S");
  EXPECT_FALSE(f.saveAll(longName.c_str(), "x", 1));
}

TEST_F(DiskFile, OpenForWriteFallsBackAndCreatesTheNamesFolder) {
  tv_file f;
  f.setFolder("S");
  // The plain name's folder does not exist here, so the data folder takes the file.
  ASSERT_TRUE(f.openForWrite("nodir/x.bin"));
  f.writeInt(0x01020304);
  EXPECT_TRUE(f.close());
  EXPECT_EQ(fileBytes(appData_ / "nodir" / "x.bin"), std::string("\x04\x03\x02\x01", 4));

  tv_file plain;
  EXPECT_FALSE(plain.openForWrite("nodir/y.bin"));  // no sub-folder: no fallback
  EXPECT_FALSE(plain.open);
}

TEST_F(DiskFile, ClosingCommitsAndAnUnclosedWriteLeavesTheOldFile) {
  putFile("save.bin", "old");
  {
    tv_file f;
    ASSERT_TRUE(f.openForWrite("save.bin"));
    f.writeTag("NEW!");
    EXPECT_EQ(fileBytes("save.bin"), "old") << "nothing is visible before close";
    EXPECT_EQ(f.size(), 4);
    EXPECT_TRUE(f.close());
  }
  EXPECT_EQ(fileBytes("save.bin"), "NEW!");
  EXPECT_EQ(leftovers(), 0);
}

TEST_F(DiskFile, DiskReadsAreAllOrNothing) {
  putFile("three.bin", "\x01\x02\x03");
  tv_file f;
  ASSERT_TRUE(f.tv_fileHard::openForRead("three.bin"));
  EXPECT_EQ(f.size(), 3);
  EXPECT_EQ(f.readInt(), 0);
  f.rewind();
  EXPECT_EQ(f.readShort(), 0x0201);
  EXPECT_EQ(f.readShort(), 0);
  EXPECT_TRUE(f.eof());
  f.close();
}

TEST_F(DiskFile, PathsThatAreNotRegularFilesFailAtOnce) {
  fs::create_directory("folder");
  ASSERT_EQ(mkfifo("fifo", 0600), 0);
  for (const char* name : {"folder", "fifo", "missing"}) {
    tv_file f;
    int size = 0;
    EXPECT_EQ(f.loadAll(name, &size), nullptr) << name;
    EXPECT_FALSE(f.openForRead(name)) << name;
    EXPECT_FALSE(f.tv_fileHard::openForRead(name)) << name;
    EXPECT_FALSE(f.open);
  }
}

TEST_F(DiskFile, OpenForReadUnpacksPackedFilesOnly) {
  struct Case {
    const char* what;
    std::string bytes;
  } plainCases[] = {
      {"short with trailer", std::string("1234AEF1", 8)},
      {"plain", "just some text"},
      {"empty", ""},
  };
  for (const auto& c : plainCases) {
    putFile("plain.bin", c.bytes);
    tv_file f;
    ASSERT_TRUE(f.openForRead("plain.bin")) << c.what;
    EXPECT_EQ(f.size(), static_cast<int>(c.bytes.size()));
    EXPECT_EQ(std::string(reinterpret_cast<char*>(f.start), c.bytes.size()), c.bytes);
    f.close();
  }

  const std::string content = "LUMA packed content, LUMA packed content, LUMA packed content";
  int packedSize = 0;
  void* packed = packBuffer(content.data(), static_cast<int>(content.size()), &packedSize);
  std::string packedBytes(static_cast<char*>(packed), static_cast<size_t>(packedSize));
  memFree(packed, 0);
  putFile("packed.bin", packedBytes);
  tv_file f;
  ASSERT_TRUE(f.openForRead("packed.bin"));
  EXPECT_EQ(f.size(), static_cast<int>(content.size()));
  EXPECT_EQ(std::string(reinterpret_cast<char*>(f.start), content.size()), content);
  EXPECT_STREQ(memGetName(f.start), "[malloc] unzip: buffer de salida (packed.bin)");
  EXPECT_EQ(f.owns, 1);
  f.close();

  // A damaged packed file is a read failure, not the end of the program.
  packedBytes[20] ^= 0x55;
  putFile("damaged.bin", packedBytes);
  EXPECT_FALSE(f.openForRead("damaged.bin"));
  EXPECT_FALSE(f.open);
}

// A writer in the current folder as the tests have it: fatal errors throw, the data folder known.
void startWriterProcess() {
  installThrowingFatalHook();
  tv_fileHard::initAppDataPath();
}

// Writes world.sav with the new contents (argument: its size), then back to the old, over and over
// until killed; reports 'w' before each pair of writes.
LUMA_CHILD(rewriteWorldUntilKilled) {
  startWriterProcess();
  const std::string oldData(size_t(child.integer(0)), 'A');
  const std::string newData(size_t(child.integer(0)), 'B');
  for (;;) {
    child.report('w');
    tv_file f;
    f.saveAll("world.sav", newData.data(), static_cast<int>(newData.size()));
    // Back to the old contents, so that a kill can meet either kind of write.
    f.saveAll("world.sav", oldData.data(), static_cast<int>(oldData.size()));
  }
}

// Opens the file (first argument) for writing, writes half of the bytes (their count the second),
// reports 'w' and stops there until killed.
LUMA_CHILD(pausedWriter) {
  startWriterProcess();
  const std::string bytes(size_t(child.integer(1)), 'B');
  tv_file f;
  if (!f.openForWrite(child.arg(0).c_str())) return 1;
  f.write(bytes.data(), int(bytes.size()) / 2);
  child.report('w');
  for (;;) pause();  // killed before it can close
}

// A writer killed at any moment leaves either the old or the new file, never a mix.
TEST_F(DiskFile, AWriterKilledMidWriteLeavesTheOldFileIntact) {
  const std::string oldData(4 << 20, 'A');
  const std::string newData(4 << 20, 'B');
  putFile("world.sav", oldData);
  for (int round = 0; round < 4; ++round) {
    Child writer;
    ASSERT_TRUE(writer.start(rewriteWorldUntilKilled, {}, {oldData.size()}));
    // Let the writer get going, further each round, then kill it without warning.
    for (int i = 0; i <= round; ++i) ASSERT_TRUE(writer.expect('w', "the writer's write " + std::to_string(i + 1)));
    writer.kill();
    ASSERT_TRUE(WIFSIGNALED(writer.status()));
    const std::string now = fileBytes("world.sav");
    EXPECT_TRUE(now == oldData || now == newData) << "round " << round << ": " << now.size() << " bytes";
  }
}

// Starts a child that opens path for writing, writes half of bytes and stops there; true once its
// temporary file exists.
bool startPausedWriter(Child& writer, const char* path, const std::string& bytes) {
  return writer.start(pausedWriter, {}, {path, bytes.size()}) && writer.expect('w', std::string("half of ") + path);
}

// A writer killed mid-write leaves its temporary file; the next write to that folder removes it,
// and nothing else: not a running writer's file, whatever process ids the names carry, not names
// that only look alike.
TEST_F(DiskFile, TheNextWriteRemovesWhatAKilledWriterLeftAndNothingElse) {
  const std::string big(6 << 20, 'B');
  const std::string alive = std::to_string(getpid());
  const char* keep[] = {
      "notes.txt",
      "save.bin.tmpAbC123",                      // someone else's naming
      "save.bin.luma-tmp-",                      // no writer
      "save.bin.luma-tmp-1x-ABCDEF",             // not a process id
      "save.bin.luma-tmp-999999999-ABCDE",       // too short to be ours
      "save.bin.luma-tmp-999999999-ABCDEFG",     // too long to be ours
      ".luma-tmp-999999999-ABCDEF",              // no target name
      ".luma-tmp-ABCDEF",                        // no target name
  };
  for (const char* name : keep) putFile(name, "keep");
  // Left by writers gone, one of them under a process id that runs now (this test's).
  const std::string gone[] = {"old.bin.luma-tmp-999999999-ABCDEF", "other.bin.luma-tmp-" + alive + "-AbC123",
                              ".old.bin.luma-tmp-XyZ123"};
  for (const std::string& name : gone) putFile(name, "left by a writer long gone");
  fs::create_directory("dir.luma-tmp-999999999-ABCDEF");

  // A writer that runs on, busy with its file.
  Child running;
  ASSERT_TRUE(startPausedWriter(running, "running.sav", big));
  auto temporariesOf = [](const std::string& target) {
    std::vector<std::string> names;
    for (const auto& e : fs::directory_iterator("."))
      if (e.is_regular_file() && e.path().filename().string().rfind("." + target + ".luma-tmp-", 0) == 0)
        names.push_back(e.path().filename().string());
    return names;
  };
  const std::vector<std::string> runningFile = temporariesOf("running.sav");
  ASSERT_EQ(runningFile.size(), 1u);

  for (int round = 0; round < 5; ++round) {
    Child writer;
    ASSERT_TRUE(startPausedWriter(writer, "world.sav", big));
    writer.kill();
    ASSERT_EQ(temporariesOf("world.sav").size(), 1u) << "round " << round << ": the killed writer's file is there";
    tv_file f;
    f.saveAll(round % 2 ? "world.sav" : "other.sav", big.data(), int(big.size()));
    EXPECT_TRUE(temporariesOf("world.sav").empty()) << "round " << round;
    EXPECT_EQ(temporariesOf("running.sav"), runningFile) << "round " << round;
  }
  for (const char* name : keep) EXPECT_EQ(fileBytes(name), "keep") << name;
  for (const std::string& name : gone) EXPECT_FALSE(fs::exists(name)) << name;
  EXPECT_TRUE(fs::is_directory("dir.luma-tmp-999999999-ABCDEF"));
  EXPECT_EQ(fileBytes("world.sav"), big);
  EXPECT_EQ(fileBytes("other.sav"), big);

  // Once its writer is gone, the running writer's file goes with the next write too.
  running.kill();
  tv_file f;
  f.saveAll("world.sav", "x", 1);
  EXPECT_TRUE(temporariesOf("running.sav").empty());
}

}  // namespace
