/*
 * Shows one link of the file from offset 0 through libvorbisfile's read, seek and tell callbacks.
 * plan must run first: it records the link's byte range and which file ranges read as zeros. When
 * foreign bytes lie in the link's start, plan also lists the start's own pages to be read packed
 * from the link's first byte. read then takes the bytes with pread and applies the granule
 * patches. It zeros the blanks and lays the moved pages over them. seek and tell only move the
 * view's position.
 */
#include "vorbisplug/link_view.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

void LinkView::plan(int fileHandle, const std::vector<IndexedPage>& pages, size_t first, size_t startEnd, size_t next,
                    uint32_t serial, int64_t endOffset) {
  file = fileHandle;
  start = pages[first].offset;
  end = endOffset;
  blanks.clear();
  moved.clear();
  patches.patches.clear();
  position = 0;
  // A page counts as hidden when its serial differs from the played stream's serial.
  auto hidden = [serial](const IndexedPage& page) { return page.serial != serial; };
  int64_t startBytes = 0;
  // Only the stream's own start pages are summed. When the sum equals the start's whole span,
  // nothing else lies between them and no packing is needed. Example: own pages at [0,100) and
  // [150,250) with a foreign page between give 200 against 250.
  for (size_t index = first; index <= startEnd; ++index)
    if (!hidden(pages[index])) startBytes += pages[index].size;
  // Shared by both loops. After packing, it stands past startEnd, so the start is not blanked
  // twice. Otherwise the later loop blanks hidden start pages where they stand.
  size_t index = first;
  // Anything between the start's own pages (other pages, bytes that are no page): they are read
  // side by side.
  if (startBytes != pages[startEnd].end() - start) {
    // In the example, all of [0,250) reads zero, then moved pages {0,0,100} and {100,150,100} are
    // laid over [0,200); bytes 200 to 250 stay zero.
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

void LinkView::blank(int64_t offset, int64_t size) {
  // Callers pass ranges in rising offset order. Touching ranges merge, so the list stays sorted
  // and apart, as read's binary search needs.
  if (!blanks.empty() && blanks.back().offset + blanks.back().size == offset)
    blanks.back().size += size;
  else
    blanks.push_back({offset, size});
}

size_t LinkView::read(void* into, size_t size, size_t count) {
  const int64_t offset = start + position;
  if (size == 0 || offset >= end) return 0;
  // Trims count to whole items before end. Example: size 4 with 10 bytes left gives 2. With fewer
  // than size bytes left, nothing is read and 0 returns.
  count = std::min<size_t>(count, static_cast<size_t>(end - offset) / size);
  auto* bytes = static_cast<unsigned char*>(into);
  const int64_t got = readAt(file, bytes, count * size, offset);
  if (got <= 0) return 0;
  const int64_t readEnd = offset + got;
  // Patches are applied before blanks and moved pages overwrite the buffer, because they are keyed
  // by where the bytes stand in the file.
  patches.apply(offset, bytes, static_cast<size_t>(got));
  // Blanks do not overlap, so the first one that may reach into the bytes is the last one that
  // begins before them, or the first after.
  auto blankAt = std::lower_bound(blanks.begin(), blanks.end(), offset,
                                  [](const Blank& blank, int64_t at) { return blank.offset < at; });
  // Steps back one so that a blank beginning before offset but reaching into the read is zeroed
  // too.
  if (blankAt != blanks.begin()) --blankAt;
  for (; blankAt != blanks.end() && blankAt->offset < readEnd; ++blankAt) {
    const int64_t from = std::max(blankAt->offset, offset), to = std::min(blankAt->offset + blankAt->size, readEnd);
    if (from < to) std::memset(bytes + (from - offset), 0, static_cast<size_t>(to - from));
  }
  // Moved pages lie back to back in `at` order; this finds the first that ends after offset.
  auto movedAt = std::partition_point(moved.begin(), moved.end(),
                                      [offset](const MovedPage& page) { return page.at + page.size <= offset; });
  int64_t whole = readEnd;
  for (; movedAt != moved.end() && movedAt->at < readEnd; ++movedAt) {
    const int64_t from = std::max(movedAt->at, offset), to = std::min(movedAt->at + movedAt->size, readEnd);
    const int64_t source = movedAt->offset + (from - movedAt->at);
    const auto length = static_cast<size_t>(to - from);
    // A short read stops the result at the moved page's first missing byte, so no unread bytes are
    // counted.
    if (readAt(file, bytes + (from - offset), length, source) != static_cast<int64_t>(length)) {
      whole = from;
      break;
    }
    // Patched at the page's source offset, where its patches are keyed.
    patches.apply(source, bytes + (from - offset), length);
  }
  // A trailing partial item is left uncounted and position does not pass it, so the next call
  // reads it again.
  const size_t items = static_cast<size_t>(whole - offset) / size;
  position += static_cast<int64_t>(items * size);
  return items;
}

int LinkView::seek(int64_t offset, int whence) {
  int64_t base = 0;
  if (whence == SEEK_CUR) base = position;
  if (whence == SEEK_END) base = end - start;
  int64_t to = 0;
  // Overflow or a negative target fails and leaves position unchanged. A target past the end is
  // accepted, and read returns 0 there.
  if (__builtin_add_overflow(base, offset, &to) || to < 0) return -1;
  position = to;
  return 0;
}
