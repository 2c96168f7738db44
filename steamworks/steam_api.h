// The local Steam client: process start-up, the callback pump and the interface getters.
#pragma once
#include "steamworks/steam_callback.h"
#include "steamworks/steam_interfaces.h"

// Starts the client for the user named by LUMA_STEAM_USER (default: the login name) under the
// root LUMA_STEAM_ROOT (default: the XDG data folder). Fails when that user already runs.
bool SteamAPI_Init();
void SteamAPI_Shutdown();
// Polls the network, then delivers every queued callback and call result.
void SteamAPI_RunCallbacks();
// Why the last SteamAPI_Init failed (empty after success).
const char* SteamAPI_LastInitError();
// Why friends cannot reach this game although the client runs (its listener could not listen, or
// the user's identity is damaged); empty while they can. Networking calls then fail and the rest of
// the client works.
const char* SteamAPI_FriendsOffReason();

// The same reason in parts, for a game that says it in its player's language: what is wrong, and
// the names that go with it as they stand (a file, an address, the system's words for an error).
enum ESteamFriendsOff {
  k_ESteamFriendsOn = 0,
  k_ESteamFriendsOffPortTaken,           // another program listens there; subject: host, detail: port
  k_ESteamFriendsOffCannotListen,        // subject: the listening address, detail: the system's error
  k_ESteamFriendsOffBadListenAddress,    // subject: the listening address
  k_ESteamFriendsOffProfileMissing,      // subject: the file
  k_ESteamFriendsOffProfileUnreadable,   // subject: the file
  k_ESteamFriendsOffProfileNoAccount,    // subject: the file
  k_ESteamFriendsOffProfileBadAccount,   // subject: the file, detail: the account id as it is written
  k_ESteamFriendsOffKeysMissing,         // subject: the file
  k_ESteamFriendsOffKeysDamaged,         // subject: the file
  k_ESteamFriendsOffKeysNotMadeYet,      // a first key pair waits for the user's files; detail: who holds them
  k_ESteamFriendsOffIdentityLost,        // none of the four identity files beside the user's other files;
                                         // subject: the user's folder, detail: the user
};
struct SteamFriendsOff {
  ESteamFriendsOff kind;
  const char* subject;
  const char* detail;
  // For a damaged or missing identity file: whose it is, and whether `steamctl user repair <user>`
  // can put it back from its copy (else only a backup can).
  const char* user;
  bool copyKept;
};
// Valid until the next SteamAPI_Init.
SteamFriendsOff SteamAPI_FriendsOff();
// Why achievements that StoreStats was asked to store are not stored yet (another program holds
// the user's files, the disk is full...); empty when all of them are, and while they are being
// written. They are kept, and stored by the client's writer as soon as they can be; what is still
// unstored at SteamAPI_Shutdown after its last try is lost.
const char* SteamAPI_UnstoredStatsReason();
// True while a store that answers through a callback (StoreStats, a Workshop publish or update) is on
// its way to the disk: queued or being written, not waiting for a held lock nor after a failure, its
// answer not delivered yet. SteamAPI_Shutdown waits for it.
bool SteamAPI_Storing();

ISteamUser* SteamUser();
ISteamFriends* SteamFriends();
ISteamUserStats* SteamUserStats();
ISteamRemoteStorage* SteamRemoteStorage();
ISteamUGC* SteamUGC();
ISteamNetworking* SteamNetworking();
