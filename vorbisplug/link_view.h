// One link of an Ogg file as the decoder lets libvorbisfile read it: the link's bytes alone, from
// its first page to where the next link begins, shown from offset 0, so that the library takes the
// link as a file of its own (a link's set-up then lasts only while it plays) without the decoder
// knowing how the library searches a file:
// - only the pages of the Vorbis stream played; every other page (other tracks, other codecs
//   beside it, stray start pages) reads as zeros, whole, where it stands, so that offsets and
//   seeking stay as they are. Where such pages (or bytes that are no page) lie in the link's
//   start (its header pages and its pages of audio up to the first that carries a position), the
//   start's own pages are read side by side from the link's first byte, zeros after them, as a
//   file of that stream alone begins: the library takes no long run of zeros between two header
//   pages, and drops the audio of a stream whose only page of audio comes after zeros;
// - the positions of a link after the first that is a capture of a live stream moved back by its
//   lead-in (granule_patches.h).
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "vorbisplug/granule_patches.h"
#include "vorbisplug/ogg_page_index.h"

struct LinkView {
  struct Blank {
    int64_t offset, size;
  };
  struct MovedPage {
    int64_t at;      // where it reads, in the file's offsets
    int64_t offset;  // where it stands in the file
    int64_t size;
  };

  int file = -1;
  int64_t start = 0, end = 0;    // the bytes of the file shown
  std::vector<Blank> blanks;      // read as zeros; in file order, apart
  std::vector<MovedPage> moved;   // start pages read side by side, over blanks; in order
  GranulePatches patches;
  int64_t position = 0;           // where the library's reading stands, from start

  // The link of pages [first, next) playing the stream of that serial, whose start ends with page
  // startEnd, up to byte end of the file.
  void plan(int file, const std::vector<IndexedPage>& pages, size_t first, size_t startEnd, size_t next,
            uint32_t serial, int64_t end);

  // The library's read, seek and tell, on the view's offsets.
  size_t read(void* into, size_t size, size_t count);
  int seek(int64_t offset, int whence);
  int64_t tell() const { return position; }

 private:
  void blank(int64_t offset, int64_t size);
};
