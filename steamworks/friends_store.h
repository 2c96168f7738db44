// Friendships: mutual, made on purpose by both users (steamctl). A friend record holds what is
// needed to prove the friend's identity later: the friend's public key, and where to reach them.
#pragma once
#include <sodium.h>

#include <functional>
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
// The names of the files in the friends folder that are no friend record (damaged, or named for
// another account than the record's).
std::vector<std::string> damagedFriendRecords(const Profile& profile);
bool findFriend(const Profile& profile, CSteamID id, FriendRecord& record);
// Writes or removes one record; hold the user's UserFilesLock around the change it belongs to.
bool saveFriend(const Profile& profile, const FriendRecord& record, std::string& error);
bool removeFriend(const Profile& profile, CSteamID id);
// Counts the friend-list changes made by this process, so that a cached list can tell it is old.
unsigned friendListChanges();
bool parseFriendRecord(const std::string& text, FriendRecord& record);

// A friendship of two users of one root is two records, one in each user's folder, written one
// after the other. One record alone is a half friendship: a change that stopped in between.
// Whether `user` of this root holds a record of the user with id `friendId`.
bool holdsFriendRecord(const std::string& root, const std::string& user, CSteamID friendId);

// Called between the two records of a friendship change; tests stop a change there.
using BetweenRecords = std::function<void()>;

// On one root: records the wish of `from`; when `to` already asked for `from`, or already holds a
// record of `from` (a friendship left half made), both become friends. Running it again after a
// failure completes what it left half done. madeFriends tells whether the friendship now exists.
bool addLocalFriend(const std::string& root, const std::string& from, const std::string& to, bool& madeFriends,
                    std::string& error, const BetweenRecords& between = {});
// Ends the friendship of `self` with `other`: self's record, and when the friend is a user of this
// root (otherUser), the friend's record and the requests between them. Running it again after a
// failure completes what it left half done. found is false when there was nothing to end.
bool endFriendship(const std::string& root, const Profile& self, CSteamID other, const std::string& otherUser,
                   bool& found, std::string& error, const BetweenRecords& between = {});
std::vector<std::string> pendingRequests(const Profile& profile);  // user names `profile` asked
// The users of the root who asked `name` and wait for an answer.
std::vector<std::string> requestsMadeTo(const std::string& root, const std::string& name);
// Removes the records that other users of the root hold of user `name`'s lost identity (nobody holds
// its key any more), each under both users' locks; ended gets a line for each. False, with error,
// when one cannot be removed, or when the user has an identity again meanwhile.
bool forgetLostIdentity(const std::string& root, const std::string& name, std::vector<std::string>& ended,
                        std::string& error);

// Across machines: a one-line text that carries a user's id, persona name, public key and address.
std::string makeInvitation(const Profile& profile, const KeyPair& keys, const std::string& address);
bool parseInvitation(const std::string& text, FriendRecord& record, std::string& error);

// The running game of a user of this root: its application and listening port.
struct Presence {
  bool running = false;
  AppId_t app = 0;
  uint16_t port = 0;
};
// Where friends reach it: a game whose friends are off (no listener, damaged keys) is not there.
Presence readPresence(const std::string& root, const std::string& user);
// Whether a game of the user runs now, whatever its friends state: it holds the user's "lock".
bool gameRunning(const std::string& root, const std::string& user);
bool writePresence(const Profile& profile, AppId_t app, uint16_t port);

}  // namespace steamlocal
