// ISteamUserStats: achievements of the logged-in user for this application.
#include "steamworks/client.h"
#include "steamworks/dispatch.h"
#include "steamworks/steam_api.h"
#include "steamworks/user_lock.h"

using namespace steamlocal;

namespace {
Client* statsClient() {
  Client* c = client();
  if (c && !c->statsLoaded) {
    c->statsLoaded = c->stats.load(c->profile.folder + "/stats/" + std::to_string(c->app));
  }
  return c && c->statsLoaded ? c : nullptr;
}
}  // namespace

bool ISteamUserStats::RequestCurrentStats() {
  Client* c = client();
  if (!c) return false;
  UserStatsReceived_t answer{};
  if (statsClient()) {
    answer.m_nGameID = c->app;
    answer.m_eResult = k_EResultOK;
    answer.m_steamIDUser = c->profile.steamId();
  } else {
    answer.m_eResult = k_EResultFail;
  }
  postCallback(answer);
  return true;
}

bool ISteamUserStats::GetAchievement(const char* name, bool* achieved) {
  Client* c = statsClient();
  if (!c || !StatsStore::validName(name)) return false;
  if (achieved) *achieved = c->stats.get(name);
  return true;
}

bool ISteamUserStats::SetAchievement(const char* name) {
  Client* c = statsClient();
  if (!c || !StatsStore::validName(name)) return false;
  c->stats.set(name, true);
  return true;
}

bool ISteamUserStats::ClearAchievement(const char* name) {
  Client* c = statsClient();
  if (!c || !StatsStore::validName(name)) return false;
  c->stats.set(name, false);
  return true;
}

bool ISteamUserStats::StoreStats() {
  Client* c = statsClient();
  if (!c) return false;
  UserStatsStored_t answer{};
  UserFilesLock lock(c->profile.folder);
  bool ok = lock.held() && c->stats.save();
  if (ok) {
    answer.m_nGameID = c->app;
    answer.m_eResult = k_EResultOK;
  } else {
    answer.m_eResult = k_EResultIOFailure;
  }
  postCallback(answer);
  return ok;
}
