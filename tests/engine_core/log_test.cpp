/*
 * Tests t_log, which keeps every added line in a tracked buffer with CR LF after it and rewrites
 * the whole named file from that buffer on each add. The fixture's probe reports the current
 * folder writable, so the files land here.
 */
#include "engine/files/log.h"

#include <fstream>
#include <iterator>
#include <string>

#include "engine_test.h"

namespace {

std::string fileBytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

class Log : public EngineTest {
 protected:
  void SetUp() override {
    EngineTest::SetUp();
    tv_fileHard::setWritableProbe([] { return true; });
  }
};

TEST_F(Log, RewritesTheWholeFileWithCrLfAfterEveryLine) {
  t_log log;
  log.add("a", "log_test.txt", "Luma Brook");
  EXPECT_EQ(fileBytes("log_test.txt"), "a\r\n");
  log.add("b", "log_test.txt", "Luma Brook");
  EXPECT_EQ(fileBytes("log_test.txt"), "a\r\nb\r\n");
  // length counts the bytes without a terminator, 6 here, though the buffer still ends in one, as
  // the STREQ shows.
  EXPECT_EQ(log.length, 6);
  EXPECT_STREQ(log.buffer, "a\r\nb\r\n");
  EXPECT_STREQ(memGetName(log.buffer), "[malloc] buffer log");
}

TEST_F(Log, BufferGrowsByTheNeededSizePlusAStep) {
  const std::string filler(998, 'x');  // 998 + CR LF = 1,000 bytes logged
  struct Case {
    int lineLength;
    int capacity;
  } cases[] = {{21, 1024}, {22, 2048}};
  // At 21 bytes the log reaches 1,023 bytes, which with its terminator still fits 1,024. At 22 it
  // reaches 1,024, which leaves no room, so the buffer grows to 2,048.
  for (const Case& c : cases) {
    t_log log;
    log.add(filler.c_str(), "log_grow.txt", "Luma Brook");
    ASSERT_EQ(log.capacity, 1024);
    ASSERT_EQ(log.length, 1000);
    log.add(std::string(c.lineLength, 'y').c_str(), "log_grow.txt", "Luma Brook");
    EXPECT_EQ(log.capacity, c.capacity) << c.lineLength;
    EXPECT_EQ(memGetSize(log.buffer), c.capacity);
    EXPECT_STREQ(memGetName(log.buffer), "[malloc] buffer log");
    EXPECT_EQ(fileBytes("log_grow.txt"), filler + "\r\n" + std::string(c.lineLength, 'y') + "\r\n");
  }
}

TEST_F(Log, UnwritableFolderKeepsTheLinesForTheNextWrite) {
  t_log log;
  // A name inside a missing folder cannot be written, in place or in the data folder's S.
  log.add("one", "no/such/dir/log.txt", "Luma Brook");
  // A length of 5 is "one" plus CR LF: the line stays in the buffer although its write failed, and
  // the next add to a writable name writes it out too.
  EXPECT_EQ(log.length, 5);
  log.add("two", "log_later.txt", "Luma Brook");
  EXPECT_EQ(fileBytes("log_later.txt"), "one\r\ntwo\r\n");
}

}  // namespace
