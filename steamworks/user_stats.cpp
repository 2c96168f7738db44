// ISteamUserStats: achievements of the logged-in user for this application.
#include "steamworks/client.h"
#include "steamworks/steam_api.h"

using namespace steamlocal;

bool ISteamUserStats::RequestCurrentStats() {
  Client* c = client();
  if (!c) return false;
  c->stats.requestLoad();
  return true;
}

bool ISteamUserStats::GetAchievement(const char* name, bool* achieved) {
  Client* c = client();
  bool got = false;
  if (!c || !StatsStore::validName(name) || !c->stats.get(name, got)) return false;
  if (achieved) *achieved = got;
  return true;
}

// Taken before the stats arrived too: they are kept over what the file holds once it is read.
bool ISteamUserStats::SetAchievement(const char* name) {
  Client* c = client();
  if (!c || !StatsStore::validName(name)) return false;
  c->stats.set(name, true);
  return true;
}

bool ISteamUserStats::ClearAchievement(const char* name) {
  Client* c = client();
  if (!c || !StatsStore::validName(name)) return false;
  c->stats.set(name, false);
  return true;
}

// Stored by the client's writer, off the game's thread, as soon as the user's files are free:
// UserStatsStored_t tells when it is on the disk, or that a try failed.
bool ISteamUserStats::StoreStats() {
  Client* c = client();
  if (!c) return false;
  c->stats.requestStore();
  return true;
}
