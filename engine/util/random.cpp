#include "engine/util/random.h"

// splitmix64: small, fast, and every seed (0 included) gives a well-mixed sequence.
int Random15::next() {
  state_ += 0x9E3779B97F4A7C15ull;
  uint64_t z = state_;
  z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
  z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
  z ^= z >> 31;
  return static_cast<int>(z >> 49);
}

namespace {
Random15 processGenerator(1);
}

int randomNext() { return processGenerator.next(); }

void randomSeed(uint64_t seed) { processGenerator.seed(seed); }
