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
// Why friends cannot reach this game although the client runs (its listener could not listen);
// empty while they can. Networking calls then fail and the rest of the client works.
const char* SteamAPI_FriendsOffReason();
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
