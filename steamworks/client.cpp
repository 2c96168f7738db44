#include "steamworks/client.h"

#include <sodium.h>

#include "steamworks/disk_files.h"
#include "steamworks/dispatch.h"
#include "steamworks/friends_store.h"
#include "steamworks/peer_network.h"
#include "steamworks/steam_api.h"
#include "steamworks/ugc_state.h"

namespace steamlocal {

namespace {
Client* g_client = nullptr;
std::string g_initError;
std::string g_friendsOffReason;
}  // namespace

Client::~Client() { sodium_memzero(&keys, sizeof keys); }

Client* client() { return g_client; }

}  // namespace steamlocal

using namespace steamlocal;

bool SteamAPI_Init() {
  if (g_client) return true;
  g_initError.clear();
  g_friendsOffReason.clear();
  if (sodium_init() < 0) {
    g_initError = "the crypto library cannot start";
    return false;
  }
  auto c = std::make_unique<Client>();
  c->root = steamRoot();
  std::string error;
  ProfileState state = ProfileState::missing;
  const std::string name = steamUserName();
  // A damaged profile or key file is never replaced: the game plays on with the user's files,
  // friends off (they know the user by that account and key) until it is repaired.
  bool identified = openProfile(c->root, name, c->profile, error, &state);
  if (!identified && state != ProfileState::damaged) {
    g_initError = error;
    return false;
  }
  if (!identified) {
    c->profile = Profile();
    c->profile.name = name;
    c->profile.persona = name;
    c->profile.folder = userFolder(c->root, name);
  } else if (!loadKeys(c->profile, c->keys, error)) {
    identified = false;
  }
  if (!identified) g_friendsOffReason = error;
  c->userLock = takeLock(c->profile.folder + "/lock", true, false);
  if (c->userLock < 0) {
    g_initError = "user " + c->profile.name + " is already running in another process";
    return false;
  }
  c->cloud.open(c->profile.folder + "/cloud/" + std::to_string(c->app));
  c->stats.open(c->profile.folder, c->app, c->profile.steamId(), c->writer);
  c->ugc = std::make_unique<UgcState>(c->root, c->writer);
  uint16_t port = 0;
  if (identified) c->network = std::make_unique<PeerNetwork>();
  if (identified && !c->network->start(*c, port, error)) {
    // Friends cannot reach this game; the user's files, saves among them, work without them.
    g_friendsOffReason = error;
    c->network.reset();
    port = 0;
  }
  writePresence(c->profile, c->app, port);
  c->friends = std::make_unique<FriendsView>(c->root, c->profile);
  c->writer.start();
  g_client = c.release();
  return true;
}

void SteamAPI_Shutdown() {
  if (!g_client) return;
  // What is being written is finished, and what waits has a last try; the game has told the player
  // what still is not stored.
  g_client->writer.finish();
  // The network's door asks the friend list about those who knock: it goes first.
  g_client->network.reset();
  g_client->friends.reset();
  removeFile(g_client->profile.folder + "/presence");
  closeLock(g_client->userLock);
  delete g_client;
  g_client = nullptr;
  clearQueued();
}

void SteamAPI_RunCallbacks() {
  if (g_client && g_client->network) g_client->network->poll();
  if (g_client) g_client->writer.deliverAnswers();
  if (g_client) g_client->stats.pump();
  deliverQueued();
}

const char* SteamAPI_LastInitError() { return g_initError.c_str(); }

const char* SteamAPI_FriendsOffReason() { return g_friendsOffReason.c_str(); }

const char* SteamAPI_UnstoredStatsReason() { return g_client ? g_client->stats.unstoredReason().c_str() : ""; }

bool SteamAPI_Storing() { return g_client && (g_client->stats.storing() || g_client->ugc->changes.storing()); }

namespace {
ISteamUser g_user;
ISteamFriends g_friends;
ISteamUserStats g_userStats;
ISteamRemoteStorage g_remoteStorage;
ISteamUGC g_ugc;
ISteamNetworking g_networking;
}  // namespace

ISteamUser* SteamUser() { return g_client ? &g_user : nullptr; }
ISteamFriends* SteamFriends() { return g_client ? &g_friends : nullptr; }
ISteamUserStats* SteamUserStats() { return g_client ? &g_userStats : nullptr; }
ISteamRemoteStorage* SteamRemoteStorage() { return g_client ? &g_remoteStorage : nullptr; }
ISteamUGC* SteamUGC() { return g_client ? &g_ugc : nullptr; }
ISteamNetworking* SteamNetworking() { return g_client ? &g_networking : nullptr; }

CSteamID ISteamUser::GetSteamID() { return g_client ? g_client->profile.steamId() : CSteamID(); }
