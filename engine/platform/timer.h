#pragma once
// The frame timer and the frame clock everything in the game advances by.
#include <cstdint>
#include <functional>

// The global frame clock: the last frame's length and the running total, in seconds.
struct t_time {
  float dt = 0;
  float total = 0;
  void tick(float frameSeconds);
};
extern t_time frameTime;

constexpr uint32_t DEFAULT_FRAME_MS = 40;
constexpr uint32_t LONGEST_FRAME_MS = 50;

// Measures each frame in milliseconds of the system clock.
struct t_timer {
  uint32_t lastTick = 0;  // 0: no previous tick
  uint32_t delta = 0;

  // Where time comes from; tests put a fake clock here.
  std::function<uint32_t()> clock;
  std::function<void(uint32_t)> sleep;

  t_timer();
  void reset();  // every measured field back to 0; the clock stays
  void start();
  void tick();
  float getDelta() const;
};
