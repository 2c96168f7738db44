/*
 * Decodes the first 32×32 entry of an icon file that is an uncompressed 32-bit bitmap into
 * top-down RGBA. readIconFile loads the whole file, up to 1 MiB, and passes it to readIcon.
 * readIcon checks the header and each entry's bounds before decodeBitmap reads any pixel. Other
 * entries are skipped, and the result is false when none fits. out is written only once a bitmap
 * has passed every check.
 */
#include "sys/video/icon_file.h"

#include <cstdio>

namespace video {
namespace {

constexpr int side = 32;
constexpr size_t headerSize = 6;
constexpr size_t entrySize = 16;
constexpr size_t bitmapHeaderSize = 40;
constexpr size_t colourBytes = side * side * 4;
constexpr size_t maskRowBytes = 4;  // 32 one-bit pixels, already a multiple of 4 bytes

// Little-endian reads.
uint32_t u16(const uint8_t* p) { return p[0] | (p[1] << 8); }
uint32_t u32(const uint8_t* p) { return u16(p) | (u16(p + 2) << 16); }

bool decodeBitmap(const uint8_t* p, size_t size, IconPicture& out) {
  if (size < bitmapHeaderSize + colourBytes) return false;
  uint32_t headerLen = u32(p);
  int32_t width = static_cast<int32_t>(u32(p + 4));
  // 64 rows means the colour rows are followed by the one-bit mask.
  int32_t height = static_cast<int32_t>(u32(p + 8));  // colour rows plus mask rows
  uint32_t bits = u16(p + 14);
  uint32_t compression = u32(p + 16);
  // Ensures the header and the 4096 colour bytes both lie within the entry.
  if (headerLen < bitmapHeaderSize || headerLen > size - colourBytes) return false;
  if (width != side || (height != side && height != 2 * side) || bits != 32 || compression != 0)
    return false;
  const uint8_t* pixels = p + headerLen;
  const uint8_t* mask = nullptr;
  // The mask is used only if its 32 rows of 4 bytes fit after the colour data.
  if (size - headerLen - colourBytes >= side * maskRowBytes) mask = pixels + colourBytes;

  bool anyAlpha = false;
  // When every alpha byte is zero, transparency comes from the mask instead.
  for (size_t i = 0; i < side * side; i++) anyAlpha |= pixels[i * 4 + 3] != 0;

  out.width = side;
  out.height = side;
  out.rgba.assign(colourBytes, 0);
  for (int y = 0; y < side; y++) {
    int srcRow = side - 1 - y;  // bottom-up
    for (int x = 0; x < side; x++) {
      const uint8_t* s = pixels + (srcRow * side + x) * 4;
      uint8_t* d = out.rgba.data() + (y * side + x) * 4;
      // Stored as BGRA, written out as RGBA.
      d[0] = s[2];
      d[1] = s[1];
      d[2] = s[0];
      if (anyAlpha) {
        d[3] = s[3];
      } else {
        // Old-style icons keep transparency in the one-bit mask only.
        bool transparent = mask && (mask[srcRow * maskRowBytes + x / 8] >> (7 - x % 8)) & 1;
        d[3] = transparent ? 0 : 255;
      }
    }
  }
  return true;
}

}  // namespace

bool readIcon(const uint8_t* data, size_t size, IconPicture& out) {
  if (data == nullptr || size < headerSize) return false;
  // Reserved word 0 and type 1.
  if (u16(data) != 0 || u16(data + 2) != 1) return false;
  size_t count = u16(data + 4);
  // Keeps every directory entry within the data. With 54 bytes, (54−6)/16 allows 3 entries.
  if (count > (size - headerSize) / entrySize) return false;
  for (size_t i = 0; i < count; i++) {
    const uint8_t* e = data + headerSize + i * entrySize;
    if (e[0] != side || e[1] != side) continue;
    uint32_t bytes = u32(e + 8);
    uint32_t offset = u32(e + 12);
    // Written as a subtraction so offset + bytes cannot overflow.
    if (offset > size || bytes > size - offset) continue;
    if (decodeBitmap(data + offset, bytes, out)) return true;
  }
  return false;
}

bool readIconFile(const std::string& path, IconPicture& out) {
  FILE* f = std::fopen(path.c_str(), "rb");
  if (!f) return false;
  // Icons are small; a file far larger than any sensible icon is not read at all.
  constexpr long limit = 1 << 20;
  std::vector<uint8_t> data;
  if (std::fseek(f, 0, SEEK_END) == 0) {
    long n = std::ftell(f);
    // An empty file, one over 1 MiB, or an ftell failure of −1 leaves data empty.
    if (n > 0 && n <= limit && std::fseek(f, 0, SEEK_SET) == 0) {
      data.resize(static_cast<size_t>(n));
      // A short read clears data, so a partial file is never parsed.
      if (std::fread(data.data(), 1, data.size(), f) != data.size()) data.clear();
    }
  }
  std::fclose(f);
  return !data.empty() && readIcon(data.data(), data.size(), out);
}

}  // namespace video
