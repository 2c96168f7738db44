/*
 * Tests tv_file on memory buffers. openForWrite with a null block makes the file allocate and own
 * one; with a caller's block it writes in place until growth swaps in an owned copy. openForRead
 * wraps the given bytes without owning them. Values are little-endian, typed reads give 0 unless
 * every byte is there, and seeks are clamped to 0..size. Misuse goes through fatalError, whose
 * text the EngineTest hook lets fatalTextOf return.
 */
#include <cstring>
#include <functional>
#include <string>

#include "engine_test.h"

namespace {

class MemoryFile : public EngineTest {};

TEST_F(MemoryFile, TypedValuesRoundTripLittleEndian) {
  tv_file f;
  ASSERT_TRUE(f.openForWrite(nullptr, 64));
  EXPECT_EQ(f.owns, 1);
  EXPECT_STREQ(memGetName(f.start), "[malloc] tv_bufferFile::openForWrite - creando buffer");
  f.writeTag("LUMA");
  f.writeInt(-2);
  f.writeInt(0x12345678);
  f.writeShort(-300);
  f.writeShort(0x1ABCD);  // low 16 bits
  f.writeByte(-1);
  // Only the low byte of 0x17F is kept, so it reads back as 0x7F.
  f.writeByte(0x17F);
  float pi = 3.25f;
  int32_t bits;
  std::memcpy(&bits, &pi, 4);
  f.writeInt(bits);
  f.writeTag("ab");  // short tag: padded with zeros, never read past its end
  // The widths sum to 26 bytes; the two-letter tag still takes four.
  EXPECT_EQ(f.size(), 4 + 4 + 4 + 2 + 2 + 1 + 1 + 4 + 4);

  // -2 is stored as FE FF FF FF in two's complement, lowest byte first.
  const uint8_t expectedHead[] = {'L', 'U', 'M', 'A', 0xFE, 0xFF, 0xFF, 0xFF, 0x78, 0x56, 0x34, 0x12};
  EXPECT_EQ(std::memcmp(f.start, expectedHead, sizeof expectedHead), 0);

  // Reopen the same bytes for reading.
  int size = f.size();
  // The written buffer belongs to the file and is released by close, so its bytes are first copied
  // into a tracked block.
  auto* copy = static_cast<uint8_t*>(memAlloc(size, "copy", 0));
  std::memcpy(copy, f.start, static_cast<size_t>(size));
  f.close();
  ASSERT_TRUE(f.openForRead(copy, size));
  EXPECT_EQ(f.owns, 0);
  f.owns = 1;  // the file takes the block
  EXPECT_TRUE(f.checkTag("LUMA"));
  EXPECT_EQ(f.readInt(), -2);
  EXPECT_EQ(f.readInt(), 0x12345678);
  EXPECT_EQ(f.readShort(), -300);
  // 0xABCD read back as signed 16 bits is -21555.
  EXPECT_EQ(f.readShort(), static_cast<int16_t>(0xABCD));
  EXPECT_EQ(f.readByte(), -1);
  EXPECT_EQ(f.readByte(), 0x7F);
  EXPECT_FLOAT_EQ(f.readFloat(), 3.25f);
  EXPECT_TRUE(f.checkTag("ab"));
  EXPECT_TRUE(f.eof());
  // Past the end, typed reads return 0 rather than failing.
  EXPECT_EQ(f.readInt(), 0);
  EXPECT_EQ(f.readFloat(), 0.0f);
  f.close();
}

TEST_F(MemoryFile, TypedReadsGiveZeroUnlessEveryByteWasThere) {
  const uint8_t bytes[] = {0x11, 0x22, 0x33};
  tv_file f;
  ASSERT_TRUE(f.openForRead(const_cast<uint8_t*>(bytes), 3));
  EXPECT_EQ(f.readInt(), 0);  // three bytes are not an int
  EXPECT_TRUE(f.eof());
  f.rewind();
  EXPECT_EQ(f.readShort(), 0x2211);
  EXPECT_EQ(f.readShort(), 0);  // one byte left
  f.rewind();
  // "ABCD" needs four bytes and only three exist, so the check fails.
  EXPECT_FALSE(f.checkTag("ABCD"));
  f.rewind();
  EXPECT_EQ(f.tell(), 0);
  // The lengths match but the last byte differs: the check fails, and all three bytes are still
  // consumed.
  EXPECT_FALSE(f.checkTag("\x11\x22\x34"));
  EXPECT_TRUE(f.eof());  // consumed
  f.close();

  const char other[] = "CNFGxxxx";
  ASSERT_TRUE(f.openForRead(const_cast<char*>(other), 8));
  EXPECT_FALSE(f.checkTag("LUMA"));
  EXPECT_EQ(f.tell(), 4);  // the four bytes are consumed
  f.close();
}

TEST_F(MemoryFile, GrowsInWholeStepsAndKeepsOffsets) {
  struct Case {
    int firstWrite;
    int expectedCapacity;
  } cases[] = {{16, 16}, {20, 16 + 0x40000}, {600000 + 16, 16 + 3 * 0x40000}};
  // Growth comes in whole 0x40000 steps. A 20-byte write into 16 bytes needs one step, giving 16 +
  // 0x40000. Writing 600,016 bytes needs 600,000 more, which is over two steps (524,288) and under
  // three (786,432), so three are added.
  for (const Case& c : cases) {
    std::string data(static_cast<size_t>(c.firstWrite), '\0');
    // Writing i * 7 makes each byte depend on its offset, so a shifted copy after growth shows up
    // in the memcmp.
    for (size_t i = 0; i < data.size(); ++i) data[i] = static_cast<char>(i * 7);
    tv_file f;
    ASSERT_TRUE(f.openForWrite(nullptr, 16));
    EXPECT_EQ(f.write(data.data(), c.firstWrite), c.firstWrite);
    EXPECT_EQ(f.capacity, c.expectedCapacity) << c.firstWrite;
    EXPECT_EQ(memGetSize(f.start), c.expectedCapacity);
    EXPECT_EQ(f.tell(), c.firstWrite);
    EXPECT_EQ(f.size(), c.firstWrite);
    EXPECT_EQ(std::memcmp(f.start, data.data(), data.size()), 0);
    f.close();
  }
}

TEST_F(MemoryFile, CallerBlockIsNeverFreedUntilGrowthTakesAnOwnedCopy) {
  uint8_t block[8] = {};
  tv_file f;
  ASSERT_TRUE(f.openForWrite(block, sizeof block));
  EXPECT_EQ(f.owns, 0);
  f.writeInt(7);
  EXPECT_EQ(block[0], 7);
  f.writeInt(8);
  f.writeInt(9);  // passes the caller's 8 bytes: the file now owns a grown copy
  EXPECT_EQ(f.owns, 1);
  EXPECT_NE(f.start, block);
  EXPECT_EQ(f.size(), 12);
  f.close();
  // The caller's block keeps what was written before growth; the third int went only to the copy.
  EXPECT_EQ(block[4], 8);
}

TEST_F(MemoryFile, SizeIsTheFurthestByteAndSeeksAreClamped) {
  tv_file f;
  ASSERT_TRUE(f.openForWrite(nullptr, 100));
  f.writeInt(1);
  f.writeInt(2);
  // Size stays at the furthest byte written, 8, when the position moves back.
  f.seek(2);
  EXPECT_EQ(f.size(), 8);
  EXPECT_EQ(f.tell(), 2);
  // -5 clamps to 0 and 1000 to the size 8; seekFromEnd(2) gives 8 - 2 = 6, 50 clamps to 0, and -9
  // clamps to 8.
  struct Case {
    std::function<void()> move;
    int position;
  } cases[] = {
      {[&] { f.seek(-5); }, 0},        {[&] { f.seek(1000); }, 8},
      {[&] { f.seek(3); }, 3},         {[&] { f.seekFromEnd(2); }, 6},
      {[&] { f.seekFromEnd(50); }, 0}, {[&] { f.seekFromEnd(-9); }, 8},
  };
  for (auto& c : cases) {
    c.move();
    EXPECT_EQ(f.tell(), c.position);
  }
  f.close();
}

TEST_F(MemoryFile, MisuseEndsTheProgramWithItsText) {
  uint8_t block[16] = {};
  struct Case {
    const char* what;
    std::function<void(tv_file&)> act;
    const char* text;
  } cases[] = {
      {"read closed", [](tv_file& f) { f.readInt(); }, "Attemting to access a non-opened file"},
      {"read a write file",
       [&](tv_file& f) {
         f.openForWrite(block, 16);
         f.readInt();
       },
       "Attemting to read in file opened for write"},
      {"write a read file",
       [&](tv_file& f) {
         f.openForRead(block, 16);
         f.writeInt(1);
       },
       "Attemting to write in file opened for read"},
      {"open twice",
       [&](tv_file& f) {
         f.openForRead(block, 16);
         f.openForWrite(nullptr, 4);
       },
       "file already opened"},
      {"disk call on a memory file",
       [&](tv_file& f) {
         f.openForRead(block, 16);
         f.tv_fileHard::tell();
       },
       "using buffer function for disk file"},
  };
  for (const Case& c : cases) {
    tv_file f;
    EXPECT_EQ(fatalTextOf([&] { c.act(f); }), c.text) << c.what;
    // Closes any case that opened the file before its fatal error, since destroying an open
    // tv_file is itself fatal.
    if (f.open) f.close();
  }

  tv_file f;
  // A null block, a negative size and a zero write size are refused without a fatal error and
  // leave the file closed.
  EXPECT_FALSE(f.openForRead(nullptr, 4));
  EXPECT_FALSE(f.openForRead(block, -1));
  EXPECT_FALSE(f.openForWrite(block, 0));
  EXPECT_FALSE(f.open);
}

TEST(MemoryFileDeath, DestroyingAnOpenFileEndsTheProgram) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  // The destructor of the still-open file raises the fatal error; with the hook removed in the
  // child, the process exits with 255.
  EXPECT_EXIT(
      {
        setFatalErrorHook(nullptr);
        tv_file f;
        f.openForWrite(nullptr, 16);
      },
      ::testing::ExitedWithCode(255), "file destroyed when still opened: \n");
}

}  // namespace
