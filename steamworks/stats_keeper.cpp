#include "steamworks/stats_keeper.h"

#include <cerrno>
#include <cstring>

#include "steamworks/dispatch.h"
#include "steamworks/steam_results.h"
#include "steamworks/user_lock.h"

namespace steamlocal {

namespace {
constexpr std::chrono::seconds kRetryAfterFailure{2};
// Files held by another program are tried again this often: soon after they are free, without a
// lock attempt at every frame.
constexpr std::chrono::milliseconds kRetryWhileHeld{100};
}  // namespace

void StatsKeeper::open(const std::string& userFolder, AppId_t app, CSteamID user) {
  folder_ = userFolder;
  path_ = userFolder + "/stats/" + std::to_string(app);
  app_ = app;
  user_ = user;
}

void StatsKeeper::requestLoad() {
  loadWanted_ = true;
  tryNow();
}

void StatsKeeper::requestStore() {
  storeWanted_ = true;
  notBefore_ = {};
  tryNow();
}

void StatsKeeper::pump() {
  if (std::chrono::steady_clock::now() >= notBefore_) tryNow();
}

const std::string& StatsKeeper::unstoredReason() {
  if (held_ && storeWanted_ && !holderNamed_) {
    unstored_ = whoHoldsFilesOf(folder_);
    holderNamed_ = true;
  }
  return unstored_;
}

bool StatsKeeper::get(const std::string& name, bool& achieved) {
  if (!loaded_) {
    UserFilesLock lock(folder_, LockWait::never);
    if (lock.held()) loaded_ = store_.load(path_);
  }
  if (!loaded_) return false;
  achieved = store_.get(name);
  return true;
}

void StatsKeeper::tryNow() {
  if (!loadWanted_ && !storeWanted_) return;
  UserFilesLock lock(folder_, LockWait::never);
  if (!lock.held()) {
    // Held by another program: tried again at the next pump. Cannot be taken at all: a failure.
    // Who holds them, once named, stays named while they stay held.
    const bool stillHeld = held_ && lock.busy();
    held_ = lock.busy();
    if (storeWanted_ && !(stillHeld && holderNamed_)) {
      unstored_ = lock.why();
      holderNamed_ = false;
    }
    notBefore_ = std::chrono::steady_clock::now() + (lock.busy() ? kRetryWhileHeld : kRetryAfterFailure);
    if (lock.busy()) return;
    if (loadWanted_) {
      loadWanted_ = false;
      UserStatsReceived_t answer{};
      answer.m_eResult = k_EResultFail;
      postCallback(answer);
    }
    if (storeWanted_) {
      UserStatsStored_t answer{};
      answer.m_nGameID = app_;
      answer.m_eResult = k_EResultIOFailure;
      postCallback(answer);
    }
    return;
  }
  // Read under the lock, so that a change another program makes under it (an achievements reset,
  // which checks under it that the game is not running) is seen whole or not at all.
  if (!loaded_ || loadWanted_) loaded_ = store_.load(path_);
  held_ = false;
  if (loadWanted_) {
    loadWanted_ = false;
    UserStatsReceived_t answer{};
    answer.m_nGameID = loaded_ ? app_ : 0;
    answer.m_eResult = loaded_ ? k_EResultOK : k_EResultFail;
    answer.m_steamIDUser = loaded_ ? user_ : CSteamID();
    postCallback(answer);
  }
  if (!storeWanted_) return;
  UserStatsStored_t answer{};
  answer.m_nGameID = app_;
  if (store_.save()) {
    storeWanted_ = false;
    unstored_.clear();
    answer.m_eResult = k_EResultOK;
  } else {
    const int error = errno;
    unstored_ = "cannot write " + path_ + " (" + std::strerror(error) + ")";
    notBefore_ = std::chrono::steady_clock::now() + kRetryAfterFailure;
    answer.m_eResult = error == ENOSPC || error == EDQUOT ? k_EResultDiskFull : k_EResultIOFailure;
  }
  postCallback(answer);
}

}  // namespace steamlocal
