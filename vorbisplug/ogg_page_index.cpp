#include "vorbisplug/ogg_page_index.h"

#include <climits>

namespace {

constexpr size_t kReadBytes = 64 * 1024;

}  // namespace

bool indexPages(FILE* stream, std::vector<IndexedPage>& pages) {
  ogg_sync_state sync;
  ogg_sync_init(&sync);
  int64_t offset = 0;
  bool ok = true;
  for (bool more = true; more;) {
    ogg_page page;
    const long result = ogg_sync_pageseek(&sync, &page);
    if (result < 0) {
      offset += -result;
    } else if (result > 0) {
      pages.push_back({offset, static_cast<uint32_t>(result), static_cast<uint32_t>(ogg_page_serialno(&page)),
                       static_cast<uint32_t>(ogg_page_pageno(&page)), ogg_page_granulepos(&page), ogg_page_bos(&page) != 0, ogg_page_eos(&page) != 0});
      offset += result;
    } else {
      char* buffer = ogg_sync_buffer(&sync, kReadBytes);
      const size_t got = buffer != nullptr ? std::fread(buffer, 1, kReadBytes, stream) : 0;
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

bool readPage(FILE* stream, const IndexedPage& page, std::vector<unsigned char>& bytes) {
  if (page.offset > LONG_MAX) return false;
  bytes.resize(page.size);
  return std::fseek(stream, static_cast<long>(page.offset), SEEK_SET) == 0 &&
         std::fread(bytes.data(), 1, bytes.size(), stream) == bytes.size();
}

ogg_page asOggPage(std::vector<unsigned char>& bytes) {
  ogg_page page;
  page.header = bytes.data();
  page.header_len = 27 + bytes[26];
  page.body = bytes.data() + page.header_len;
  page.body_len = static_cast<long>(bytes.size()) - page.header_len;
  return page;
}
