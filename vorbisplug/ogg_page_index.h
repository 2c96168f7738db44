// Where every page of an Ogg file lies, found once when the decoder opens the file, so that it can
// give the library each link of the file as the library can read it (link_view.h).
#pragma once

#include <cstdint>
#include <cstdio>
#include <vector>

#include <ogg/ogg.h>

struct IndexedPage {
  int64_t offset;
  uint32_t size;  // header and body
  uint32_t serial;
  uint32_t sequence;
  int64_t granule;
  uint8_t packetsEnded;  // packets that end on it
  bool begins, ends;
  bool lastPacketEnds;   // its last packet does not go on onto the next page

  int64_t end() const { return offset + size; }
};

// Every page whose checksum holds, in file order, read from the stream's current position to its
// end. libogg finds them, as the decoder will. False when reading failed.
bool indexPages(FILE* stream, std::vector<IndexedPage>& pages);

// The page's bytes, as they stand in the file (read beside the stream's own position).
bool readPage(int file, const IndexedPage& page, std::vector<unsigned char>& bytes);

// Reads size bytes at offset, beside the file's own position; the bytes read (fewer at the end of
// the file), or -1.
int64_t readAt(int file, void* into, size_t size, int64_t offset);

// A whole page's bytes as libogg takes them; the page points into the bytes.
ogg_page asOggPage(std::vector<unsigned char>& bytes);
