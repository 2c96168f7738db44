// The lead-in of a Vorbis stream, counted as the decoding library counts a link's: the first page
// of audio that carries a position gives the position at which its last packet ends; the packets up
// to it give so many samples (each but the first a quarter of its block and of the block before);
// what the position claims beyond them comes before the stream's first sample, as in a capture of
// a live stream. Zero where the position claims no more.
#pragma once

#include <ogg/ogg.h>
#include <vorbis/codec.h>

#include <algorithm>
#include <cstdint>

class LeadInCount {
 public:
  explicit LeadInCount(const vorbis_info& info) : info_(info) {}

  // The stream's next packet of audio (one the stream's pages lost is left out, as the library leaves it).
  void packet(ogg_packet& packet);
  int64_t leadIn(int64_t firstPosition) const { return std::max<int64_t>(firstPosition - samples_, 0); }

 private:
  const vorbis_info& info_;
  long lastBlock_ = -1;
  int64_t samples_ = 0;
};
