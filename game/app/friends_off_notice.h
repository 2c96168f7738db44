#pragma once
// The title's notice when the Steam client runs with friends off: its reason in the player's words,
// with the names it gives (a file, an address, a user, the system's own words) as they stand.

#include "steamworks/steam_api.h"

// reason is the client's English sentence, said as it is for a reason this game has no words for.
void noticeFriendsOff(const SteamFriendsOff& off, const char* reason);
