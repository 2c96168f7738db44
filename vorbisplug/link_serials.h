// Chained links that share a serial number (`cat a.ogg a.ogg`, or files from encoders that always
// write serial 0): libvorbisfile tells links apart only by their serials, so it would decode the
// second link with the first one's set-up. Every page of a later link whose serial an earlier link
// already used is given a serial of its own, with its checksum set again. Page sizes and offsets
// stay as they are, so seeking is unchanged.
#pragma once

#include <cstdint>
#include <cstdio>
#include <vector>

#include "vorbisplug/ogg_page_index.h"

struct SerialPatch {
  int64_t offset;          // of the page in the file
  unsigned char serial[4];  // at offset + 14
  unsigned char checksum[4];  // at offset + 22
};

struct LinkSerials {
  std::vector<SerialPatch> patches;  // in file order

  // Finds the pages to give another serial and reads them to set their checksums; the index then
  // holds the serials the library will see. False (and no patches) when reading failed.
  bool plan(FILE* stream, std::vector<IndexedPage>& pages);
  // Applies the patches to bytes [offset, offset + size) just read from the file.
  void patch(int64_t offset, unsigned char* bytes, size_t size) const;
};
