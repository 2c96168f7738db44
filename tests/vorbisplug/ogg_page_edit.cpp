/*
 * Splits an Ogg stream into page strings through oggPages, joins a range of them back, and reads
 * or rewrites a page's granule position (bytes 6 to 13) or serial (bytes 14 to 17), both stored
 * low byte first. Each write recomputes the page checksum with setOggChecksum, so an edited page
 * still passes a decoder's check.
 */
#include "tests/vorbisplug/ogg_page_edit.h"

#include "tests/vorbisplug/test_support.h"

namespace codec_test {

std::vector<std::string> splitPages(const std::string& ogg) {
  std::vector<std::string> pages;
  for (const OggPage& page : oggPages(ogg)) pages.push_back(ogg.substr(page.offset, page.size));
  return pages;
}

// Joins pages from index from up to but not including to, clamped to the vector's size, so the
// defaults join every page.
std::string joined(const std::vector<std::string>& pages, size_t from, size_t to) {
  std::string bytes;
  for (size_t i = from; i < pages.size() && i < to; ++i) bytes += pages[i];
  return bytes;
}

int64_t granuleOf(const std::string& page) {
  uint64_t granule = 0;
  for (int i = 7; i >= 0; --i) granule = granule << 8 | static_cast<unsigned char>(page[6 + static_cast<size_t>(i)]);
  return static_cast<int64_t>(granule);
}

void setGranule(std::string& page, int64_t granule) {
  for (int i = 0; i < 8; ++i) page[6 + static_cast<size_t>(i)] = static_cast<char>(static_cast<uint64_t>(granule) >> (8 * i));
  setOggChecksum(page);
}

void setSerial(std::string& page, uint32_t serial) {
  for (int i = 0; i < 4; ++i) page[14 + static_cast<size_t>(i)] = static_cast<char>(serial >> (8 * i));
  setOggChecksum(page);
}

}  // namespace codec_test
