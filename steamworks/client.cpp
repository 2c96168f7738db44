#include "steamworks/client.h"

#include <sodium.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "steamworks/disk_files.h"
#include "steamworks/dispatch.h"
#include "steamworks/friends_off.h"
#include "steamworks/friends_store.h"
#include "steamworks/peer_network.h"
#include "steamworks/steam_api.h"
#include "steamworks/ugc_state.h"

namespace steamlocal {

namespace {
Client* g_client = nullptr;
std::string g_initError;
FriendsOff g_friendsOff;
std::string g_friendsOffReason;

std::string because() { return std::string(" (") + std::strerror(errno) + ")"; }

// A value from the environment as a message shows it: printable ASCII as it is, other bytes as
// \xNN, whole as long as any folder a user keeps (its end is what tells it apart), cut where it is
// longer than that.
std::string shown(const std::string& value) {
  constexpr size_t kMostShown = 1024;
  std::string text;
  for (size_t i = 0; i < value.size() && i < kMostShown; i++) {
    const unsigned char c = static_cast<unsigned char>(value[i]);
    char escaped[5];
    std::snprintf(escaped, sizeof escaped, "\\x%02x", c);
    text += c >= 0x20 && c < 0x7f && c != '\\' ? std::string(1, char(c)) : std::string(escaped);
  }
  return value.size() > kMostShown ? text + "..." : text;
}

std::string cannotUse(const char* what, const ClientSetting& setting, const std::string& why) {
  return std::string(what) + " \"" + shown(setting.value) + "\", " + setting.from + ", cannot be used: " + why;
}

// Why the user or the root the client's settings name cannot be used; empty when both can.
std::string settingsProblem(const ClientSetting& root, const ClientSetting& user) {
  if (!validUserName(user.value))
    return cannotUse("The Steam user", user, "a user name is 1 to 32 of A-Z a-z 0-9 . _ -, not starting with . or -");
  const std::string users = root.value + "/users";
  if (!makeFolders(users, 0700)) {
    const std::string reason = because();
    return cannotUse("The Steam root", root, "cannot make " + shown(users) + reason);
  }
  if (::access(users.c_str(), R_OK | W_OK | X_OK) != 0) {
    const std::string reason = because();
    return cannotUse("The Steam root", root, "cannot write in " + shown(users) + reason);
  }
  return std::string();
}
}  // namespace

Client::~Client() { sodium_memzero(&keys, sizeof keys); }

Client* client() { return g_client; }

}  // namespace steamlocal

using namespace steamlocal;

bool SteamAPI_Init() {
  if (g_client) return true;
  g_initError.clear();
  g_friendsOff = FriendsOff();
  g_friendsOffReason.clear();
  if (sodium_init() < 0) {
    g_initError = "the crypto library cannot start";
    return false;
  }
  const ClientSetting root = steamRootSetting(), user = steamUserSetting();
  g_initError = settingsProblem(root, user);
  if (!g_initError.empty()) return false;
  auto c = std::make_unique<Client>();
  c->root = root.value;
  std::string error;
  ProfileState state = ProfileState::missing;
  const std::string& name = user.value;
  // A damaged profile or key file is never replaced: the game plays on with the user's files,
  // friends off (they know the user by that account and key) until it is repaired.
  FriendsOff off;
  bool identified = openProfile(c->root, name, c->profile, error, &state, &off);
  if (!identified && state != ProfileState::damaged) {
    g_initError = error;
    return false;
  }
  if (!identified) {
    c->profile = Profile();
    c->profile.name = name;
    c->profile.persona = name;
    c->profile.folder = userFolder(c->root, name);
  } else if (!loadKeys(c->profile, c->keys, error, &off)) {
    identified = false;
  }
  const std::string lock = c->profile.folder + "/lock";
  c->userLock = takeLock(lock, true, false);
  if (c->userLock < 0) {
    g_initError = errno == EWOULDBLOCK ? "user " + c->profile.name + " is already running in another process"
                                       : "cannot lock " + shown(lock) + because();
    return false;
  }
  c->cloud.open(c->profile.folder + "/cloud/" + std::to_string(c->app));
  c->stats.open(c->profile.folder, c->app, c->profile.steamId(), c->writer);
  c->ugc = std::make_unique<UgcState>(c->root, c->writer);
  uint16_t port = 0;
  if (identified) c->network = std::make_unique<PeerNetwork>();
  if (identified && !c->network->start(*c, port, off)) {
    // Friends cannot reach this game; the user's files, saves among them, work without them.
    c->network.reset();
    port = 0;
  }
  g_friendsOff = off;
  g_friendsOffReason = identified ? off.text() : error;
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

SteamFriendsOff SteamAPI_FriendsOff() {
  return {g_friendsOff.kind, g_friendsOff.subject.c_str(), g_friendsOff.detail.c_str(), g_friendsOff.user.c_str(),
          g_friendsOff.copyKept};
}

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
