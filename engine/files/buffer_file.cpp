/*
 * Implements tv_bufferFile, a file over a block of memory. Reads and writes move a cursor between
 * start and end, and a write past capacity moves the data into a larger tracked block. owns
 * records whether close and growth must free start. pack replaces the contents with the output of
 * packBuffer.
 */
#include <cstring>

#include "engine/files/file.h"
#include "engine/files/pack.h"
#include "engine/memory/fatal.h"
#include "engine/memory/memory.h"

namespace {
constexpr long long kGrowthStep = 0x40000;
}

int tv_bufferFile::openForRead(void* block, int size) {
  checkNotOpen();
  // A negative size is refused; size 0 opens an empty file whose reads return 0.
  if (block == nullptr || size < 0) return 0;
  handle = nullptr;
  name[0] = 0;
  subFolder = nullptr;
  writeTarget.clear();
  writeTemp.clear();
  // The caller's block is read in place, and owns 0 leaves it to the caller.
  start = cursor = static_cast<uint8_t*>(block);
  end = start + size;
  capacity = size;
  owns = 0;
  isBuffer = 1;
  readMode = 1;
  open = 1;
  return 1;
}

int tv_bufferFile::openForWrite(void* block, int blockCapacity) {
  checkNotOpen();
  if (blockCapacity <= 0) return 0;
  if (block == nullptr) {
    block = memAlloc(blockCapacity, "tv_bufferFile::openForWrite - creando buffer", 1);
    owns = 1;
  } else {
    owns = 0;
  }
  // end starts at start: a file opened for writing is empty until written, whatever its capacity.
  start = cursor = end = static_cast<uint8_t*>(block);
  capacity = blockCapacity;
  isBuffer = 1;
  readMode = 0;
  open = 1;
  return 1;
}

int tv_bufferFile::read(void* dest, int n) {
  checkOpened();
  checkBuffer();
  if (n <= 0 || cursor >= end) return 0;
  long long left = end - cursor;
  // Reads are short at the end: asking for 10 bytes with 4 left copies 4 and returns 4.
  int count = n < left ? n : static_cast<int>(left);
  std::memcpy(dest, cursor, static_cast<size_t>(count));
  cursor += count;
  return count;
}

int tv_bufferFile::write(const void* src, int n) {
  checkOpened();
  checkBuffer();
  if (n <= 0) return 0;
  long long offset = cursor - start;
  long long need = offset + n;
  if (need > capacity) {
    // Growth comes in whole steps of kGrowthStep: if need passes capacity by a single byte, one
    // step is added.
    long long steps = (need - capacity + kGrowthStep - 1) / kGrowthStep;
    long long grown = capacity + kGrowthStep * steps;
    if (grown > 0x7fffffff) fatalErrorFormat("Cannot allocate pointer (%s) (%lld)", "new buffer for writeBuffer", grown);
    auto* block = static_cast<uint8_t*>(memAlloc(static_cast<int>(grown), "new buffer for writeBuffer", 1));
    // Copying capacity bytes covers everything up to end.
    std::memcpy(block, start, static_cast<size_t>(capacity));
    long long endOffset = end - start;
    // A caller's block is left to the caller; from here on the file owns its block.
    if (owns) memFree(start, 0);
    start = block;
    cursor = block + offset;
    end = block + endOffset;
    capacity = static_cast<int>(grown);
    owns = 1;
  }
  std::memcpy(cursor, src, static_cast<size_t>(n));
  cursor += n;
  // A write after seeking back overwrites in place; end moves only when the cursor passes it.
  if (cursor > end) end = cursor;
  return n;
}

void tv_bufferFile::seek(int pos) {
  checkOpened();
  checkBuffer();
  long long size = end - start;
  // Positions are clamped to [0, size]: seek(-5) goes to 0, and a seek beyond the end goes to end.
  cursor = start + (pos < 0 ? 0 : pos > size ? size : pos);
}

void tv_bufferFile::seekFromEnd(int n) {
  checkOpened();
  checkBuffer();
  long long size = end - start;
  // seekFromEnd(n) moves n bytes back from end, clamped the same way.
  cursor = end - (n < 0 ? 0 : n > size ? size : n);
}

int tv_bufferFile::tell() {
  checkOpened();
  checkBuffer();
  return static_cast<int>(cursor - start);
}

int tv_bufferFile::rewind() {
  checkOpened();
  checkBuffer();
  cursor = start;
  return 1;
}

int tv_bufferFile::eof() {
  checkOpened();
  checkBuffer();
  return cursor >= end ? 1 : 0;
}

int tv_bufferFile::pack() {
  checkOpened();
  checkBuffer();
  int packedSize = 0;
  auto* packed = static_cast<uint8_t*>(packBuffer(start, static_cast<int>(end - start), &packedSize));
  // The old block is freed, and the packed block is owned from then on.
  memFree(start, 0);
  start = cursor = packed;
  end = start + packedSize;
  capacity = packedSize;
  owns = 1;
  return 1;
}

int tv_bufferFile::close() {
  checkOpened();
  checkBuffer();
  // Only an owned block is freed, and the object can then be opened again.
  if (owns) memFree(start, 0);
  start = cursor = end = nullptr;
  capacity = 0;
  owns = 0;
  isBuffer = 0;
  open = 0;
  return 1;
}
