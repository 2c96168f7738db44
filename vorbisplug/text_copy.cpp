/*
 * Copies text for the host with truncation, or gives its length, capped at INT_MAX.
 */
#include "vorbisplug/text_copy.h"

#include <climits>
#include <cstring>

int copyTruncated(char* out, int capacity, const char* text) {
  const size_t length = std::strlen(text);
  if (out == nullptr) return length > INT_MAX ? INT_MAX : static_cast<int>(length);
  if (capacity <= 0) return 0;
  // Example: capacity 4 and "hello" copy "hel".
  const size_t count = length < static_cast<size_t>(capacity - 1) ? length : capacity - 1;
  std::memcpy(out, text, count);
  out[count] = '\0';
  return static_cast<int>(count);
}
