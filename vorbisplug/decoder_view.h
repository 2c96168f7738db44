// The file as the decoder lets libvorbisfile read it: the serial numbers of chained links made
// distinct (link_serials.h); the file ending before a later link whose headers the library would
// refuse, so that it opens what comes before that link, and pages inside a link that would make
// it look for the next link in the wrong place hidden (seekable_open.h).
#pragma once

#include <cstdint>
#include <cstdio>
#include <vector>

#include "vorbisplug/link_serials.h"
#include "vorbisplug/seekable_open.h"

struct DecoderView {
  LinkSerials serials;
  int64_t end = -1;  // where the library's file ends: a refused link's first page; -1 for the file's end
  std::vector<HiddenPage> hiddenPages;  // read as zeros

  // Reads the whole file once from its start and leaves it at its start. A file that cannot be
  // read through, or cannot go back to its start (a pipe), is left as it stands.
  void prepare(FILE* stream);

  size_t read(FILE* stream, void* into, size_t size, size_t count) const;
  int seek(FILE* stream, int64_t offset, int whence) const;
};
