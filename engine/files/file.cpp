/*
 * Implements the tv_file operations. Most of them first check through the tv_fileRecord checks
 * that the file is open, and for read and write that it is in the right mode, then call the memory
 * or disk version according to isBuffer. The typed readers and writers build on read and write,
 * moving values as little-endian bytes, and size works from seeks and tells. openForRead loads a
 * whole disk file into memory; when the file ends in the packed trailer, it swaps the loaded block
 * for its unpacked form.
 */
#include "engine/files/file.h"

#include <cstring>

#include "engine/files/pack.h"
#include "engine/memory/fatal.h"
#include "engine/memory/memory.h"

tv_file::~tv_file() {
  // Reaching the destructor while still open is a misuse: the program ends and the message names
  // the file.
  if (open) fatalErrorFormat("file destroyed when still opened: %s", name);
}

void tv_file::setFolder(const char* folder) { subFolder = folder; }

int tv_file::close() {
  checkOpened();
  return isBuffer ? tv_bufferFile::close() : tv_fileHard::close();
}

int tv_file::read(void* dest, int n) {
  checkOpened();
  checkRead();
  return isBuffer ? tv_bufferFile::read(dest, n) : tv_fileHard::read(dest, n);
}

int tv_file::write(const void* src, int n) {
  checkOpened();
  checkWrite();
  return isBuffer ? tv_bufferFile::write(src, n) : tv_fileHard::write(src, n);
}

void tv_file::seek(int pos) {
  checkOpened();
  isBuffer ? tv_bufferFile::seek(pos) : tv_fileHard::seek(pos);
}

void tv_file::seekFromEnd(int n) {
  checkOpened();
  isBuffer ? tv_bufferFile::seekFromEnd(n) : tv_fileHard::seekFromEnd(n);
}

int tv_file::tell() {
  checkOpened();
  return isBuffer ? tv_bufferFile::tell() : tv_fileHard::tell();
}

int tv_file::rewind() {
  checkOpened();
  return isBuffer ? tv_bufferFile::rewind() : tv_fileHard::rewind();
}

int tv_file::eof() {
  checkOpened();
  return isBuffer ? tv_bufferFile::eof() : tv_fileHard::eof();
}

int tv_file::size() {
  // Measures by going to the end and reading the position there, then returns to where it was. At
  // position 10 of a 50-byte file, tell gives 10, the end gives 50, and seek(10) restores the
  // position.
  int pos = tell();
  rewind();
  seekFromEnd(0);
  int length = tell();
  seek(pos);
  return length;
}

bool tv_file::readAll(void* dest, int n) {
  int got = read(dest, n);
  // The two sides count differently. The memory read returns the bytes copied and the disk read
  // returns 1 when all n arrived, so success is got == n or got == 1 respectively.
  return isBuffer ? got == n : got == 1;
}

void tv_file::writeInt(int32_t v) {
  uint32_t u = static_cast<uint32_t>(v);
  // Lowest byte first: 0x01020304 is written as 04 03 02 01.
  uint8_t b[4] = {uint8_t(u), uint8_t(u >> 8), uint8_t(u >> 16), uint8_t(u >> 24)};
  write(b, 4);
}

void tv_file::writeShort(int v) {
  uint8_t b[2] = {uint8_t(v), uint8_t(v >> 8)};
  write(b, 2);
}

void tv_file::writeByte(int v) {
  uint8_t b = uint8_t(v);
  write(&b, 1);
}

void tv_file::writeTag(const char* tag) {
  char b[4] = {};
  // A tag shorter than four characters is padded with zeros, a longer one is cut to four, and a
  // null tag writes four zero bytes.
  if (tag) std::memcpy(b, tag, strnlen(tag, 4));
  write(b, 4);
}

int32_t tv_file::readInt() {
  uint8_t b[4];
  if (!readAll(b, 4)) return 0;
  return static_cast<int32_t>(uint32_t(b[0]) | uint32_t(b[1]) << 8 | uint32_t(b[2]) << 16 | uint32_t(b[3]) << 24);
}

float tv_file::readFloat() {
  // The integer's bit pattern is copied into the float, so a short read gives bits 0, which is
  // 0.0f.
  int32_t bits = readInt();
  float v;
  std::memcpy(&v, &bits, 4);
  return v;
}

int16_t tv_file::readShort() {
  uint8_t b[2];
  if (!readAll(b, 2)) return 0;
  // The two bytes are joined before the signed cast, so FF FF reads as -1.
  return static_cast<int16_t>(uint16_t(b[0] | b[1] << 8));
}

int8_t tv_file::readByte() {
  uint8_t b;
  if (!readAll(&b, 1)) return 0;
  return static_cast<int8_t>(b);
}

int tv_file::checkTag(const char* tag) {
  char want[4] = {};
  // The wanted tag is padded exactly as writeTag pads it, so a tag written and checked with the
  // same string matches.
  if (tag) std::memcpy(want, tag, strnlen(tag, 4));
  char got[4];
  if (!readAll(got, 4)) return 0;
  return std::memcmp(want, got, 4) == 0 ? 1 : 0;
}

int tv_file::openForRead(const char* path) {
  checkNotOpen();
  int length = 0;
  void* block = loadAll(path, &length);
  if (block == nullptr) return 0;
  tv_bufferFile::openForRead(block, length);
  // The loaded block now belongs to the file, so close frees it.
  owns = 1;
  // A file without the packed trailer stays open exactly as it was loaded.
  if (!isPackedBlock(block, length)) return 1;

  int unpackedSize = 0;
  void* unpacked = unpackBlock(block, length, &unpackedSize, path, nullptr);
  // unpackBlock descrambled the loaded block in place and it is no longer needed; closing frees it
  // because the file owns it.
  tv_bufferFile::close();
  if (unpacked == nullptr) return 0;  // damaged: a read failure like any other
  tv_bufferFile::openForRead(unpacked, unpackedSize);
  owns = 1;
  return 1;
}

void* tv_file::unencrypt(void* block, int* size) {
  if (block == nullptr) return nullptr;
  // A block that is not packed, or whose size is not given, comes back as it is and stays the
  // caller's.
  if (size == nullptr || !isPackedBlock(block, *size)) return block;
  int unpackedSize = 0;
  void* unpacked = unpackBlock(block, *size, &unpackedSize, "tv_file::unencrypt", nullptr);
  // The input is freed whether or not unpacking worked.
  memFree(block, 0);
  *size = unpacked ? unpackedSize : 0;
  return unpacked;
}
