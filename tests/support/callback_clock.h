#pragma once
// Time spent in SteamAPI_RunCallbacks by this process, where the game itself calls it (inside its
// frame). A program that links callback_clock.cpp wraps the call at link time:
//   target_link_options(NAME PRIVATE -Wl,--wrap=_Z21SteamAPI_RunCallbacksv)

// Seconds spent in the pump so far.
double steamCallbackSeconds();
// The longest single pump so far, in seconds; reset to 0 by each call.
double takeLongestSteamCallback();
