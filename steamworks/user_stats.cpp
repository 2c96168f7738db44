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

// Stored now when the user's files are free, else from the callback pump as soon as they are:
// UserStatsStored_t tells when, or that a try failed.
bool ISteamUserStats::StoreStats() {
  Client* c = client();
  if (!c) return false;
  c->stats.requestStore();
  return true;
}
