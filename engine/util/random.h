#pragma once

#include <cstdint>

// The project's own pseudo-random generator: 15-bit results (0..32767) like the C runtime's
// rand(), but with a known algorithm and an explicit seed, so that runs can be reproduced.
class Random15 {
 public:
  static constexpr int kMax = 32767;

  explicit Random15(uint64_t seed = 1) : state_(seed) {}
  void seed(uint64_t seed) { state_ = seed; }
  int next();

 private:
  uint64_t state_;
};

// The process-wide generator, standing in for rand(). It starts from seed 1 on every run, so the
// sequence is the same each time unless someone seeds it.
int randomNext();
void randomSeed(uint64_t seed);

// The stored table of random values that t_tools::random walks: 1,000 values in 0..32767, fixed
// for good (drawn once and committed; never regenerated, so the game's sequences stay put).
constexpr int kRandomTableSize = 1000;
extern const int32_t randomTable[kRandomTableSize];
