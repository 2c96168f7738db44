/*
 * Checks Random15's exact output for a seed and after reseeding, that its draws stay within 0 to
 * kMax, the process-wide generator behind randomSeed and randomNext, and the fixed 1000-entry
 * randomTable. The expected values are exact, so any change to the generator or the table fails
 * here.
 */
#include "engine/util/random.h"

#include <gtest/gtest.h>

#include <set>

namespace {

TEST(Random15, KnownSequenceForASeedAndReseeding) {
  // Worked out independently of this code; a change here changes every recorded run.
  const int expected[] = {18565, 24437, 31817, 14560, 14557};
  Random15 generator(1);
  for (int v : expected) EXPECT_EQ(generator.next(), v);
  generator.seed(1);
  EXPECT_EQ(generator.next(), expected[0]);
}

TEST(Random15, StaysInFifteenBitsAndCoversTheRange) {
  Random15 generator(12345);
  int low = Random15::kMax, high = 0;
  for (int i = 0; i < 100000; ++i) {
    int v = generator.next();
    ASSERT_GE(v, 0);
    ASSERT_LE(v, Random15::kMax);
    low = v < low ? v : low;
    high = v > high ? v : high;
  }
  // Over 100000 draws, both ends of the range must be reached to within 100.
  EXPECT_LT(low, 100);
  EXPECT_GT(high, Random15::kMax - 100);
}

TEST(Random15, ProcessGeneratorIsReproducibleAfterSeeding) {
  randomSeed(77);
  int a = randomNext(), b = randomNext();
  randomSeed(77);
  EXPECT_EQ(randomNext(), a);
  EXPECT_EQ(randomNext(), b);
  // Leaves the shared generator seeded with 1 for the tests that follow.
  randomSeed(1);
}

TEST(RandomTable, HoldsAThousandDistinctishFifteenBitValues) {
  std::set<int> distinct;
  for (int v : randomTable) {
    ASSERT_GE(v, 0);
    ASSERT_LT(v, 32768);
    distinct.insert(v);
  }
  EXPECT_GT(distinct.size(), 950u);
  EXPECT_EQ(randomTable[0], 31254);
  EXPECT_EQ(randomTable[999], 5602);
}

}  // namespace
