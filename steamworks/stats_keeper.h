// The logged-in user's achievements for this game, kept in step with the user's stats file under
// the user's files lock. The caller is the game's thread, which must never stop for another
// program: the lock is only ever tried. A load or a store that finds it held, or that fails (a full
// disk), is done again from the callback pump; what was asked to be stored stays in memory until
// it is, so nothing is lost while the game runs.
#pragma once
#include <chrono>
#include <string>

#include "steamworks/stats_store.h"
#include "steamworks/steam_types.h"

namespace steamlocal {

class StatsKeeper {
 public:
  void open(const std::string& userFolder, AppId_t app, CSteamID user);
  // RequestCurrentStats: UserStatsReceived_t once the file has been read.
  void requestLoad();
  // StoreStats: UserStatsStored_t once the changes are stored, and after each try that failed.
  void requestStore();
  // The callback pump's turn: whatever is asked and due.
  void pump();
  // Whatever is asked, now (at shutdown).
  void tryNow();
  // What the game reads before its stats arrived is not known yet: false.
  bool get(const std::string& name, bool& achieved);
  void set(const std::string& name, bool achieved) { store_.set(name, achieved); }
  // Why what StoreStats asked for is not in the file yet; empty when all of it is.
  const std::string& unstoredReason();

 private:

  std::string folder_, path_;
  AppId_t app_ = 0;
  CSteamID user_;
  StatsStore store_;
  bool loaded_ = false, loadWanted_ = false, storeWanted_ = false;
  std::string unstored_;
  // The files were held by another program at the last try: who holds them is looked up when asked.
  bool held_ = false, holderNamed_ = false;
  // The next try waits a little after a failed one: a full disk is not tried at every frame.
  std::chrono::steady_clock::time_point notBefore_{};
};

}  // namespace steamlocal
