// A link that is plain - every page of it belongs to its stream and stands whole, once and in order,
// its audio beginning on a page of its own and every page of audio carrying a position - decoded with
// libvorbis directly on the kept set-up (vorbis_set_up.h), as libvorbisfile decodes such a link from
// its start, sample for sample: a chain of many short links of one encoder's files is not set up
// anew for each link. Anything less plain is left to libvorbisfile.
#pragma once

#include <ogg/ogg.h>
#include <vorbis/codec.h>

#include <cstddef>
#include <cstdint>
#include <vector>

#include "vorbisplug/ogg_page_index.h"
#include "vorbisplug/vorbis_set_up.h"

class PlainLinkDecoder {
 public:
  PlainLinkDecoder();
  ~PlainLinkDecoder();
  PlainLinkDecoder(const PlainLinkDecoder&) = delete;
  PlainLinkDecoder& operator=(const PlainLinkDecoder&) = delete;

  // Starts at the link's first page of audio; its pages run to page next. Positions count from 0 at
  // the link's first sample, its lead-in left out. False when libvorbis cannot decode with the set-up.
  bool start(int file, const std::vector<IndexedPage>& pages, size_t firstAudio, size_t next, VorbisSetUp& setUp,
             int64_t leadIn);
  // As libvorbisfile reads 16-bit signed little-endian samples: bytes written, 0 at the link's end,
  // or a negative error.
  long read(char* out, int capacity);
  int64_t tell() const { return position_; }
  const vorbis_info* info() const { return info_; }
  void stop() { info_ = nullptr; }

 private:
  bool nextPage();

  ogg_stream_state stream_;
  const std::vector<IndexedPage>* pages_ = nullptr;
  const vorbis_info* info_ = nullptr;  // while a link plays
  vorbis_dsp_state* dsp_ = nullptr;
  vorbis_block* block_ = nullptr;
  int file_ = -1;
  size_t page_ = 0, next_ = 0;
  int64_t leadIn_ = 0;
  int64_t position_ = 0;
  std::vector<unsigned char> bytes_;
};
