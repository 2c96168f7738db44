// Pages whose granule positions the library is given moved back by a link's lead-in: a later link
// that is a capture of a live stream (its positions start far from 0) is read as a stream whose
// positions start at its first sample, as the library counts a later link of a chain. Each page's
// checksum is set again; sizes and offsets stay as they are.
#pragma once

#include <cstdint>
#include <vector>

#include "vorbisplug/ogg_page_index.h"

struct GranulePatch {
  int64_t offset;              // of the page in the file
  unsigned char granule[8];    // at offset + 6
  unsigned char checksum[4];   // at offset + 22
};

struct GranulePatches {
  std::vector<GranulePatch> patches;  // in file order

  // The page read again whole to set its checksum for the granule position; false when it cannot be read.
  bool add(int file, const IndexedPage& page, int64_t granule);
  // Applies the patches to bytes [offset, offset + size) just read from the file.
  void apply(int64_t offset, unsigned char* bytes, size_t size) const;
};
