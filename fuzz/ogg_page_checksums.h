// Sets the checksums of the Ogg pages in a mutated fuzz input again. The Ogg layer drops every page
// whose checksum fails, so almost every change a plain mutation makes would be thrown away before
// the decoder below it saw it.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <cstring>

namespace fuzzogg {

inline uint32_t oggCrc(const uint8_t* data, size_t size) {
  static const auto table = [] {
    std::array<uint32_t, 256> t{};
    for (uint32_t i = 0; i < 256; i++) {
      uint32_t r = i << 24;
      for (int bit = 0; bit < 8; bit++) r = (r & 0x80000000u) ? (r << 1) ^ 0x04c11db7u : r << 1;
      t[i] = r;
    }
    return t;
  }();
  uint32_t crc = 0;
  for (size_t i = 0; i < size; i++) crc = (crc << 8) ^ table[((crc >> 24) ^ data[i]) & 0xff];
  return crc;
}

// Sets the checksum of every whole page found in the bytes.
inline void setPageChecksums(uint8_t* data, size_t size) {
  size_t pos = 0;
  while (pos + 27 <= size) {
    if (std::memcmp(data + pos, "OggS", 4) != 0) {
      pos++;
      continue;
    }
    const size_t segments = data[pos + 26];
    size_t length = 27 + segments;
    if (pos + length > size) break;
    for (size_t i = 0; i < segments; i++) length += data[pos + 27 + i];
    if (pos + length > size) {
      pos++;
      continue;
    }
    std::memset(data + pos + 22, 0, 4);
    const uint32_t crc = oggCrc(data + pos, length);
    for (int i = 0; i < 4; i++) data[pos + 22 + i] = static_cast<uint8_t>(crc >> (8 * i));
    pos += length;
  }
}

}  // namespace fuzzogg
