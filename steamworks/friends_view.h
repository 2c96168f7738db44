// The friend list as the game's frame reads it: a snapshot of the friend records and of which
// local friends run which game, refreshed from disk by a thread of its own, so that asking about
// friends never touches the disk on the caller's thread and never allocates there.
#pragma once
#include <atomic>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <thread>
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
  // How often the thread reads the friend list and the friends' presence again.
  static constexpr int kRefreshMilliseconds = 250;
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

 private:
  void run();

  std::string root_;
  Profile profile_;
  mutable std::mutex lock_;
  std::condition_variable wake_;
  bool stopping_ = false;
  std::shared_ptr<const FriendSnapshot> snapshot_;
  std::atomic<unsigned> changesSeen_{0};
  std::thread thread_;
};

// The entry for id in a snapshot, or null.
const FriendEntry* findEntry(const FriendSnapshot& snapshot, CSteamID id);

}  // namespace steamlocal
