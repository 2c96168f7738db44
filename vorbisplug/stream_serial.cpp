#include "vorbisplug/stream_serial.h"

int streamSerialFor(int64_t seconds) {
  // One step of a 15-bit linear congruential generator seeded with the seconds.
  uint32_t state = static_cast<uint32_t>(seconds);
  state = state * 214013u + 2531011u;
  return static_cast<int>((state >> 16) & 0x7fff);
}
