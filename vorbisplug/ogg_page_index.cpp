/*
 * Scans an Ogg stream once through libogg's sync layer, recording each valid page's offset, size
 * and header fields. Offsets count from where the scan began. The helpers then fetch any indexed
 * page with pread, without moving the stream, and hand its bytes back to libogg as a page.
 */
#include "vorbisplug/ogg_page_index.h"

#include <unistd.h>

#include <cerrno>

namespace {

constexpr size_t kReadBytes = 64 * 1024;

IndexedPage indexed(int64_t offset, uint32_t size, ogg_page& page) {
  // Lacing values follow the 27-byte fixed header, whose byte 26 holds the segment count. A last
  // value below 255 ends the packet; a page with no segments counts as ending.
  const unsigned char* lacing = page.header + 27;
  const int segments = page.header[26];
  return {offset, size, static_cast<uint32_t>(ogg_page_serialno(&page)), static_cast<uint32_t>(ogg_page_pageno(&page)),
          ogg_page_granulepos(&page), static_cast<uint8_t>(ogg_page_packets(&page)), ogg_page_bos(&page) != 0,
          ogg_page_eos(&page) != 0, segments == 0 || lacing[segments - 1] < 255};
}

}  // namespace

bool indexPages(FILE* stream, std::vector<IndexedPage>& pages) {
  ogg_sync_state sync;
  ogg_sync_init(&sync);
  int64_t offset = 0;
  bool ok = true;
  for (bool more = true; more;) {
    ogg_page page;
    // A negative result is the count of skipped bytes that form no page; offset still advances by
    // it.
    const long result = ogg_sync_pageseek(&sync, &page);
    if (result < 0) {
      offset += -result;
    } else if (result > 0) {
      pages.push_back(indexed(offset, static_cast<uint32_t>(result), page));
      offset += result;
    } else {
      char* buffer = ogg_sync_buffer(&sync, kReadBytes);
      const size_t got = buffer != nullptr ? std::fread(buffer, 1, kReadBytes, stream) : 0;
      // End of file or a read error ends the scan; bytes of an unfinished page left in the sync
      // buffer are not indexed.
      if (got == 0) {
        ok = buffer != nullptr && std::ferror(stream) == 0;
        more = false;
      } else {
        ogg_sync_wrote(&sync, static_cast<long>(got));
      }
    }
  }
  ogg_sync_clear(&sync);
  return ok;
}

int64_t readAt(int file, void* into, size_t size, int64_t offset) {
  auto* bytes = static_cast<unsigned char*>(into);
  size_t done = 0;
  while (done < size) {
    const ssize_t got = pread(file, bytes + done, size - done, static_cast<off_t>(offset) + static_cast<off_t>(done));
    // A call interrupted by a signal is retried.
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) return -1;
    // End of file returns the shorter count read so far.
    if (got == 0) break;
    done += static_cast<size_t>(got);
  }
  return static_cast<int64_t>(done);
}

bool readPage(int file, const IndexedPage& page, std::vector<unsigned char>& bytes) {
  bytes.resize(page.size);
  return readAt(file, bytes.data(), bytes.size(), page.offset) == static_cast<int64_t>(bytes.size());
}

ogg_page asOggPage(std::vector<unsigned char>& bytes) {
  ogg_page page;
  page.header = bytes.data();
  // The header is 27 bytes plus one lacing byte per segment. The page points into the vector,
  // which must not be resized while it is in use.
  page.header_len = 27 + bytes[26];
  page.body = bytes.data() + page.header_len;
  page.body_len = static_cast<long>(bytes.size()) - page.header_len;
  return page;
}
