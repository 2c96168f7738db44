// Why a running game has friends off, in the parts of steam_api.h's SteamFriendsOff: a damaged or
// missing identity file, or a listening address the game cannot listen on. The identity checks and
// the listener fill it; text() is the client's own English sentence for it (log, steamctl).
#pragma once
#include <string>

#include "steamworks/steam_api.h"

namespace steamlocal {

struct FriendsOff {
  ESteamFriendsOff kind = k_ESteamFriendsOn;
  std::string subject;
  std::string detail;
  std::string user;
  bool copyKept = false;

  // What is wrong ("damaged profile F (no account id)"); empty while friends are on.
  std::string what() const;
  // What is wrong, and for an identity file how to get it back.
  std::string text() const;
};

}  // namespace steamlocal
