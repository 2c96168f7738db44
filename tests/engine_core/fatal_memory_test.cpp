/*
 * Checks the tracked allocator and the fatal-error path in two ways. The MemoryTracker tests run
 * in this process under EngineTest: there fatalTextOf gives back the text of a fatal error raised
 * inside its lambda, so the test goes on, and TearDown requires the live block count to return to
 * its start. The FatalExit tests run their body in a death-test child with the hook removed. There
 * fatalError takes its real exit, and each test matches exit code 255 and what reached stderr.
 */
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "engine/files/log.h"
#include "engine_test.h"

namespace {

class MemoryTracker : public EngineTest {};

TEST_F(MemoryTracker, BadRequestsEndTheProgramWithTheirTexts) {
  // Lengths 127 and 128 sit either side of the name limit: 128 is refused with its text, 127 is
  // accepted.
  const std::string name127(127, 'n');
  const std::string name128(128, 'n');
  struct Case {
    int size;
    std::string name;
    std::string text;
  } cases[] = {
      {0, "x", "Alocatando 0 bytes (x)"},
      {-5, "neg", "Alocatando 0 bytes (neg)"},
      {16, name128, "Nombre de alloc demasiado largo"},
  };
  // A negative size reports the same text as a zero size.
  for (const Case& c : cases) {
    EXPECT_EQ(fatalTextOf([&] { memAlloc(c.size, c.name.c_str(), 0); }), c.text) << c.name;
  }
  // The longest name that fits is accepted; the table keeps it cut to its field.
  void* p = memAlloc(8, name127.c_str(), 1);
  EXPECT_EQ(memGetSize(p), 8);
  // With the "[malloc] " prefix the name would be 136 characters; the table keeps the first 127,
  // so the last nine n's are dropped.
  EXPECT_EQ(std::string(memGetName(p)), ("[malloc] " + name127).substr(0, 127));
  memFree(p, 0);
}

TEST_F(MemoryTracker, TracksSizesNamesAndZeroFill) {
  auto* p = static_cast<unsigned char*>(memAlloc(100, "abc", 1));
  // With 1 as the last argument, every byte of the block must come back zero.
  for (int i = 0; i < 100; ++i) ASSERT_EQ(p[i], 0);
  EXPECT_EQ(memGetSize(p), 100);
  EXPECT_STREQ(memGetName(p), "[malloc] abc");
  int local = 0;
  // An address the tracker never handed out reports size 0 and no name, and so does a freed block.
  EXPECT_EQ(memGetSize(&local), 0);
  EXPECT_EQ(memGetName(&local), nullptr);
  memFree(p, 0);
  EXPECT_EQ(memGetSize(p), 0);
}

TEST_F(MemoryTracker, FreeingKeepsTheOrderAndIgnoresUnknownPointers) {
  int before = memLiveCount();
  void* a = memAlloc(1, "a", 0);
  void* b = memAlloc(1, "b", 0);
  void* c = memAlloc(1, "c", 0);
  // Freeing the middle block closes the gap: a stays at index before and c moves up to before + 1.
  memFree(b, 0);
  ASSERT_EQ(memLiveCount(), before + 2);
  EXPECT_EQ(memLiveBlock(before), a);
  EXPECT_EQ(memLiveBlock(before + 1), c);

  int local = 0;
  memFree(&local, 0);  // never tracked
  memFree(nullptr, 0);
  // Neither the untracked address nor null changes the count.
  EXPECT_EQ(memLiveCount(), before + 2);
  EXPECT_EQ(memLiveBlock(before), a);
  memFree(a, 0);
  memFree(c, 0);
}

TEST_F(MemoryTracker, TableLimitEndsTheProgramUntilABlockIsFreed) {
  std::vector<void*> blocks;
  blocks.reserve(kMemMaxBlocks);
  while (memLiveCount() < kMemMaxBlocks) blocks.push_back(memAlloc(1, "many", 0));
  EXPECT_EQ(fatalTextOf([] { memAlloc(1, "one more", 0); }), "Excediendo el m\xE1ximo de alocataci\xF3n");
  // One freed slot is enough for the same request to succeed.
  memFree(blocks.back(), 0);
  blocks.pop_back();
  void* again = memAlloc(1, "one more", 0);
  EXPECT_NE(again, nullptr);
  memFree(again, 0);
  for (auto it = blocks.rbegin(); it != blocks.rend(); ++it) memFree(*it, 0);
}

// The real exit path, in a child process: no hook there.
class FatalExit : public ::testing::Test {
 protected:
  // The threadsafe style runs the death test in a fresh run of the test binary instead of a fork
  // of the current state.
  void SetUp() override { GTEST_FLAG_SET(death_test_style, "threadsafe"); }
};

TEST_F(FatalExit, PrintsTheTextAsDataAndExitsWithMinusOne) {
  // Exit code 255 is -1 as the parent sees it; the text is printed as data, so the % sequences
  // reach stderr unchanged.
  EXPECT_EXIT(
      {
        setFatalErrorHook(nullptr);
        fatalError("100% %s %n done");
      },
      ::testing::ExitedWithCode(255), "App error: 100% %s %n done");
}

// The installed box prints its caption and text to stderr, where the pattern can check that the
// caption is "App error".
TEST_F(FatalExit, ShowsTheInstalledMessageBoxWithItsCaption) {
  EXPECT_EXIT(
      {
        setFatalErrorHook(nullptr);
        setFatalMessageBox([](const char* caption, const char* text) {
          std::fprintf(stderr, "box[%s|%s]\n", caption, text);
        });
        fatalError("boom");
      },
      ::testing::ExitedWithCode(255), "box\\[App error\\|boom\\]");
}

// The ^ and $ anchors require this single line to be all of stderr, with \xE1 and \xF3 each
// becoming two bytes and \x80 three.
TEST_F(FatalExit, WritesTheWindows1252TextToStderrAsUtf8) {
  // The fatal texts are Windows-1252; a terminal reads UTF-8.
  EXPECT_EXIT(
      {
        setFatalErrorHook(nullptr);
        fatalError("Excediendo el m\xE1ximo de alocataci\xF3n \x80");
      },
      ::testing::ExitedWithCode(255),
      "^App error: Excediendo el m\xC3\xA1ximo de alocataci\xC3\xB3n \xE2\x82\xAC\n$");
}

// Registered with atexit below, it raises a second fatal error while the first one's exit is
// running.
void fatalAgainAtExit() { fatalError("second"); }

TEST_F(FatalExit, ASecondFatalDuringTheExitEndsTheProcessAtOnce) {
  EXPECT_EXIT(
      {
        setFatalErrorHook(nullptr);
        std::atexit(&fatalAgainAtExit);
        fatalError("first");
      },
      ::testing::ExitedWithCode(255), "App error: first\nApp error: second");
}

// The probe lets the log write exit_log.txt and keep its buffer; the parentheses in the expected
// text are escaped because it is a regular expression.
TEST_F(FatalExit, AnAllocationFailureStillEndsTheProcessWhileLogsHoldBlocks) {
  // The exit-time clean-up frees the logs' blocks and must get the tracker's lock.
  EXPECT_EXIT(
      {
        setFatalErrorHook(nullptr);
        tv_fileHard::setWritableProbe([] { return true; });
        logParams.add("line", "exit_log.txt", "Luma Brook");
        memAlloc(0, "x", 0);
      },
      ::testing::ExitedWithCode(255), "Alocatando 0 bytes \\(x\\)");
}

}  // namespace
