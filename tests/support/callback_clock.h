#pragma once
// Time spent in SteamAPI_RunCallbacks by this process, where the game itself calls it (inside its
// frame). A program gets the clock, and the call wrapped at link time, with
//   luma_clock_steam_callbacks(NAME)   (cmake/LumaHelpers.cmake)

// Seconds spent in the pump so far as the wall clock has them: how long frames waited on it.
double steamCallbackSeconds();
// CPU seconds of the calling threads in the pump so far: its own work, not a wait for a core.
double steamCallbackCpuSeconds();
// The longest single pump so far, in seconds of the wall clock; reset to 0 by each call.
double takeLongestSteamCallback();
