/*
 * Formats numbers for printing: fixed decimals through to_chars, independent of the locale, and
 * counts paired with a noun.
 */
#include "apps/cdxhost/number_text.h"

#include <charconv>

std::string fixedText(double value, int decimals) {
  // The largest double has 309 digits before the point.
  char text[512];
  const auto result = std::to_chars(text, text + sizeof text, value, std::chars_format::fixed, decimals);
  return std::string(text, result.ptr);
}

std::string countText(int64_t count, const char* singular, const char* plural) {
  // Only 1 takes the singular: 0 gives "0 pages".
  return std::to_string(count) + " " + (count == 1 ? singular : plural);
}
