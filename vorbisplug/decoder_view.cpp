#include "vorbisplug/decoder_view.h"

#include <algorithm>
#include <climits>
#include <new>
#include <utility>
#include <vector>

#include "vorbisplug/ogg_page_index.h"
#include "vorbisplug/seekable_open.h"

namespace {

// The bytes every page begins with, by which the library finds pages.
constexpr int64_t kCapturePatternBytes = 4;

}  // namespace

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
  for (auto it = std::lower_bound(hiddenPages.begin(), hiddenPages.end(), offset - kCapturePatternBytes + 1);
       it != hiddenPages.end() && *it < readEnd; ++it)
    for (int64_t at = std::max<int64_t>(*it, offset); at < std::min(*it + kCapturePatternBytes, readEnd); ++at)
      bytes[at - offset] = 0;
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
