/*
 * Checks and escapes text one UTF-8 sequence at a time: sequenceAt decodes the sequence at a
 * position and gives its length, or 0 when it is not well formed. isValidUtf8 fails on the first
 * 0, and escapedForDisplay copies printable sequences whole and escapes every byte of the rest.
 */
#include "apps/cdxhost/printable_text.h"

#include <cstdint>

namespace {

// Length of the well-formed UTF-8 sequence at text[at] and its code point; 0 when there is none.
size_t sequenceAt(std::string_view text, size_t at, uint32_t& codePoint) {
  const auto byte = [&](size_t i) { return static_cast<unsigned char>(text[i]); };
  const unsigned char lead = byte(at);
  if (lead < 0x80) {
    codePoint = lead;
    return 1;
  }
  size_t length;
  uint32_t minimum;
  if ((lead & 0xe0) == 0xc0) {
    length = 2, minimum = 0x80, codePoint = lead & 0x1f;
  } else if ((lead & 0xf0) == 0xe0) {
    length = 3, minimum = 0x800, codePoint = lead & 0x0f;
  } else if ((lead & 0xf8) == 0xf0) {
    length = 4, minimum = 0x10000, codePoint = lead & 0x07;
  } else {
    return 0;
  }
  // A sequence cut off by the end of the text counts as malformed rather than reading past it.
  if (text.size() - at < length) return 0;
  for (size_t i = 1; i < length; ++i) {
    if ((byte(at + i) & 0xc0) != 0x80) return 0;
    codePoint = codePoint << 6 | (byte(at + i) & 0x3f);
  }
  // Rejects overlong forms: C0 80 decodes to 0, below its minimum of 0x80.
  if (codePoint < minimum || codePoint > 0x10ffff || (codePoint >= 0xd800 && codePoint <= 0xdfff)) return 0;
  return length;
}

// C0 controls, DEL and C1 controls.
bool isControl(uint32_t codePoint) { return codePoint < 0x20 || (codePoint >= 0x7f && codePoint <= 0x9f); }

}  // namespace

bool isValidUtf8(std::string_view text) {
  uint32_t codePoint;
  for (size_t at = 0; at < text.size();) {
    const size_t length = sequenceAt(text, at, codePoint);
    if (length == 0) return false;
    at += length;
  }
  return true;
}

std::string escapedForDisplay(std::string_view text) {
  static constexpr char kHex[] = "0123456789abcdef";
  std::string shown;
  uint32_t codePoint;
  for (size_t at = 0; at < text.size();) {
    const size_t length = sequenceAt(text, at, codePoint);
    if (length > 0 && !isControl(codePoint) && codePoint != '\\') {
      shown.append(text.substr(at, length));
      at += length;
      continue;
    }
    // A malformed lead escapes one byte, so the next byte is tried as a fresh start; a valid
    // control such as U+0085 (C2 85) shows as \xc2\x85.
    const size_t escaped = length > 0 ? length : 1;
    for (size_t i = 0; i < escaped; ++i, ++at) {
      const auto byte = static_cast<unsigned char>(text[at]);
      if (byte == '\\') shown += "\\\\";
      else if (byte == '\n') shown += "\\n";
      else if (byte == '\t') shown += "\\t";
      else if (byte == '\r') shown += "\\r";
      else shown += std::string("\\x") + kHex[byte >> 4] + kHex[byte & 0xf];
    }
  }
  return shown;
}
