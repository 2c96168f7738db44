/*
 * Parses the Vorbis identification and comment header packets from raw bytes, and accepts a packet
 * only when every field it reads lies within the given size. Both parsers first check the type
 * byte and the "vorbis" tag through startsHeader. parseComments then walks its length-prefixed
 * texts with takeText, which moves a shared cursor and its remaining count forward together.
 */
#include "apps/cdxhost/vorbis_headers.h"

#include <cstring>

#include "apps/cdxhost/little_endian.h"

namespace {

constexpr unsigned char kIdentificationType = 1;
constexpr unsigned char kCommentType = 3;
// The identification packet's fixed length: the fields read below reach byte 29, the framing byte.
constexpr size_t kIdentificationSize = 30;

bool startsHeader(const unsigned char* packet, size_t size, unsigned char type) {
  return size >= 7 && packet[0] == type && std::memcmp(packet + 1, "vorbis", 6) == 0;
}

// A length-prefixed text at p (n bytes left); advances past it.
bool takeText(const unsigned char*& p, size_t& n, std::string& text) {
  if (n < 4) return false;
  const uint32_t length = le32(p);
  p += 4;
  n -= 4;
  // The length is compared with what remains, so a length near 2^32 fails here instead of reading
  // past the packet.
  if (length > n) return false;
  text.assign(reinterpret_cast<const char*>(p), length);
  p += length;
  n -= length;
  return true;
}

}  // namespace

bool parseIdentification(const unsigned char* packet, size_t size, VorbisIdentification& out) {
  if (!startsHeader(packet, size, kIdentificationType) || size < kIdentificationSize) return false;
  const uint32_t version = le32(packet + 7);
  const int channels = packet[11];
  const uint32_t rate = le32(packet + 12);
  // Byte 28 holds both block-size exponents, short in the low nibble and long in the high one;
  // e.g. 0xB8 gives blocks of 256 and 2048 samples.
  const int shortExponent = packet[28] & 0x0f, longExponent = packet[28] >> 4;
  if (version != 0 || channels < 1 || rate < 1 || rate > 0x7fffffffu || shortExponent < 6 || longExponent > 13 ||
      shortExponent > longExponent || (packet[29] & 1) == 0)
    return false;
  out.channels = channels;
  out.rate = static_cast<int>(rate);
  out.nominalBitrate = static_cast<int32_t>(le32(packet + 20));
  out.shortBlock = 1 << shortExponent;
  out.longBlock = 1 << longExponent;
  return true;
}

bool parseComments(const unsigned char* packet, size_t size, VorbisComments& out) {
  if (!startsHeader(packet, size, kCommentType)) return false;
  const unsigned char* p = packet + 7;
  size_t n = size - 7;
  VorbisComments read;
  if (!takeText(p, n, read.vendor) || n < 4) return false;
  const uint32_t count = le32(p);
  p += 4;
  n -= 4;
  // Each comment takes at least its four length bytes: a count beyond that is a lie.
  if (count > n / 4) return false;
  read.comments.resize(count);
  for (std::string& comment : read.comments)
    if (!takeText(p, n, comment)) return false;
  // out changes only once every comment has been read, so a failed parse leaves it as it was.
  out = std::move(read);
  return true;
}
