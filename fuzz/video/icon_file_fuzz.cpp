// The icon reader on arbitrary bytes: it must refuse or decode, never read outside the data.
#include <cstddef>
#include <cstdint>

#include "sys/video/icon_file.h"
#include "sys/video/text_1252.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  video::IconPicture picture;
  if (video::readIcon(data, size, picture) && picture.rgba.size() != 32u * 32 * 4) __builtin_trap();
  std::string_view text(reinterpret_cast<const char*>(data), size);
  std::string cp = video::windows1252FromUtf8(text);
  if (cp.size() > size) __builtin_trap();
  video::utf8FromWindows1252(cp);
  return 0;
}
