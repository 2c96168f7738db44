// The decoder's view of a file whose chained links share a serial number (`cat a.ogg a.ogg`, or
// files from encoders that always write serial 0). libvorbisfile tells links apart only by their
// serials, so it would decode the second link with the first one's set-up. The file is read
// through this layer instead: every page of a later link whose serial an earlier link already
// used carries a serial of its own, with its checksum set again. Page sizes and offsets stay as
// they are, so seeking is unchanged.
#pragma once

#include <cstdint>
#include <cstdio>
#include <vector>

struct SerialPatch {
  int64_t offset;          // of the page in the file
  unsigned char serial[4];  // at offset + 14
  unsigned char checksum[4];  // at offset + 22
};

struct LinkSerials {
  std::vector<SerialPatch> patches;  // in file order

  // Reads the whole file once from its start and leaves it at its start. False when reading failed.
  bool scan(FILE* stream);
  // Applies the patches to bytes [offset, offset + size) just read from the file.
  void patch(int64_t offset, unsigned char* bytes, size_t size) const;

 private:
  bool scanFromStart(FILE* stream);
};
