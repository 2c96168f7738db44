#include "steamworks/friends_view.h"

#include <pthread.h>

#include <chrono>
#include <mutex>

namespace steamlocal {

namespace {
std::shared_ptr<const FriendSnapshot> readSnapshot(const std::string& root, const Profile& profile) {
  auto snapshot = std::make_shared<FriendSnapshot>();
  for (FriendRecord& record : loadFriends(profile)) {
    FriendEntry entry;
    if (!record.localUser.empty()) entry.presence = readPresence(root, record.localUser);
    entry.record = std::move(record);
    snapshot->push_back(std::move(entry));
  }
  return snapshot;
}
// A refresh reads the disk and allocates on this thread. A fork() in the middle of one (tests
// start second clients that way) would hand the child an allocator locked by a thread it does
// not have, under the sanitizers' allocators at least; so a fork waits for the refresh to end.
std::mutex refreshGate;

void holdRefreshesAcrossForks() {
  static std::once_flag registered;
  std::call_once(registered, [] {
    pthread_atfork([] { refreshGate.lock(); }, [] { refreshGate.unlock(); }, [] { refreshGate.unlock(); });
  });
}
}  // namespace

FriendsView::FriendsView(std::string root, Profile profile)
    : root_(std::move(root)), profile_(std::move(profile)), changesSeen_(friendListChanges()) {
  snapshot_ = readSnapshot(root_, profile_);
  holdRefreshesAcrossForks();
  thread_ = std::thread([this] { run(); });
}

FriendsView::~FriendsView() {
  {
    std::lock_guard guard(lock_);
    stopping_ = true;
  }
  wake_.notify_all();
  if (thread_.joinable()) thread_.join();
}

std::shared_ptr<const FriendSnapshot> FriendsView::current() {
  if (changesSeen_.load() != friendListChanges()) refreshNow();
  std::lock_guard guard(lock_);
  return snapshot_;
}

void FriendsView::refreshNow() {
  changesSeen_ = friendListChanges();
  auto fresh = readSnapshot(root_, profile_);
  std::lock_guard guard(lock_);
  snapshot_ = std::move(fresh);
}

void FriendsView::run() {
  // Named, so that allocation counts can tell its work from the frame's.
  pthread_setname_np(pthread_self(), kThreadName);
  std::unique_lock guard(lock_);
  while (!stopping_) {
    wake_.wait_for(guard, std::chrono::milliseconds(kRefreshMilliseconds), [this] { return stopping_; });
    if (stopping_) break;
    guard.unlock();
    {
      std::lock_guard gate(refreshGate);
      const unsigned changes = friendListChanges();
      auto fresh = readSnapshot(root_, profile_);
      changesSeen_ = changes;
      guard.lock();
      // The old snapshot is freed here, on this thread, unless a reader still holds it.
      std::swap(snapshot_, fresh);
      guard.unlock();
      fresh.reset();
    }
    guard.lock();
  }
}

const FriendEntry* findEntry(const FriendSnapshot& snapshot, CSteamID id) {
  for (const FriendEntry& e : snapshot)
    if (e.record.id == id) return &e;
  return nullptr;
}

}  // namespace steamlocal
