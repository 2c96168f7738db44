// The frame timer on a fake millisecond clock.
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "engine/platform/timer.h"

namespace {

// The timer reads time and sleeps only through injected functions, so this struct lets a test fix
// the clock and record each sleep it was asked for.
struct FakeClock {
  uint32_t now = 1000;
  std::vector<uint32_t> sleeps;
  int advanceOnSleep = 1;  // the clock moves when the timer sleeps
};

class FrameTimer : public ::testing::Test {
 protected:
  void SetUp() override {
    frameTime = t_time{};
    // Both lambdas capture the fixture, so the timer must not be ticked after the fixture is gone.
    timer.clock = [this] { return clock.now; };
    timer.sleep = [this](uint32_t ms) {
      clock.sleeps.push_back(ms);
      clock.now += static_cast<uint32_t>(clock.advanceOnSleep);
    };
    // As the window's creation does: start, then clear.
    timer.start();
    timer.reset();
  }
  // Moves the fake clock on by ms, ticks once, and returns the dt derived from that gap.
  float tickAfter(uint32_t ms) {
    clock.now += ms;
    timer.tick();
    return frameTime.dt;
  }

  FakeClock clock;
  t_timer timer;
};

// The start's own tick already added one default frame of 0.04. The next 3 ms frame is also
// reported as 0.04, so the total reaches 0.08.
TEST_F(FrameTimer, FirstFrameIsTheDefaultLength) {
  EXPECT_FLOAT_EQ(frameTime.total, 0.04f);  // the start's own tick
  EXPECT_FLOAT_EQ(tickAfter(3), 0.04f);
  EXPECT_FLOAT_EQ(frameTime.total, 0.08f);
}

TEST_F(FrameTimer, LongFramesAreReplacedByTheDefault) {
  timer.tick();
  struct { uint32_t ms; float dt; } table[] = {
      {16, 0.016f}, {1, 0.001f}, {50, 0.050f}, {51, 0.040f}, {4000, 0.040f}, {49, 0.049f}};
  for (auto t : table) EXPECT_FLOAT_EQ(tickAfter(t.ms), t.dt) << t.ms;
}

// For a zero-length frame the timer sleeps 1 ms at a time until the clock moves. That happens on
// the third sleep here, and the frame is then reported as 1 ms.
TEST_F(FrameTimer, TwoFramesNeverShareAMillisecond) {
  timer.tick();
  clock.advanceOnSleep = 0;
  int calls = 0;
  timer.sleep = [&](uint32_t ms) {
    clock.sleeps.push_back(ms);
    if (++calls == 3) clock.now += 1;  // the clock moves on the third sleep
  };
  EXPECT_FLOAT_EQ(tickAfter(0), 0.001f);
  EXPECT_EQ(clock.sleeps, (std::vector<uint32_t>{1, 1, 1}));
}

// The clock starts 16 ms before the 32-bit wrap, so 0x20 later it reads 0x10. Unsigned subtraction
// still yields 32 ms, and lastTick keeps the wrapped value.
TEST_F(FrameTimer, ClockWrapStillGivesTheTrueLength) {
  clock.now = 0xFFFFFFF0u;
  timer.tick();
  EXPECT_FLOAT_EQ(tickAfter(0x20), 0.032f);
  EXPECT_EQ(timer.lastTick, 0x10u);
}

// Ten frames of 20 ms add 0.2 s. NEAR is used because summing floats drifts slightly.
TEST_F(FrameTimer, TotalAddsEveryFrame) {
  timer.tick();
  float before = frameTime.total;
  for (int i = 0; i < 10; i++) tickAfter(20);
  EXPECT_NEAR(frameTime.total - before, 0.2f, 1e-5f);
}

}  // namespace
