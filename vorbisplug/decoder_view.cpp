#include "vorbisplug/decoder_view.h"

#include <unistd.h>

#include <algorithm>
#include <climits>
#include <cstring>
#include <new>

#include "vorbisplug/decoded_links.h"
#include "vorbisplug/ogg_page_index.h"
#include "vorbisplug/vorbis_headers_check.h"

void DecoderView::prepare(FILE* stream) {
  clear();
  if (std::fseek(stream, 0, SEEK_SET) != 0) return;
  try {
    std::vector<IndexedPage> pages;
    if (!indexPages(stream, pages) || !serials.plan(stream, pages) || !plan(stream, pages)) clear();
  } catch (const std::bad_alloc&) {
    clear();
  }
  std::clearerr(stream);
  std::fseek(stream, 0, SEEK_SET);
}

void DecoderView::clear() {
  serials.patches.clear();
  end = -1;
  blanks.clear();
  moved.clear();
}

bool DecoderView::plan(FILE* stream, const std::vector<IndexedPage>& pages) {
  std::vector<unsigned char> bytes;
  bool readFailed = false;
  // A page as the library will read it, its serial made distinct.
  auto pageBytes = [&](size_t index) {
    readFailed = readFailed || !readPage(stream, pages[index], bytes);
    if (!readFailed) serials.patch(pages[index].offset, bytes.data(), bytes.size());
    return !readFailed;
  };
  const std::vector<DecodedLink> links = findDecodedLinks(
      pages, [&](size_t index) { return pageBytes(index) && beginsVorbisStream(pages[index].serial, bytes); },
      kMostLinks + 1);
  for (size_t link = 0; link < links.size() && !readFailed; ++link) {
    const size_t first = links[link].firstPage;
    const size_t next = link + 1 < links.size() ? links[link + 1].firstPage : pages.size();
    const uint32_t serial = links[link].serial;
    if (link == kMostLinks) {
      end = pages[first].offset;
      break;
    }
    VorbisHeadersCheck headers(serial);
    size_t lastHeader = first;
    for (size_t index = first; index < next && !headers.complete(); ++index) {
      if (pages[index].serial != serial) continue;
      if (!pageBytes(index) || !headers.take(bytes)) break;
      lastHeader = index;
    }
    if (readFailed) break;
    if (!headers.complete()) {
      if (link > 0) {
        end = pages[first].offset;
        break;
      }
      show(pages, first, first, next, serial);  // the library refuses it by itself
      continue;
    }
    const auto regionEnd = pages.begin() + static_cast<long>(next);
    const auto positioned = std::find_if(pages.begin() + static_cast<long>(lastHeader) + 1, regionEnd,
                                         [serial](const IndexedPage& page) { return page.serial == serial && page.granule != -1; });
    // A later link with no page of audio that carries a position has nothing to play, and the
    // library, looking for that position to place the link, would read on into the next link and
    // then miss it (and refuse the whole file): such a link is hidden whole.
    if (positioned == regionEnd && link > 0 && link + 1 < links.size()) {
      blank(pages[first].offset, pages[next - 1].end() - pages[first].offset);
      continue;
    }
    show(pages, first, positioned == regionEnd ? lastHeader : static_cast<size_t>(positioned - pages.begin()), next, serial);
  }
  return !readFailed;
}

void DecoderView::show(const std::vector<IndexedPage>& pages, size_t first, size_t startEnd, size_t next,
                       uint32_t serial) {
  auto hidden = [serial](const IndexedPage& page) { return page.serial != serial; };
  int64_t startBytes = 0;
  for (size_t index = first; index <= startEnd; ++index)
    if (!hidden(pages[index])) startBytes += pages[index].size;
  const int64_t start = pages[first].offset;
  size_t index = first;
  // Anything between the start's own pages (other pages, bytes that are no page): they are read
  // side by side.
  if (startBytes != pages[startEnd].end() - start) {
    blank(start, pages[startEnd].end() - start);
    int64_t at = start;
    for (; index <= startEnd; ++index) {
      if (hidden(pages[index])) continue;
      moved.push_back({at, pages[index].offset, pages[index].size});
      at += pages[index].size;
    }
  }
  for (; index < next; ++index)
    if (hidden(pages[index])) blank(pages[index].offset, pages[index].size);
}

void DecoderView::blank(int64_t offset, int64_t size) {
  if (!blanks.empty() && blanks.back().offset + blanks.back().size == offset)
    blanks.back().size += size;
  else
    blanks.push_back({offset, size});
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
  // Blanks do not overlap, so the first one that may reach into the bytes is the last one that
  // begins before them, or the first after.
  auto blankAt = std::lower_bound(blanks.begin(), blanks.end(), offset,
                                  [](const Blank& blank, int64_t at) { return blank.offset < at; });
  if (blankAt != blanks.begin()) --blankAt;
  for (; blankAt != blanks.end() && blankAt->offset < readEnd; ++blankAt) {
    const int64_t from = std::max(blankAt->offset, offset), to = std::min(blankAt->offset + blankAt->size, readEnd);
    if (from < to) std::memset(bytes + (from - offset), 0, static_cast<size_t>(to - from));
  }
  auto movedAt = std::partition_point(moved.begin(), moved.end(),
                                      [offset](const MovedPage& page) { return page.at + page.size <= offset; });
  for (; movedAt != moved.end() && movedAt->at < readEnd; ++movedAt) {
    const int64_t from = std::max(movedAt->at, offset), to = std::min(movedAt->at + movedAt->size, readEnd);
    const int64_t source = movedAt->offset + (from - movedAt->at);
    const auto length = static_cast<size_t>(to - from);
    // Read beside the stream's own position, which stays where the library's reading stands.
    if (pread(fileno(stream), bytes + (from - offset), length, source) != static_cast<ssize_t>(length)) {
      const size_t whole = static_cast<size_t>(from - offset) / size;
      std::fseek(stream, offset + static_cast<long>(whole * size), SEEK_SET);
      return whole;
    }
    serials.patch(source, bytes + (from - offset), length);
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
