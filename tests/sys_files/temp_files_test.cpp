// The temporary-file routine itself: a writer's lock, not its process id, tells a sweep whether a
// file is still being written — also when the writer runs in a pid namespace of its own.
#include <fcntl.h>
#include <sched.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "sys/files/temp_files.h"
#include "tests/support/child_process.h"
#include "tests/support/replaced_file.h"

namespace fs = std::filesystem;

namespace {

fs::path freshFolder(const char* name) {
  fs::path folder = fs::current_path() / name;
  fs::remove_all(folder);
  fs::create_directories(folder);
  return folder;
}

std::vector<std::string> temporariesIn(const fs::path& folder) {
  std::vector<std::string> names;
  for (const auto& e : fs::directory_iterator(folder))
    if (tempfiles::isTemporaryName(e.path().filename().c_str())) names.push_back(e.path().filename().string());
  return names;
}

// Runs body here, or, when the first argument is 1 and the machine allows one, in a pid namespace of
// its own, as that namespace's first process (forked from this child process, where no other
// thread runs). Its exit code is body's, or 77 after reporting 'n' when no namespace could be made.
int inPidNamespaceIfAsked(const ChildContext& child, int (*body)(const ChildContext&)) {
  if (child.integer(0) != 1) return body(child);
  if (unshare(CLONE_NEWPID) != 0) {
    child.report('n');
    return 77;
  }
  std::fflush(nullptr);
  pid_t inner = fork();
  if (inner == 0) {
    prctl(PR_SET_PDEATHSIG, SIGKILL);  // gone with this process, as this one is with the test
    _exit(getpid() == 1 ? body(child) : 76);
  }
  int status = 0;
  if (waitpid(inner, &status, 0) != inner) return 75;
  return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

// Holds a temporary file beside the target (second argument): reports 'm' once it is made; 'd'
// then ends it as a killed writer would end, the file left behind.
int holdTemporaryFile(const ChildContext& child) {
  std::string path;
  if (tempfiles::createLocked(child.arg(1), 0600, path) < 0) return 1;
  child.report('m');
  return child.waitFor('d') ? 0 : 2;
}
LUMA_CHILD(liveWriter) { return inPidNamespaceIfAsked(child, holdTemporaryFile); }

constexpr int kWrites = 1000;

// Replaces the target (second argument) kWrites times, each write through its own temporary
// file; its exit code is the number of writes that failed (at most 70).
int writeOverAndOver(const ChildContext& child) {
  const std::string target = child.arg(1);
  int failed = 0;
  for (int i = 0; i < kWrites; i++) {
    std::string path;
    const int fd = tempfiles::createLocked(target, 0600, path);
    const std::string text = "write " + std::to_string(i) + "\n";
    const bool ok = fd >= 0 && write(fd, text.data(), text.size()) == ssize_t(text.size()) &&
                    rename(path.c_str(), target.c_str()) == 0;
    if (fd >= 0) close(fd);
    failed += !ok;
  }
  return failed > 70 ? 70 : failed;
}
LUMA_CHILD(busyWriter) { return inPidNamespaceIfAsked(child, writeOverAndOver); }

}  // namespace

TEST(TempFileRoutine, NamesOfOursAndOthers) {
  struct Case {
    const char* name;
    bool ours;
  } cases[] = {
      {".save.bin.luma-tmp-AbC123", true},
      {".a.luma-tmp-000000", true},
      {"save.bin.luma-tmp-12345-AbC123", true},     // the engine's pid-named form of before
      {".tmp-12345-3", true},                       // the client's forms of before
      {".tmp-12345-678-0123456789abcdef", true},
      {".luma-tmp-AbC123", false},                  // no target name
      {".save.bin.luma-tmp-AbC12", false},          // random part too short
      {".save.bin.luma-tmp-AbC1234", false},        // or too long
      {".save.bin.luma-tmp-AbC12!", false},
      {"save.bin.luma-tmp-AbC123", false},          // not hidden, and no pid
      {"save.bin.luma-tmp-12x-AbC123", false},
      {".tmp-notes", false},
      {".tmp-12x-3", false},
      {".tmp-1-2-0123456789ABCDEF", false},
      {"notes.txt", false},
  };
  for (const Case& c : cases) EXPECT_EQ(tempfiles::isTemporaryName(c.name), c.ours) << c.name;
}

TEST(TempFileRoutine, MadeBesideTheTargetLockedAndWithTheAskedPermissions) {
  const fs::path folder = freshFolder("made");
  const std::string target = (folder / "world.sav").string();
  std::string path;
  const int fd = tempfiles::createLocked(target, 0640, path);
  ASSERT_GE(fd, 0) << std::strerror(errno);
  EXPECT_EQ(fs::path(path).parent_path(), folder);
  EXPECT_EQ(fs::path(path).filename().string().rfind(".world.sav.luma-tmp-", 0), 0u) << path;
  struct stat st;
  ASSERT_EQ(stat(path.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 07777, 0640u);
  // Held: a sweep, here or in any process, leaves it.
  tempfiles::removeStale(folder.string());
  EXPECT_TRUE(fs::exists(path));
  close(fd);
  tempfiles::removeStale(folder.string());
  EXPECT_FALSE(fs::exists(path)) << "once no writer holds it, it is a leftover";

  // A name too long for a file name of its own is cut to fit.
  const std::string longTarget = (folder / std::string(250, 'n')).string();
  const int longFd = tempfiles::createLocked(longTarget, 0600, path);
  ASSERT_GE(longFd, 0) << std::strerror(errno);
  close(longFd);
  EXPECT_EQ(tempfiles::createLocked((folder / "missing" / "x").string(), 0600, path), -1);
  EXPECT_EQ(errno, ENOENT);
}

// A live writer's file stays and a dead writer's goes, whether the writer shares this process's
// pid namespace or runs in one of its own, where its pid names some other process here or none.
TEST(TempFileRoutine, ALiveWritersFileStaysAndADeadOnesGoesWhateverItsPid) {
  for (bool inNamespace : {false, true}) {
    SCOPED_TRACE(inNamespace ? "writer in a pid namespace of its own" : "writer beside this test");
    const fs::path folder = freshFolder(inNamespace ? "namespaced" : "beside");
    const std::string target = (folder / "profile").string();
    Child writer;
    ASSERT_TRUE(writer.start(liveWriter, {}, {int(inNamespace), target}));
    char made = 0;
    ASSERT_TRUE(writer.receive(made, "the writer's temporary file"));
    if (made == 'n') GTEST_SKIP() << "cannot make a pid namespace here (unshare(CLONE_NEWPID) refused)";
    ASSERT_EQ(made, 'm');
    const std::vector<std::string> live = temporariesIn(folder);
    ASSERT_EQ(live.size(), 1u);
    for (int sweep = 0; sweep < 3; sweep++) tempfiles::removeStale(folder.string());
    EXPECT_EQ(temporariesIn(folder), live) << "the live writer's file was swept";
    writer.send('d');
    EXPECT_EQ(writer.wait("the writer to end"), 0);
    EXPECT_EQ(temporariesIn(folder), live) << "the dead writer's file is still there, until a sweep";
    tempfiles::removeStale(folder.string());
    EXPECT_TRUE(temporariesIn(folder).empty());
  }
}

// Writes in a pid namespace while this process sweeps their folder without pause: not one of the
// writer's files may go from under it.
TEST(TempFileRoutine, SweepsNeverTakeAWriteFromAWriterInAnotherPidNamespace) {
  const fs::path folder = freshFolder("busy");
  const std::string target = (folder / "stats").string();
  Child writer;
  ASSERT_TRUE(writer.start(busyWriter, {}, {1, target}));
  ReplacedFile written(target);
  const int code = writer.waitWhileProgressing("the writer's " + std::to_string(kWrites) + " writes", [&] {
    tempfiles::removeStale(folder.string());
    return written.replaced();
  });
  if (code == 77) GTEST_SKIP() << "cannot make a pid namespace here (unshare(CLONE_NEWPID) refused)";
  EXPECT_EQ(code, 0) << "writes that failed because a sweep took their file";
  std::ifstream in(target);
  std::string last;
  std::getline(in, last);
  EXPECT_EQ(last, "write " + std::to_string(kWrites - 1));
}
