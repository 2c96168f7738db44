/*
 * Reads an Ogg file page by page through a buffer of four largest-page sizes. next() jumps to the
 * next 'O', checks the header and the CRC, and on success fills an OggPage whose lacing and body
 * point into that buffer. Any bytes that are not a page are skipped and counted. At the end of the
 * file, trailing_ records the skipped tail, endsInsidePage_ records whether that tail began with a
 * page cut short, and failed_ records a read error.
 */
#include "apps/cdxhost/ogg_page_reader.h"

#include <array>
#include <cerrno>
#include <cstring>

#include "apps/cdxhost/little_endian.h"

namespace {

constexpr size_t kHeaderBytes = 27;
// 27 header bytes, plus up to 255 lacing values, plus up to 255 segments of 255 bytes each: 65307
// bytes.
constexpr size_t kLargestPage = kHeaderBytes + 255 + 255 * 255;
// After fill() moves the unread bytes to the front, a page of the largest size still fits, so
// NeedMore can always be met by reading more.
constexpr size_t kBufferBytes = 4 * kLargestPage;
constexpr size_t kChecksumAt = 22;

// The Ogg checksum: CRC-32, polynomial 0x04C11DB7, most significant bit first, no reflection and
// no final inversion. Eight tables let it take eight bytes a step: the check runs over every
// byte of the file before each decode.
using CrcTables = std::array<std::array<uint32_t, 256>, 8>;
constexpr CrcTables makeCrcTables() {
  CrcTables t{};
  for (uint32_t i = 0; i < 256; ++i) {
    uint32_t r = i << 24;
    for (int bit = 0; bit < 8; ++bit) r = (r & 0x80000000u) ? (r << 1) ^ 0x04C11DB7u : r << 1;
    t[0][i] = r;
  }
  for (size_t k = 1; k < 8; ++k)
    for (uint32_t i = 0; i < 256; ++i) t[k][i] = (t[k - 1][i] << 8) ^ t[0][t[k - 1][i] >> 24];
  return t;
}
constexpr CrcTables kCrc = makeCrcTables();

uint32_t be32(const unsigned char* p) {
  return uint32_t(p[0]) << 24 | uint32_t(p[1]) << 16 | uint32_t(p[2]) << 8 | uint32_t(p[3]);
}

uint32_t crcUpdate(uint32_t crc, const unsigned char* p, size_t n) {
  for (; n >= 8; p += 8, n -= 8) {
    // The CRC runs most significant bit first, so the running value is XORed into the first four
    // bytes, read big-endian.
    const uint32_t a = crc ^ be32(p), b = be32(p + 4);
    crc = kCrc[7][a >> 24] ^ kCrc[6][(a >> 16) & 0xff] ^ kCrc[5][(a >> 8) & 0xff] ^ kCrc[4][a & 0xff] ^
          kCrc[3][b >> 24] ^ kCrc[2][(b >> 16) & 0xff] ^ kCrc[1][(b >> 8) & 0xff] ^ kCrc[0][b & 0xff];
  }
  for (; n > 0; ++p, --n) crc = (crc << 8) ^ kCrc[0][(crc >> 24) ^ *p];
  return crc;
}

bool checksumHolds(const unsigned char* page, size_t size) {
  static constexpr unsigned char kZeros[4] = {};
  // The checksum is defined over the page with its own four checksum bytes taken as zero.
  uint32_t crc = crcUpdate(0, page, kChecksumAt);
  crc = crcUpdate(crc, kZeros, 4);
  crc = crcUpdate(crc, page + kChecksumAt + 4, size - kChecksumAt - 4);
  return crc == le32(page + kChecksumAt);
}

enum class Candidate { Page, NotAPage, NeedMore };

// Whether a page starts at p (n bytes available): its size when it does.
Candidate pageAt(const unsigned char* p, size_t n, size_t& size) {
  // A partial "OggS" at the end of the data, such as "Og" with n = 2, may be completed by the next
  // read.
  if (n < 4) return std::memcmp(p, "OggS", n) == 0 ? Candidate::NeedMore : Candidate::NotAPage;
  if (std::memcmp(p, "OggS", 4) != 0) return Candidate::NotAPage;
  if (n < kHeaderBytes) return Candidate::NeedMore;
  // Only stream structure version 0 is accepted.
  if (p[4] != 0) return Candidate::NotAPage;
  const size_t segments = p[26];
  if (n < kHeaderBytes + segments) return Candidate::NeedMore;
  size = kHeaderBytes + segments;
  // The body size is the sum of the lacing values, from 0 up to 255 × 255.
  for (size_t i = 0; i < segments; ++i) size += p[kHeaderBytes + i];
  if (n < size) return Candidate::NeedMore;
  // A bad checksum makes the bytes NotAPage, so the search goes on from the next byte.
  return checksumHolds(p, size) ? Candidate::Page : Candidate::NotAPage;
}

}  // namespace

