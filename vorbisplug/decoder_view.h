// The file as the decoder lets libvorbisfile read it, so that the library takes every link as it
// stands without the decoder knowing how the library searches a file:
// - the serial numbers of chained links made distinct (link_serials.h);
// - in each link only the pages of the Vorbis stream played (decoded_links.h); every other page
//   (other tracks, other codecs beside it, stray start pages) reads as zeros, whole, where it
//   stands, so that offsets and seeking stay as they are. Where such pages (or bytes that are no
//   page) lie in a link's start (its header pages and its pages of audio up to the first that
//   carries a position), the start's own pages are read side by side from the link's first byte,
//   zeros after them, as a file of that stream alone begins: the library takes no long run of
//   zeros between two header pages, and drops the audio of a stream whose only page of audio
//   comes after zeros;
// - a later link with no page of audio that carries a position (nothing to play) hidden whole, as
//   the library, looking for that position, would run into the next link and refuse the file;
// - the file ending before the first later link whose header packets libvorbis refuses, since the
//   library would refuse the whole file (and leak what it gathered); the first link's headers the
//   library refuses cleanly by itself. A file of more than kMostLinks links ends before the link
//   past them.
// Pages before the first link are left as they stand.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <vector>

#include "vorbisplug/link_serials.h"

struct DecoderView {
  // The library opens one link after another, each costing a search through the file and a set-up:
  // a file of a million tiny links would take minutes.
  static constexpr size_t kMostLinks = 4096;

  struct Blank {
    int64_t offset, size;
  };
  struct MovedPage {
    int64_t at;      // in the view
    int64_t offset;  // in the file
    int64_t size;
  };

  LinkSerials serials;
  int64_t end = -1;             // where the library's file ends: a refused link's first page; -1 for the file's end
  std::vector<Blank> blanks;    // read as zeros; in file order, apart
  std::vector<MovedPage> moved;  // header pages read side by side, over blanks; in order

  // Reads the whole file once from its start and leaves it at its start. A file that cannot be
  // read through, or cannot go back to its start (a pipe), is left as it stands.
  void prepare(FILE* stream);

  size_t read(FILE* stream, void* into, size_t size, size_t count) const;
  int seek(FILE* stream, int64_t offset, int whence) const;

 private:
  bool plan(FILE* stream, const std::vector<IndexedPage>& pages);
  // The link of pages [first, next) playing the stream of that serial, whose start ends with page
  // startEnd.
  void show(const std::vector<IndexedPage>& pages, size_t first, size_t startEnd, size_t next, uint32_t serial);
  void blank(int64_t offset, int64_t size);
  void clear();
};
