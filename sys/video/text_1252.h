#pragma once
// The game's texts are Windows-1252 bytes; SDL speaks UTF-8.
#include <string>
#include <string_view>

namespace video {

// Characters with no Windows-1252 byte, malformed sequences and control characters are dropped.
std::string windows1252FromUtf8(std::string_view utf8);

std::string utf8FromWindows1252(std::string_view text);

}  // namespace video
