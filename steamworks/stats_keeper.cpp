#include "steamworks/stats_keeper.h"

#include <cerrno>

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

void StatsKeeper::open(const std::string& userFolder, AppId_t app, CSteamID user, ClientWriter& writer) {
  folder_ = userFolder;
  path_ = userFolder + "/stats/" + std::to_string(app);
  app_ = app;
  user_ = user;
  writer_ = &writer;
}

StatsKeeper::Loaded StatsKeeper::loadNow() {
  // The writer is at the files (storing): soon.
  std::unique_lock<std::mutex> atFiles(atFiles_, std::try_to_lock);
  if (!atFiles.owns_lock()) return Loaded::notNow;
  // Read under the lock, so that a change another program makes under it (an achievements reset,
  // which checks under it that the game is not running) is seen whole or not at all.
  UserFilesLock lock(folder_, LockWait::never);
  if (!lock.held()) return lock.busy() ? Loaded::notNow : Loaded::cannot;
  loaded_ = store_.load(path_);
  return Loaded::yes;
}

void StatsKeeper::requestLoad() {
  loadWanted_ = true;
  tryLoad();
}

void StatsKeeper::pump() {
  if (loadWanted_ && std::chrono::steady_clock::now() >= loadNotBefore_) tryLoad();
}

void StatsKeeper::tryLoad() {
  const Loaded loaded = loadNow();
  if (loaded == Loaded::notNow) {
    loadNotBefore_ = std::chrono::steady_clock::now() + kRetryWhileHeld;
    return;
  }
  loadWanted_ = false;
  const bool ok = loaded == Loaded::yes && loaded_;
  UserStatsReceived_t answer{};
  answer.m_nGameID = ok ? app_ : 0;
  answer.m_eResult = ok ? k_EResultOK : k_EResultFail;
  answer.m_steamIDUser = ok ? user_ : CSteamID();
  postCallback(answer);
}

bool StatsKeeper::get(const std::string& name, bool& achieved) {
  if (!loaded_) loadNow();
  if (!loaded_) return false;
  achieved = store_.get(name);
  return true;
}

void StatsKeeper::requestStore() {
  storeWanted_ = true;
  const StatsStore::Changes changes = store_.unstored();
  askedUpTo_ = changes.upTo;
  bool queue = false;
  {
    std::lock_guard<std::mutex> lock(wantedMutex_);
    wanted_ = changes;
    queue = !queued_;
    queued_ = true;
  }
  // One job at a time: it stores whatever was asked last when it tries.
  if (queue) writer_->add(ClientWriter::statsQueue, [this] { return storeOnce(); });
}

void StatsKeeper::tellUnstored(const std::string& why, EResult failure) {
  writer_->answer([this, why, failure] {
    unstored_ = why;
    if (failure == k_EResultNone) return;
    UserStatsStored_t answer{};
    answer.m_nGameID = app_;
    answer.m_eResult = failure;
    postCallback(answer);
  });
}

ClientWriter::Tried StatsKeeper::storeOnce() {
  StatsStore::Changes changes;
  {
    std::lock_guard<std::mutex> lock(wantedMutex_);
    changes = wanted_;
  }
  std::lock_guard<std::mutex> atFiles(atFiles_);
  UserFilesLock lock(folder_, LockWait::never);
  if (!lock.held()) {
    if (!lock.busy()) {
      holderNamed_ = false;
      tellUnstored(lock.why(), k_EResultIOFailure);
      return ClientWriter::Tried::again(kRetryAfterFailure);
    }
    // Reading the system's lock table may take a while: once while they stay held.
    if (!holderNamed_) holder_ = whoHoldsFilesOf(folder_);
    if (!holderNamed_) tellUnstored(holder_, k_EResultNone);
    holderNamed_ = true;
    return ClientWriter::Tried::again(kRetryWhileHeld);
  }
  holderNamed_ = false;
  // Said already, and tried again only once someone has changed it: nothing else would mend it.
  if (fileUnreadable_ && stampOf(path_) == unreadableFile_) return ClientWriter::Tried::again(kRetryAfterFailure);
  fileUnreadable_ = false;
  StatsStore::FileContent written;
  std::string why;
  switch (StatsStore::writeChanges(path_, changes, written, why)) {
    case StatsStore::Written::cannotRead:
      fileUnreadable_ = true;
      unreadableFile_ = stampOf(path_);
      tellUnstored(why, k_EResultIOFailure);
      return ClientWriter::Tried::again(kRetryAfterFailure);
    case StatsStore::Written::cannotWrite:
      tellUnstored(why, errno == ENOSPC || errno == EDQUOT ? k_EResultDiskFull : k_EResultIOFailure);
      return ClientWriter::Tried::again(kRetryAfterFailure);
    case StatsStore::Written::yes:
      break;
  }
  bool askedMore = false;
  {
    std::lock_guard<std::mutex> lock(wantedMutex_);
    askedMore = wanted_.upTo != changes.upTo;
    if (!askedMore) queued_ = false;
  }
  writer_->answer([this, changes, written = std::move(written)]() mutable {
    // The file was read under the lock for this store: what it holds is known now.
    store_.stored(changes, std::move(written));
    loaded_ = true;
    if (changes.upTo >= askedUpTo_) storeWanted_ = false;
    unstored_.clear();
    UserStatsStored_t answer{};
    answer.m_nGameID = app_;
    answer.m_eResult = k_EResultOK;
    postCallback(answer);
  });
  return askedMore ? ClientWriter::Tried::again({}) : ClientWriter::Tried::finished();
}

}  // namespace steamlocal
