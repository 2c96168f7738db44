#pragma once
// Time spent in SteamAPI_RunCallbacks by this process, where the game itself calls it (inside its
// frame). A program gets the clock, and the call wrapped at link time, with
//   luma_clock_steam_callbacks(NAME)   (cmake/LumaHelpers.cmake)

// Seconds spent in the pump so far.
double steamCallbackSeconds();
// The longest single pump so far, in seconds; reset to 0 by each call.
double takeLongestSteamCallback();
