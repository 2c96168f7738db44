// The page layer of an Ogg file, read apart from the decoder: every page whose checksum holds,
// in file order, and how many bytes between them are not such a page. It is how cdxhost tells
// what a damaged stream lost; no size or field of the file is trusted before its checksum.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

struct OggPage {
  uint64_t offset = 0;  // in the file
  uint32_t serial = 0;
  uint32_t sequence = 0;
  int64_t granule = -1;  // -1: no packet ends on the page
  bool continued = false;   // its first packet began on an earlier page
  bool beginsStream = false;
  bool endsStream = false;
  const unsigned char* lacing = nullptr;  // segment sizes; valid until the next read
  int lacingCount = 0;
  const unsigned char* body = nullptr;
  size_t bodySize = 0;

  int packetsEnded() const;
  uint64_t size() const;  // in the file, header included
};

class OggPageReader {
 public:
  OggPageReader() = default;
  OggPageReader(const OggPageReader&) = delete;
  OggPageReader& operator=(const OggPageReader&) = delete;
  ~OggPageReader();

  bool open(const std::string& path, std::string& error);
  // The next whole page; skippedBytes tells how many bytes before it were not one. False at the
  // end of the file (or when reading fails: see failed).
  bool next(OggPage& page, uint64_t& skippedBytes);

  // After the last page: bytes at the end that are not a page, and whether they start a page
  // that the file is too short to hold (a file cut short rather than damaged).
  uint64_t trailingBytes() const { return trailing_; }
  bool endsInsideAPage() const { return endsInsidePage_; }
  bool failed() const { return failed_; }

 private:
  bool fill();  // false when nothing more could be read

  FILE* file_ = nullptr;
  std::vector<unsigned char> buffer_;
  size_t start_ = 0, end_ = 0;  // unread bytes in buffer_
  uint64_t fileOffset_ = 0;     // file offset of buffer_[start_]
  bool atEof_ = false;
  bool failed_ = false;
  uint64_t trailing_ = 0;
  bool endsInsidePage_ = false;
};
