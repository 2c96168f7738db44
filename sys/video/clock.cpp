/*
 * Wraps SDL's 64-bit tick count, truncated to 32 bits, and SDL_Delay.
 */
#include "sys/video/clock.h"

#include <SDL2/SDL_timer.h>

namespace video {

uint32_t milliseconds() { return static_cast<uint32_t>(SDL_GetTicks64()); }

void sleepMilliseconds(uint32_t ms) { SDL_Delay(ms); }

}  // namespace video
