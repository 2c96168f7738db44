#include "engine/platform/timer.h"

#include "sys/video/clock.h"

t_time frameTime;

void t_time::tick(float frameSeconds) {
  dt = frameSeconds;
  total += frameSeconds;
}

t_timer::t_timer() : clock(video::milliseconds), sleep(video::sleepMilliseconds) {}

void t_timer::reset() {
  lastTick = 0;
  delta = 0;
}

void t_timer::start() {
  lastTick = 0;
  tick();
}

void t_timer::tick() {
  uint32_t now = clock();
  // Two frames never share one millisecond, so no frame has a length of 0.
  while (lastTick != 0 && now == lastTick) {
    sleep(1);
    now = clock();
  }
  if (lastTick == 0) lastTick = now - DEFAULT_FRAME_MS;
  delta = now - lastTick;  // unsigned: a wrap of the clock still gives the true length
  // A long stall (window dragged, debugger) must not make everything jump.
  if (delta > LONGEST_FRAME_MS) delta = DEFAULT_FRAME_MS;
  lastTick = now;
  frameTime.tick(getDelta());
}

float t_timer::getDelta() const { return static_cast<float>(delta) / 1000.0f; }
