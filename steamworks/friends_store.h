// Friendships: mutual, made on purpose by both users (steamctl). A friend record holds what is
// needed to prove the friend's identity later: the friend's public key, and where to reach them.
#pragma once
#include <sodium.h>

#include <string>
#include <vector>

#include "steamworks/profile.h"

namespace steamlocal {

struct FriendRecord {
  CSteamID id;
  std::string persona;
  unsigned char publicKey[crypto_sign_PUBLICKEYBYTES] = {};
  std::string localUser;  // a user of the same root, or empty
  std::string address;    // "host:port" of a friend on another machine, or empty
};

std::vector<FriendRecord> loadFriends(const Profile& profile);
bool findFriend(const Profile& profile, CSteamID id, FriendRecord& record);
bool saveFriend(const Profile& profile, const FriendRecord& record, std::string& error);
bool removeFriend(const Profile& profile, CSteamID id);
// Counts the friend-list changes made by this process, so that a cached list can tell it is old.
unsigned friendListChanges();
bool parseFriendRecord(const std::string& text, FriendRecord& record);

// On one root: records the wish of `from`; when `to` already asked for `from`, both become friends.
// Returns true on success; `madeFriends` tells whether the friendship now exists.
bool addLocalFriend(const std::string& root, const std::string& from, const std::string& to, bool& madeFriends,
                    std::string& error);
std::vector<std::string> pendingRequests(const Profile& profile);  // user names `profile` asked

// Across machines: a one-line text that carries a user's id, persona name, public key and address.
std::string makeInvitation(const Profile& profile, const KeyPair& keys, const std::string& address);
bool parseInvitation(const std::string& text, FriendRecord& record, std::string& error);

// The running game of a user of this root: its application and listening port.
struct Presence {
  bool running = false;
  AppId_t app = 0;
  uint16_t port = 0;
};
Presence readPresence(const std::string& root, const std::string& user);
bool writePresence(const Profile& profile, AppId_t app, uint16_t port);

}  // namespace steamlocal
