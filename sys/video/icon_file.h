#pragma once
// The window icon: the 32 x 32 32-bit picture of an .ico file.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace video {

struct IconPicture {
  int width = 0;
  int height = 0;
  std::vector<uint8_t> rgba;  // top row first, 4 bytes per pixel
};

// Picks the 32 x 32 entry with 32 bits per pixel. Every offset and size is checked against the
// data; anything missing or damaged gives false and the window simply has no icon.
bool readIcon(const uint8_t* data, size_t size, IconPicture& out);
bool readIconFile(const std::string& path, IconPicture& out);

}  // namespace video