int OggPage::packetsEnded() const {
  int ended = 0;
  // A lacing value below 255 ends a packet; 255 carries the packet into the next segment. For
  // example, {255, 255, 10} ends 1 packet, and {255} ends none.
  for (int i = 0; i < lacingCount; ++i) ended += lacing[i] < 255;
  return ended;
}

uint64_t OggPage::size() const { return kHeaderBytes + static_cast<uint64_t>(lacingCount) + bodySize; }

OggPageReader::~OggPageReader() {
  if (file_ != nullptr) std::fclose(file_);
}

bool OggPageReader::open(const std::string& path, std::string& error) {
  file_ = std::fopen(path.c_str(), "rbe");
  if (file_ == nullptr) {
    error = path + ": " + std::strerror(errno);
    return false;
  }
  buffer_.resize(kBufferBytes);
  return true;
}

bool OggPageReader::fill() {
  if (atEof_ || file_ == nullptr) return false;
  // Moves the unread bytes to the front so the read can fill the rest of the buffer.
  if (start_ > 0) {
    std::memmove(buffer_.data(), buffer_.data() + start_, end_ - start_);
    end_ -= start_;
    start_ = 0;
  }
  const size_t got = std::fread(buffer_.data() + end_, 1, buffer_.size() - end_, file_);
  end_ += got;
  if (got == 0) {
    atEof_ = true;
    // Tells a read error apart from a normal end of file.
    failed_ = std::ferror(file_) != 0;
  }
  return got > 0;
}

bool OggPageReader::next(OggPage& page, uint64_t& skippedBytes) {
  skippedBytes = 0;
  bool runStartsTorn = false;
  for (;;) {
    // When the data runs out, whatever was skipped since the last page becomes the trailing byte
    // count.
    if (start_ == end_ && !fill()) {
      trailing_ = skippedBytes;
      endsInsidePage_ = runStartsTorn;
      return false;
    }
    // Only a capture pattern can start a page.
    const unsigned char* at = buffer_.data() + start_;
    // A page can start only at an 'O', so every byte before the next one is skipped at once.
    const void* found = std::memchr(at, 'O', end_ - start_);
    const size_t skip = found ? static_cast<size_t>(static_cast<const unsigned char*>(found) - at) : end_ - start_;
    start_ += skip;
    fileOffset_ += skip;
    skippedBytes += skip;
    if (start_ == end_) continue;
    size_t size = 0;
    const Candidate candidate = pageAt(buffer_.data() + start_, end_ - start_, size);
    // Refills and tests the same position again. At the end of the file a NeedMore can no longer
    // be met, so it falls through and is treated like a byte that starts no page.
    if (candidate == Candidate::NeedMore && !atEof_) {
      fill();
      continue;
    }
    if (candidate == Candidate::Page) {
      const unsigned char* p = buffer_.data() + start_;
      // lacing and body point into buffer_; they stay valid only until the next call to next(),
      // whose refill may move or overwrite those bytes.
      page.offset = fileOffset_;
      page.continued = (p[5] & 1) != 0;
      page.beginsStream = (p[5] & 2) != 0;
      page.endsStream = (p[5] & 4) != 0;
      page.granule = static_cast<int64_t>(le64(p + 6));
      page.serial = le32(p + 14);
      page.sequence = le32(p + 18);
      page.lacingCount = p[26];
      page.lacing = p + kHeaderBytes;
      page.body = page.lacing + page.lacingCount;
      page.bodySize = size - kHeaderBytes - static_cast<size_t>(page.lacingCount);
      start_ += size;
      fileOffset_ += size;
      return true;
    }
    // A page header whose page the file is too short to hold, right where the bad bytes begin,
    // is a file cut short; a later page may still follow it, so the search goes on.
    if (candidate == Candidate::NeedMore && skippedBytes == 0) runStartsTorn = true;
    // Not a page here: step one byte and search for the next 'O'.
    ++start_;
    ++fileOffset_;
    ++skippedBytes;
  }
}
