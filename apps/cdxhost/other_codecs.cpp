#include "apps/cdxhost/other_codecs.h"

#include <algorithm>
#include <cstring>

#include "apps/cdxhost/little_endian.h"

namespace {

bool startsWith(const unsigned char* packet, size_t size, const char* signature, size_t length) {
  return size >= length && std::memcmp(packet, signature, length) == 0;
}

}  // namespace

double OtherCodecStart::seconds(int64_t lastPosition) const {
  if (rate <= 0) return -1;
  return static_cast<double>(std::max<int64_t>(lastPosition - preSkip, 0)) / static_cast<double>(rate);
}

OtherCodecStart otherCodecStart(const unsigned char* packet, size_t size) {
  OtherCodecStart start;
  if (startsWith(packet, size, "OpusHead", 8)) {
    start.name = "Opus";
    if (size >= 12) {
      start.preSkip = le16(packet + 10);
      start.rate = 48000;
    }
  } else if (startsWith(packet, size, "\x7f" "FLAC", 5)) {
    // The mapping header (9 bytes), the native signature, then the STREAMINFO block: its rate is the
    // 20 bits after its two block sizes and two frame sizes.
    start.name = "FLAC";
    if (size >= 30 && startsWith(packet + 9, size - 9, "fLaC", 4))
      start.rate = int64_t{packet[27]} << 12 | int64_t{packet[28]} << 4 | packet[29] >> 4;
  } else if (startsWith(packet, size, "Speex   ", 8)) {
    start.name = "Speex";
    if (size >= 40) start.rate = le32(packet + 36);
  } else if (startsWith(packet, size, "\x80theora", 7)) {
    start.name = "Theora";
  }
  return start;
}
