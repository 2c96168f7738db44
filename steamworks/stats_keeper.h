// The logged-in user's achievements for this game, kept in step with the user's stats file under
// the user's files lock. The caller is the game's thread, which must never stop for another
// program nor for the disk: the lock is only ever tried there, and stores are written and synced by
// the client's writer. A load that finds the lock held is done again from the callback pump; a store
// that finds it held, or that fails (a full disk), is tried again by the writer; what was asked to
// be stored stays in memory until it is, so nothing is lost while the game runs.
#pragma once
#include <chrono>
#include <mutex>
#include <string>

#include "steamworks/client_writer.h"
#include "steamworks/disk_files.h"
#include "steamworks/stats_store.h"
#include "steamworks/steam_types.h"

namespace steamlocal {

class StatsKeeper {
 public:
  void open(const std::string& userFolder, AppId_t app, CSteamID user, ClientWriter& writer);
  // RequestCurrentStats: UserStatsReceived_t once the file has been read.
  void requestLoad();
  // StoreStats: UserStatsStored_t once the changes are on the disk, and after each try that failed.
  void requestStore();
  // The callback pump's turn: a load that is asked and due.
  void pump();
  // What the game reads before its stats arrived is not known yet: false.
  bool get(const std::string& name, bool& achieved);
  void set(const std::string& name, bool achieved) { store_.set(name, achieved); }
  // Why what StoreStats asked for is not in the file yet: another program holds the user's files,
  // or the last try failed. Empty when all of it is, and while it is being written.
  const std::string& unstoredReason() const { return unstored_; }
  // StoreStats asked for something that is on its way to the disk: neither stored nor stopped yet.
  bool storing() const { return storeWanted_ && unstored_.empty(); }

 private:
  enum class Loaded { yes, notNow, cannot };
  // Reads the file when no other thread or program is at the user's files now; cannot when their
  // lock cannot be taken at all.
  Loaded loadNow();
  void tryLoad();
  // One try of the writer's job (the writer's thread): the changes last asked, written over the file.
  ClientWriter::Tried storeOnce();
  // The writer's thread: tells the game's thread why the changes are not stored, and answers the
  // failure (none while another program holds the files: that is no failure).
  void tellUnstored(const std::string& why, EResult failure);

  std::string folder_, path_;
  AppId_t app_ = 0;
  CSteamID user_;
  ClientWriter* writer_ = nullptr;
  // The game's thread's own.
  StatsStore store_;
  bool loaded_ = false, loadWanted_ = false, storeWanted_ = false;
  uint64_t askedUpTo_ = 0;  // what the last StoreStats asked for
  std::string unstored_;
  std::chrono::steady_clock::time_point loadNotBefore_{};

  // Held by whichever of this process's threads is at the user's files, so that the other does not
  // take it for another program: the game's thread only ever tries it.
  std::mutex atFiles_;
  // What the writer's next try stores; a job is queued while queued_ is set.
  std::mutex wantedMutex_;
  StatsStore::Changes wanted_;
  bool queued_ = false;

  // The writer's own: who holds the files, named once while they stay held; a file that cannot be
  // read, as it stood then, is not tried again until it changes.
  bool holderNamed_ = false;
  std::string holder_;
  bool fileUnreadable_ = false;
  FileStamp unreadableFile_;
};

}  // namespace steamlocal
