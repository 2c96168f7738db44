// Where every page of an Ogg file lies, found once before the library opens the file, so that the
// decoder can give the library a view of the file it can read (decoder_view.h).
#pragma once

#include <cstdint>
#include <cstdio>
#include <vector>

#include <ogg/ogg.h>

struct IndexedPage {
  int64_t offset;
  uint32_t size;    // header and body
  uint32_t serial;  // as the library will see it (link_serials.h may give it another)
  uint32_t sequence;
  int64_t granule;
  bool begins, ends;

  int64_t end() const { return offset + size; }
};

// Every page whose checksum holds, in file order, read from the stream's current position to its
// end. libogg finds them, as the decoder will. False when reading failed.
bool indexPages(FILE* stream, std::vector<IndexedPage>& pages);

// The page's bytes, as they stand in the file.
bool readPage(FILE* stream, const IndexedPage& page, std::vector<unsigned char>& bytes);

// A whole page's bytes as libogg takes them; the page points into the bytes.
ogg_page asOggPage(std::vector<unsigned char>& bytes);
