/*
 * Converts between Windows-1252 bytes and UTF-8 by way of code points. nextCodePoint decodes
 * UTF-8, byteFor maps a code point back to a byte or to -1, and appendUtf8 encodes one. high1252
 * serves both directions for the bytes 0x80..0x9F.
 */
#include "sys/video/text_1252.h"

#include <cstdint>

namespace video {
namespace {

// Unicode code points of the bytes 0x80..0x9F; 0 marks the five unassigned bytes.
const char32_t high1252[32] = {
    0x20AC, 0,      0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,
    0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0,      0x017D, 0,
    0,      0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
    0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0,      0x017E, 0x0178,
};

int byteFor(char32_t c) {
  // Printable ASCII and the range 0xA0..0xFF map to themselves; only other code points need the
  // table search.
  if ((c >= 0x20 && c < 0x7F) || (c >= 0xA0 && c <= 0xFF)) return static_cast<int>(c);
  for (int i = 0; i < 32; i++)
    if (high1252[i] != 0 && high1252[i] == c) return 0x80 + i;
  return -1;
}

// Decodes one code point at s[i], advancing i; returns U+FFFD for anything malformed.
char32_t nextCodePoint(std::string_view s, size_t& i) {
  unsigned char b = static_cast<unsigned char>(s[i++]);
  if (b < 0x80) return b;
  int extra;
  char32_t c;
  if ((b & 0xE0) == 0xC0) { extra = 1; c = b & 0x1F; }
  else if ((b & 0xF0) == 0xE0) { extra = 2; c = b & 0x0F; }
  else if ((b & 0xF8) == 0xF0) { extra = 3; c = b & 0x07; }
  else return 0xFFFD;
  for (int k = 0; k < extra; k++) {
    if (i >= s.size() || (static_cast<unsigned char>(s[i]) & 0xC0) != 0x80) return 0xFFFD;
    c = (c << 6) | (static_cast<unsigned char>(s[i++]) & 0x3F);
  }
  static const char32_t smallest[4] = {0, 0x80, 0x800, 0x10000};
  // Overlong forms give U+FFFD: a two-byte sequence that decodes below 0x80 is refused. So do
  // surrogates and values past U+10FFFF.
  if (c < smallest[extra] || c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF)) return 0xFFFD;
  return c;
}

// Three bytes are enough, because the callers here pass only code points up to U+FFFD.
void appendUtf8(std::string& out, char32_t c) {
  if (c < 0x80) {
    out += static_cast<char>(c);
  } else if (c < 0x800) {
    out += static_cast<char>(0xC0 | (c >> 6));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else {
    out += static_cast<char>(0xE0 | (c >> 12));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  }
}

}  // namespace

std::string windows1252FromUtf8(std::string_view utf8) {
  std::string out;
  size_t i = 0;
  while (i < utf8.size()) {
    // Malformed input decodes to U+FFFD, which has no byte, so it is dropped just like unmappable
    // characters.
    int b = byteFor(nextCodePoint(utf8, i));
    if (b >= 0) out += static_cast<char>(b);
  }
  return out;
}

std::string utf8FromWindows1252(std::string_view text) {
  std::string out;
  for (char ch : text) {
    auto b = static_cast<unsigned char>(ch);
    if (b >= 0x80 && b < 0xA0) {
      char32_t c = high1252[b - 0x80];
      // The five unassigned bytes become U+FFFD.
      appendUtf8(out, c != 0 ? c : U'\uFFFD');
    } else {
      appendUtf8(out, b);
    }
  }
  return out;
}

}  // namespace video
