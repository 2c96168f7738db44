#pragma once

#include <cstdint>

#include "engine/steam/workshop.h"
#include "steamworks/steam_api.h"

class tv_file;

// tv_gaming: the engine's Steam services — the callback pump, Steam Cloud files, achievements,
// the content file list and the Workshop (tv_workshop). One global instance, built before the
// program's entry point. Main thread only.
constexpr int kMaxAchievements = 256;
constexpr int kListMaxNames = 256;
constexpr int kListNameSize = 128;

class tv_gaming {
 public:
  int achievementCount = 0;
  const char* achievementNames[kMaxAchievements] = {};
  unsigned char achievementFlags[kMaxAchievements] = {};
  int statsReceived = 0;
  int listCount = 0;
  char list[kListMaxNames][kListNameSize] = {};
  tv_workshop workshop;
  ISteamUserStats* userStats = nullptr;
  CCallback<tv_gaming, UserStatsReceived_t> statsCallback;
  // 1 once a store of the achievements failed (a full disk, a lock file that cannot be opened), back
  // to 0 when they are stored: the Steam client keeps them and tries again meanwhile.
  int statsStoreFailed = 0;
  CCallback<tv_gaming, UserStatsStored_t> storedCallback;
  // How cloudRead waits between its tries for the cloud; tests put in one that does not sleep.
  void (*waitMs)(int ms) = nullptr;

  tv_gaming();
  ~tv_gaming();
  tv_gaming(const tv_gaming&) = delete;
  tv_gaming& operator=(const tv_gaming&) = delete;

  void runCallbacks();
  void shutdown();
  // True while achievements or a Workshop upload are on their way to the disk: being written off the
  // frame, neither stored nor stopped by another program's lock or a failure yet.
  bool storing();

  // Cloud files. With pack set, data is tracked memory that the call consumes on every path.
  bool cloudWrite(const char* name, void* data, int size, int pack);
  bool cloudDelete(const char* name);
  bool cloudExists(const char* name);
  bool cloudRead(const char* name, tv_file* file);
  int listCloudFiles(const char* prefix);
  int listFolder(const char* folder, int withPrefix);
  const char* getListedFile(int n, const char* suffix);

  // Achievements.
  bool initAchievements();
  void addAchievement(const char* name);
  int unlockAchievement(int index);
  void onUserStatsReceived(UserStatsReceived_t* result);
  void onUserStatsStored(UserStatsStored_t* result);
  // Why unlocked achievements are not stored yet (another program holds the user's files, a full
  // disk); empty when they all are, or without Steam.
  const char* unstoredAchievements();

  // Workshop.
  void startWorkshopSync(const char* folder);
  int getSyncStatus();
  int countWorkshopItems(const char* suffix);
  const char* getWorkshopItem(int n, const char* suffix);
  int publishWorkshopItem(const char* file, const char* title, const char* description, int32_t publishedId,
                          const char* tag);
  int uploadPreview(const char* previewName, const char* shareName, int32_t publishedId);
  int getUploadStatus();
  int32_t getPublishedId();
};

extern tv_gaming gaming;
