/*
 * Tests the engine's shared tools object. Its easing and countdown helpers read the frame time
 * through setFrameClock. It also has arithmetic and angle helpers, blinking, a cyclic walk over
 * randomTable, bounded string and path copies, and growth and removal for memAlloc lists. The
 * fixture points the clock at its own dt and total so each case can set them directly, and it
 * unhooks them in TearDown before the engine fixture shuts down.
 */
#include "engine/util/tools.h"

#include <cmath>
#include <cstring>
#include <string>

#include "engine/util/random.h"
#include "engine_test.h"

namespace {

class Tools : public EngineTest {
 protected:
  void SetUp() override {
    EngineTest::SetUp();
    // Must follow the base SetUp so that the engine is up before the clock is attached.
    tools.setFrameClock(&dt, &total);
  }
  void TearDown() override {
    tools.setFrameClock(nullptr, nullptr);
    EngineTest::TearDown();
  }
  float dt = 0.04f;
  float total = 0.0f;
};

TEST_F(Tools, ApproachSnapsOnTheSideOfTheMovement) {
  struct Case {
    float value, target, rate, epsilon, dt, expected;
  } cases[] = {
      {5, 5, 1, 0.1f, 1000, 5},           // already there: dt not looked at
      {0, 10, 1, 0.1f, 0.5f, 5},          // half way
      {0, 10, 10, 0.1f, 0.1f, 10},        // rate x dt = 1 lands on the target
      {0, 10, 1, 0.1f, 0.995f, 10},       // 9.95 is inside the tolerance
      {10, 0, 1, 0.1f, 0.5f, 5},          // moving down
      {10, 0, 1, 0.1f, 0.995f, 0},
  };
  // Each case sets dt first. The step is (target − value) × rate × dt, so 0 to 10 with rate 1 and
  // dt 0.5 gives 5, and a result within epsilon of the target snaps onto it.
  for (const Case& c : cases) {
    dt = c.dt;
    EXPECT_FLOAT_EQ(tools.approach(c.value, c.target, c.rate, c.epsilon), c.expected)
        << c.value << "->" << c.target << " dt " << c.dt;
  }
}

TEST_F(Tools, ApproachClampedLimitsTheStepAndZeroNeverMoves) {
  // With dt and rate both 1 the eased step would cover the whole distance. The results therefore
  // show the last argument capping the step: 0 moves to 3, 100 to 97, and a cap of 0 never moves.
  dt = 1.0f;
  EXPECT_FLOAT_EQ(tools.approachClamped(0, 100, 1, 0), 0);
  EXPECT_FLOAT_EQ(tools.approachClamped(0, 100, 1, 3), 3);
  EXPECT_FLOAT_EQ(tools.approachClamped(100, 0, 1, 3), 97);
  EXPECT_FLOAT_EQ(tools.approachClamped(0, 2.995f, 1, 3), 2.995f);  // within 0.01: snaps
}

TEST_F(Tools, LinearApproachClampsAndCountdownsDifferAtZero) {
  // A fixed step per call that stops at the target: 0.9 plus 0.4 clamps to 1, and 0.2 minus 0.4
  // clamps to 0.
  EXPECT_FLOAT_EQ(tools.approachLinear(0, 1, 0.4f), 0.4f);
  EXPECT_FLOAT_EQ(tools.approachLinear(0.9f, 1, 0.4f), 1);
  EXPECT_FLOAT_EQ(tools.approachLinear(1, 0, 0.4f), 0.6f);
  EXPECT_FLOAT_EQ(tools.approachLinear(0.2f, 0, 0.4f), 0);

  // countDown reports false when it reaches exactly 0 and true only when called with the counter
  // already at 0, which it keeps at 0. countDownDt reports true on the step that lands on 0: 0.5
  // minus two steps of 0.25.
  float counter = 1.0f;
  EXPECT_FALSE(tools.countDown(&counter, 1.0f));  // exactly 0
  EXPECT_EQ(counter, 0.0f);
  EXPECT_TRUE(tools.countDown(&counter, 0.5f));
  EXPECT_EQ(counter, 0.0f);
  dt = 0.25f;
  counter = 0.5f;
  EXPECT_FALSE(tools.countDownDt(&counter));
  EXPECT_TRUE(tools.countDownDt(&counter));  // lands exactly on 0
  EXPECT_EQ(counter, 0.0f);
}

TEST_F(Tools, ArithmeticHelpers) {
  EXPECT_FLOAT_EQ(tools.clamp(-1, 0, 1), 0);
  EXPECT_FLOAT_EQ(tools.clamp(2, 0, 1), 1);
  // Low is tested first, so with low 10 above high 0 the value 5 comes back as 10.
  EXPECT_FLOAT_EQ(tools.clamp(5, 10, 0), 10);  // low tested first
  EXPECT_EQ(tools.clampInt(7, 0, 5), 5);
  EXPECT_EQ(tools.smallerInt(3, -2), -2);
  EXPECT_EQ(tools.largerInt(3, -2), 3);
  int a = 1, b = 2;
  tools.swap(&a, &b);
  EXPECT_EQ(a * 10 + b, 21);
  EXPECT_FLOAT_EQ(tools.distance(0, 0, 3, 4), 5);
  EXPECT_FLOAT_EQ(tools.degToRad(180), 3.1415927f);
  EXPECT_FLOAT_EQ(tools.angleOf(0.05f, 0), 4.712389f);
  EXPECT_FLOAT_EQ(tools.angleOf(0, 1), 1.5707964f);
  // Angles are in radians and not confined to one turn: (1, −1) gives −π/4, while (−1, −1) gives
  // 5π/4.
  EXPECT_NEAR(tools.angleOf(1, -1), -0.785398f, 1e-5);
  EXPECT_NEAR(tools.angleOf(-1, -1), 3.926991f, 1e-5);

  float x = 0, y = 0;
  EXPECT_FALSE(tools.scaleToUnit(&x, &y));
  x = -4, y = 2;
  // The vector is divided by its largest absolute component, not by its length √20, so (−4, 2)
  // becomes (−1, 0.5). A zero vector returns false.
  EXPECT_TRUE(tools.scaleToUnit(&x, &y));
  EXPECT_FLOAT_EQ(x, -1);
  EXPECT_FLOAT_EQ(y, 0.5f);

  // A zero-width input range gives the first output value instead of dividing by zero. In mode 1,
  // input outside the range clamps to the ends, and inside it eases: a quarter of the way gives
  // 100 × (1 − cos(π/4)) / 2 ≈ 14.64.
  EXPECT_FLOAT_EQ(tools.interpolate(5, 3, 3, 7, 9, 0), 7);
  EXPECT_FLOAT_EQ(tools.interpolate(-1, 0, 10, 0, 100, 1), 0);
  EXPECT_FLOAT_EQ(tools.interpolate(11, 0, 10, 0, 100, 1), 100);
  EXPECT_FLOAT_EQ(tools.interpolate(5, 0, 10, 0, 100, 0), 50);
  EXPECT_NEAR(tools.interpolate(2.5f, 0, 10, 0, 100, 1), 14.6447f, 1e-3);

  int word = 0b0101;
  // The new word is returned and stored; a null word gives 0.
  EXPECT_EQ(tools.toggleBits(&word, 0b0100), 0b0001);
  EXPECT_EQ(tools.toggleBits(&word, 0b0010), 0b0011);
  EXPECT_EQ(tools.toggleBits(nullptr, 1), 0);
}

TEST_F(Tools, BlinkFollowsTheTotalTimeAndTinyPeriodsAreSafe) {
  struct Case {
    float total, period, duty;
    int expected;
  } cases[] = {
      {0.0f, 1.0f, 0.5f, 1},  {0.499f, 1.0f, 0.5f, 1}, {0.5f, 1.0f, 0.5f, 0},
      {1.2f, 1.0f, 0.5f, 1},  {1.7f, 1.0f, 0.5f, 0},   {3.0f, 0.0001f, 0.5f, 0},
  };
  // The result is 1 during the first duty fraction of each period of the total time. At 1.2 s the
  // phase is 0.2, so on; at 1.7 s it is 0.7, so off. A tiny period gives 0.
  for (const Case& c : cases) {
    total = c.total;
    EXPECT_EQ(tools.blink(c.period, c.duty), c.expected) << c.total << " " << c.period;
  }
}

TEST_F(Tools, RandomWalksTheTableCyclically) {
  // random(n) returns randomTable[index] % n and advances. Index 1234 lands on 234, 999 wraps to
  // 0, an n of 0 or less returns 0 without advancing, and a negative index is ignored.
  tools.setRandomIndex(1234);
  EXPECT_EQ(tools.random(255), randomTable[234] % 255);
  EXPECT_EQ(tools.random(255), randomTable[235] % 255);
  tools.setRandomIndex(999);
  EXPECT_EQ(tools.random(1000), randomTable[999] % 1000);
  EXPECT_EQ(tools.random(1000), randomTable[0] % 1000);
  EXPECT_EQ(tools.random(0), 0);  // leaves the position
  EXPECT_EQ(tools.random(-3), 0);
  EXPECT_EQ(tools.random(32768), randomTable[1]);
  tools.setRandomIndex(-1);  // ignored
  EXPECT_EQ(tools.random(32768), randomTable[2]);
}

TEST_F(Tools, RandomFloatUsesTheGeneratorInHundredths) {
  randomSeed(5);
  Random15 same(5);
  for (int i = 0; i < 20; ++i) {
    // Each value is the next process draw mod max × 100, divided by 100. For 2.5 that gives
    // hundredths from 0 to 2.49. Below one hundredth the modulus would be 0, so 0 is returned.
    float v = tools.randomFloat(2.5f);
    EXPECT_FLOAT_EQ(v, static_cast<float>(same.next() % 250) / 100.0f);
    EXPECT_GE(v, 0.0f);
    EXPECT_LT(v, 2.5f);
  }
  EXPECT_EQ(tools.randomFloat(0.001f), 0.0f);  // below one step: no division by zero
  randomSeed(1);
}

TEST_F(Tools, SplitPathIsBoundedOnBothOutputs) {
  struct Case {
    const char* path;
    const char* file;
    const char* folder;
  } cases[] = {
      {"maps/a.MAP", "a.MAP", "maps/"},
      {"/a", "/a", ""},
      {"plain", "plain", ""},
      {"x/y/z.bin", "z.bin", "x/y/"},
  };
  for (const Case& c : cases) {
    // The file part follows the last '/' and the folder keeps that slash. A slash at position 0
    // counts as part of the file, so "/a" gives an empty folder.
    char file[64] = "?", folder[64] = "?";
    EXPECT_TRUE(tools.splitPath(c.path, file, folder, sizeof file, sizeof folder));
    EXPECT_STREQ(file, c.file);
    EXPECT_STREQ(folder, c.folder);
  }
  char file[4], folder[4];
  EXPECT_TRUE(tools.splitPath("ab/longname", file, nullptr, sizeof file, 0));
  // The file name is cut to capacity − 1 characters, and a null folder buffer is skipped.
  EXPECT_STREQ(file, "lon");
  std::memset(folder, 'z', sizeof folder);
  EXPECT_FALSE(tools.splitPath("abcd/x", nullptr, folder, 0, sizeof folder));  // "abcd/" needs 6
  EXPECT_STREQ(folder, "");
  EXPECT_FALSE(tools.splitPath(nullptr, file, folder, sizeof file, sizeof folder));
}

TEST_F(Tools, StringCopiesNeverPassTheirCapacity) {
  char buf[8];
  std::memset(buf, 'z', sizeof buf);
  // copyString writes at most capacity − 1 characters plus the terminator, so capacity 5 keeps
  // "0123".
  tools.copyString(buf, 5, "0123456789");
  EXPECT_STREQ(buf, "0123");
  tools.copyName(buf, 8, "abc");
  EXPECT_STREQ(buf, "abc");
  std::memset(buf, 'z', sizeof buf);
  tools.copyString(buf, 0, "abc");
  tools.copyName(buf, -1, "abc");
  EXPECT_EQ(buf[0], 'z');  // no room: nothing written

  char path[] = "a/b\\c.txt";
  // Cuts after the last separator, whether '/' or '\\'.
  tools.stripFolder(path);
  EXPECT_STREQ(path, "c.txt");

  EXPECT_EQ(tools.cloneString("", "x"), nullptr);
  EXPECT_EQ(tools.cloneString(nullptr, "x"), nullptr);
  char* copy = tools.cloneString("hello", nullptr);
  EXPECT_STREQ(copy, "hello");
  EXPECT_STREQ(memGetName(copy), "[malloc] clon");
  // An empty or null source gives null. Otherwise the copy is strlen + 1 bytes, named "[malloc]
  // clon" when no name is given.
  EXPECT_EQ(memGetSize(copy), 6);
  memFree(copy, 0);
}

TEST_F(Tools, CheckListGrowsKeepingContentsAndName) {
  int capacity = 10;
  void* list = memAlloc(10 * sizeof(int), "mob list", 1);
  for (int i = 0; i < 10; ++i) static_cast<int*>(list)[i] = i + 1;
  // Nothing grows while the count stays below capacity. At count 10 the list reallocates to 16
  // entries, keeping contents and name and zeroing the new slots. Count 20 with extra 5 gives 25.
  tools.checkList(&list, 9, &capacity, 0);
  EXPECT_EQ(capacity, 10);  // still room
  tools.checkList(&list, 10, &capacity, 0);
  EXPECT_EQ(capacity, 16);
  EXPECT_EQ(memGetSize(list), 16 * static_cast<int>(sizeof(int)));
  EXPECT_STREQ(memGetName(list), "[malloc] mob list");
  for (int i = 0; i < 10; ++i) EXPECT_EQ(static_cast<int*>(list)[i], i + 1);
  for (int i = 10; i < 16; ++i) EXPECT_EQ(static_cast<int*>(list)[i], 0);
  tools.checkList(&list, 20, &capacity, 5);
  EXPECT_EQ(capacity, 25);
  memFree(list, 0);

  void* none = nullptr;
  int zero = 0;
  capacity = 4;
  // A null list and a zero capacity each stop with a fatal error whose text is captured.
  EXPECT_EQ(fatalTextOf([&] { tools.checkList(&none, 4, &capacity, 0); }), "check List: lista nula");
  void* block = memAlloc(4, "empty list", 0);
  EXPECT_EQ(fatalTextOf([&] { tools.checkList(&block, 0, &zero, 0); }), "check List: capacidad nula");
  memFree(block, 0);
}

TEST_F(Tools, RemoveAtShiftsAndClearsTheLastSlot) {
  struct Case {
    int index, count;
    int expected[4];
  } cases[] = {
      {1, 4, {1, 3, 4, 0}},
      {3, 4, {1, 2, 3, 0}},
      {0, 1, {0, 2, 3, 4}},
      {0, 0, {1, 2, 3, 4}},   // nothing to remove
      {-1, 4, {1, 2, 3, 4}},
  };
  for (const Case& c : cases) {
    int values[4] = {1, 2, 3, 4};
    // Later elements shift down one and the slot at count − 1 is zeroed. Index 3 of 4 only clears
    // the last slot. A zero count or a negative index leaves the array as it was.
    tools.removeAt(c.index, c.count, values, sizeof(int));
    for (int i = 0; i < 4; ++i) EXPECT_EQ(values[i], c.expected[i]) << c.index << "/" << c.count;
  }
}

}  // namespace
