// What the start page of a stream of another codec says of it: the codec's name, and how its
// positions count time where that is known (Opus counts samples at 48 kHz after a pre-skip; FLAC
// and Speex count their own samples at the rate they declare).
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

struct OtherCodecStart {
  std::string name;     // empty when the codec is not known
  int64_t preSkip = 0;  // positions before the first sample
  int64_t rate = 0;     // positions a second; 0 where they do not tell time

  // The length its last position gives it, in seconds; -1 where that cannot be told.
  double seconds(int64_t lastPosition) const;
};

// From the stream's first packet.
OtherCodecStart otherCodecStart(const unsigned char* packet, size_t size);
