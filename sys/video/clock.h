#pragma once
// The millisecond clock and sleep the frame timer uses (the multimedia clock of the desktop).
#include <cstdint>

namespace video {

// Milliseconds since some fixed point; wraps around at 2^32 like the desktop's clock.
uint32_t milliseconds();
void sleepMilliseconds(uint32_t ms);

}  // namespace video
