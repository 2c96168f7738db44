#include "vorbisplug/decoder_view.h"

#include <algorithm>
#include <climits>
#include <cstring>
#include <new>
#include <utility>
#include <vector>

#include "vorbisplug/ogg_page_index.h"

void DecoderView::prepare(FILE* stream) {
  serials.patches.clear();
  end = -1;
  hiddenPages.clear();
  if (std::fseek(stream, 0, SEEK_SET) != 0) return;
  try {
    std::vector<IndexedPage> pages;
    if (indexPages(stream, pages) && serials.plan(stream, pages) && std::fseek(stream, 0, SEEK_END) == 0) {
      const long size = std::ftell(stream);
      if (size >= 0) {
        SeekableView view = seekableView(stream, pages, serials, size);
        end = view.end;
        hiddenPages = std::move(view.hiddenPages);
      }
    }
  } catch (const std::bad_alloc&) {
    serials.patches.clear();
    end = -1;
    hiddenPages.clear();
  }
  std::clearerr(stream);
  std::fseek(stream, 0, SEEK_SET);
}

size_t DecoderView::read(FILE* stream, void* into, size_t size, size_t count) const {
  const long offset = std::ftell(stream);
  if (end >= 0 && size > 0) {
    if (offset < 0 || offset >= end) return 0;
    count = std::min<size_t>(count, static_cast<size_t>(end - offset) / size);
  }
  const size_t got = std::fread(into, size, count, stream);
  if (offset < 0) return got;
  auto* bytes = static_cast<unsigned char*>(into);
  const int64_t readEnd = offset + static_cast<int64_t>(got * size);
  serials.patch(offset, bytes, got * size);
  // Hidden pages do not overlap, so the first one that may reach into the bytes is the last one
  // that begins before them, or the first after.
  auto it = std::lower_bound(hiddenPages.begin(), hiddenPages.end(), offset,
                             [](const HiddenPage& page, int64_t at) { return page.offset < at; });
  if (it != hiddenPages.begin()) --it;
  for (; it != hiddenPages.end() && it->offset < readEnd; ++it) {
    const int64_t from = std::max(it->offset, offset), to = std::min(it->offset + it->size, readEnd);
    if (from < to) std::memset(bytes + (from - offset), 0, static_cast<size_t>(to - from));
  }
  return got;
}

int DecoderView::seek(FILE* stream, int64_t offset, int whence) const {
  if (whence == SEEK_END && end >= 0) {
    if (__builtin_add_overflow(offset, end, &offset)) return -1;
    whence = SEEK_SET;
  }
  if (offset > LONG_MAX || offset < LONG_MIN) return -1;
  return std::fseek(stream, static_cast<long>(offset), whence);
}
