// Achievements of tv_gaming: the registered Steam names, the mirrored flags and the unlocks.
#include "engine/files/file.h"
#include "engine/memory/fatal.h"
#include "engine/steam/gaming.h"

// Asks Steam for the current stats, whose answer arrives later through onUserStatsReceived, then
// loads the local flags. Returns false only when achievements.dat cannot be opened, leaving the
// flags as they were. Otherwise all flags are cleared and only a version 1 file fills them, with
// the count capped at kMaxAchievements.
bool tv_gaming::initAchievements() {
  userStats = SteamUserStats();
  if (userStats) userStats->RequestCurrentStats();
  tv_file file;
  if (!file.openForRead("achievements.dat")) return false;
  int version = file.readInt();
  for (int i = 0; i < kMaxAchievements; i++) achievementFlags[i] = 0;
  if (version == 1) {
    int count = file.readInt();
    if (count > kMaxAchievements) count = kMaxAchievements;
    for (int i = 0; i < count; i++) achievementFlags[i] = file.readByte() != 0;
  }
  file.close();
  return true;
}

void tv_gaming::addAchievement(const char* name) {
  // Registering more than kMaxAchievements names ends the program.
  if (achievementCount >= kMaxAchievements) fatalError("Too many achievements");
  achievementNames[achievementCount++] = name;
}

// Returns 1 only for a new unlock. Out-of-range or already unlocked indexes return 0 without
// calling Steam.
int tv_gaming::unlockAchievement(int index) {
  if (index < 0 || index >= achievementCount) return 0;
  if (achievementFlags[index]) return 0;
  achievementFlags[index] = 1;
  if (ISteamUserStats* stats = SteamUserStats()) {
    stats->SetAchievement(achievementNames[index]);
    stats->StoreStats();
  }
  return 1;
}

// Steam's answer overwrites the local flags for each name it reports. Answers for another game or
// with a failed result are ignored.
void tv_gaming::onUserStatsReceived(UserStatsReceived_t* result) {
  if (!userStats || !result) return;
  if (result->m_nGameID != uint64_t(k_lumaAppId) || result->m_eResult != k_EResultOK) return;
  for (int i = 0; i < achievementCount; i++) {
    bool achieved = false;
    if (userStats->GetAchievement(achievementNames[i], &achieved)) achievementFlags[i] = achieved ? 1 : 0;
  }
  statsReceived = 1;
}

void tv_gaming::onUserStatsStored(UserStatsStored_t* result) {
  if (!result || result->m_nGameID != uint64_t(k_lumaAppId)) return;
  // Each answer sets the flag anew, so a later successful store clears an earlier failure.
  statsStoreFailed = result->m_eResult == k_EResultOK ? 0 : 1;
}

const char* tv_gaming::unstoredAchievements() { return SteamUserStats() ? SteamAPI_UnstoredStatsReason() : ""; }
