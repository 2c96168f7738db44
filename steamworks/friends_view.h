// The friend list as the game's frame reads it: a snapshot of the friend records and of which
// local friends run which game, refreshed from disk by a thread of its own, so that asking about
// friends never touches the disk on the caller's thread and never allocates there. A user of this
// root is a friend only while both hold a record of each other: half a friendship (a change that
// stopped between the two records) is no friendship, on either side.
#pragma once
#include <atomic>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "steamworks/friends_store.h"

namespace steamlocal {

struct FriendEntry {
  FriendRecord record;
  Presence presence;  // local friends only; remote ones are asked of the peer network
};
using FriendSnapshot = std::vector<FriendEntry>;

class FriendsView {
 public:
  // The thread reads the list again when the kernel tells of a change to the friend files or to
  // a local friend's presence; only where it cannot tell, this often instead.
  static constexpr int kFallbackRefreshMilliseconds = 2000;
  // The refreshing thread's name.
  static constexpr const char* kThreadName = "friend list";

  // Reads the list once, then keeps it current on its own thread until destroyed.
  FriendsView(std::string root, Profile profile);
  ~FriendsView();
  FriendsView(const FriendsView&) = delete;
  FriendsView& operator=(const FriendsView&) = delete;

  // The latest snapshot; never null. Copying the pointer allocates nothing. When this process has
  // itself changed a friend list since, the list is read again first, so that its own change
  // (a friend removed, say) holds at once.
  std::shared_ptr<const FriendSnapshot> current();
  // Reads the list again on the caller's thread (for callers that just changed it themselves).
  void refreshNow();
  // How many times the list has been read from disk so far.
  unsigned long diskReads() const { return diskReads_.load(); }
  // False when changes are found by the fallback timer rather than told by the kernel.
  bool notified() const { return notified_.load(); }

 private:
  // Reads the list; localUsers, when given, gets every user of this root a record names.
  std::shared_ptr<const FriendSnapshot> readSnapshot(std::vector<std::string>* localUsers = nullptr);
  // Reads the list and points the watches at what it depends on.
  std::shared_ptr<const FriendSnapshot> readWatched();
  void run();
  // Points the watches at the folders the list depends on; false when one cannot be made.
  // Sets added when a folder is watched that was not before.
  bool watchFolders(const std::vector<std::string>& localUsers, bool& added);
  // Reads the pending notifications; true when one of them concerns the list.
  bool drainNotifications();

  std::string root_;
  Profile profile_;
  std::string ownRecordName_;  // the name of a friend's record of this user
  std::mutex lock_;
  std::shared_ptr<const FriendSnapshot> snapshot_;
  std::atomic<unsigned> changesSeen_{0};
  std::atomic<unsigned long> diskReads_{0};
  std::atomic<bool> notified_{false};
  std::atomic<bool> stopping_{false};
  int notifyFd_ = -1;
  int stopFd_ = -1;
  // Watch descriptor and what it watches: the user's folder, its friends folder, a local friend's
  // folder (for the presence and lock files) or a local friend's friends folder (for its record
  // of this user).
  enum class Watched { user, friends, friendUser, friendRecords };
  struct Watch {
    int descriptor;
    Watched what;
    std::string path;
  };
  std::vector<Watch> watches_;
  alignas(8) char events_[4096];
  std::thread thread_;
};

// The entry for id in a snapshot, or null.
const FriendEntry* findEntry(const FriendSnapshot& snapshot, CSteamID id);

}  // namespace steamlocal
