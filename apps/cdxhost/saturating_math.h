// Sums of positions taken from files: a damaged or hostile file may hold any 64-bit value, and a
// sum of them must not overflow.
#pragma once

#include <cstdint>
#include <limits>

inline int64_t addSaturated(int64_t a, int64_t b) {
  int64_t sum;
  if (!__builtin_add_overflow(a, b, &sum)) return sum;
  return b > 0 ? std::numeric_limits<int64_t>::max() : std::numeric_limits<int64_t>::min();
}
