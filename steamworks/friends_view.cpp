#include "steamworks/friends_view.h"

#include <poll.h>
#include <pthread.h>
#include <sys/eventfd.h>
#include <sys/inotify.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstring>
#include <mutex>

namespace steamlocal {

namespace {
// A refresh reads the disk and allocates on this thread. A fork() in the middle of one (the
// message box's process) would hand the child an allocator locked by a thread it does not have,
// under the sanitizers' allocators at least; so a fork waits for the refresh to end.
std::mutex refreshGate;

void holdRefreshesAcrossForks() {
  static std::once_flag registered;
  std::call_once(registered, [] {
    pthread_atfork([] { refreshGate.lock(); }, [] { refreshGate.unlock(); }, [] { refreshGate.unlock(); });
  });
}

// Friend records are replaced by rename and removed by unlink; a record written in place shows
// as a close after writing. Temporary files (dot names) are not records.
constexpr uint32_t kFriendsFolderEvents = IN_MOVED_TO | IN_MOVED_FROM | IN_DELETE | IN_CLOSE_WRITE;
// In a user's folder: the friends folder appearing or going, a friend's presence written or
// removed, and its lock closed (a game that dies releases its lock, and its presence with it).
constexpr uint32_t kUserFolderEvents = IN_CREATE | IN_MOVED_TO | IN_MOVED_FROM | IN_DELETE | IN_CLOSE_WRITE;

bool sameName(const char* name, const char* wanted) { return std::strcmp(name, wanted) == 0; }
}  // namespace

FriendsView::FriendsView(std::string root, Profile profile)
    : root_(std::move(root)),
      profile_(std::move(profile)),
      ownRecordName_(std::to_string(profile_.account)),
      changesSeen_(friendListChanges()) {
  notifyFd_ = inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
  stopFd_ = eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC);
  bool added = false;
  notified_ = notifyFd_ >= 0 && stopFd_ >= 0 && watchFolders({}, added);
  snapshot_ = readWatched();
  holdRefreshesAcrossForks();
  thread_ = std::thread([this] { run(); });
}

FriendsView::~FriendsView() {
  stopping_ = true;
  const uint64_t one = 1;
  if (stopFd_ >= 0 && write(stopFd_, &one, sizeof one) != sizeof one) {
    // An eventfd write fails only at its counter's limit, which one stop never reaches.
  }
  if (thread_.joinable()) thread_.join();
  if (notifyFd_ >= 0) close(notifyFd_);
  if (stopFd_ >= 0) close(stopFd_);
}

std::shared_ptr<const FriendSnapshot> FriendsView::current() {
  if (changesSeen_.load() != friendListChanges()) refreshNow();
  std::lock_guard guard(lock_);
  return snapshot_;
}

void FriendsView::refreshNow() {
  changesSeen_ = friendListChanges();
  auto fresh = readSnapshot();
  std::lock_guard guard(lock_);
  snapshot_ = std::move(fresh);
}

std::shared_ptr<const FriendSnapshot> FriendsView::readWatched() {
  // Watches before reads: a change in between is then told, not missed. A friend's folder is
  // watched only once the list names it, so a newly watched folder means one more read.
  std::vector<std::string> localUsers;
  auto snapshot = readSnapshot(&localUsers);
  for (int round = 0; notified_ && round < 4; round++) {
    bool added = false;
    if (!watchFolders(localUsers, added)) notified_ = false;
    if (!added) break;
    snapshot = readSnapshot(&localUsers);
  }
  return snapshot;
}

std::shared_ptr<const FriendSnapshot> FriendsView::readSnapshot(std::vector<std::string>* localUsers) {
  diskReads_++;
  if (localUsers) localUsers->clear();
  auto snapshot = std::make_shared<FriendSnapshot>();
  for (FriendRecord& record : loadFriends(profile_)) {
    FriendEntry entry;
    if (!record.localUser.empty()) {
      if (localUsers) localUsers->push_back(record.localUser);
      if (!holdsFriendRecord(root_, record.localUser, profile_.steamId())) continue;
      entry.presence = readPresence(root_, record.localUser);
    }
    entry.record = std::move(record);
    snapshot->push_back(std::move(entry));
  }
  return snapshot;
}

bool FriendsView::watchFolders(const std::vector<std::string>& localUsers, bool& added) {
  std::vector<Watch> wanted;
  wanted.push_back({-1, Watched::user, profile_.folder});
  wanted.push_back({-1, Watched::friends, profile_.folder + "/friends"});
  for (const std::string& user : localUsers) {
    wanted.push_back({-1, Watched::friendUser, userFolder(root_, user)});
    wanted.push_back({-1, Watched::friendRecords, userFolder(root_, user) + "/friends"});
  }
  bool complete = true;
  for (Watch& w : wanted) {
    const bool records = w.what == Watched::friends || w.what == Watched::friendRecords;
    w.descriptor = inotify_add_watch(notifyFd_, w.path.c_str(),
                                     (records ? kFriendsFolderEvents : kUserFolderEvents) | IN_ONLYDIR);
    // A friends folder not made yet is seen arriving in the user's folder; a friend's folder
    // that does not exist holds no presence. Anything else (no watches left) needs the timer.
    if (w.descriptor < 0 && errno != ENOENT) complete = false;
    if (w.descriptor < 0) continue;
    bool known = false;
    for (const Watch& old : watches_) known |= old.descriptor == w.descriptor;
    added |= !known;
  }
  for (const Watch& old : watches_) {
    bool kept = false;
    for (const Watch& w : wanted) kept |= w.descriptor == old.descriptor;
    if (!kept) inotify_rm_watch(notifyFd_, old.descriptor);
  }
  watches_ = std::move(wanted);
  return complete;
}

bool FriendsView::drainNotifications() {
  bool relevant = false;
  for (;;) {
    const ssize_t n = read(notifyFd_, events_, sizeof events_);
    if (n <= 0) return relevant;  // EAGAIN: all read
    for (ssize_t at = 0; at + ssize_t(sizeof(inotify_event)) <= n;) {
      const auto* e = reinterpret_cast<const inotify_event*>(events_ + at);
      at += ssize_t(sizeof(inotify_event) + e->len);
      if (e->mask & IN_Q_OVERFLOW) {
        relevant = true;  // events were lost
        continue;
      }
      const char* name = e->len ? e->name : "";
      for (const Watch& w : watches_) {
        if (w.descriptor != e->wd) continue;
        if (e->mask & IN_IGNORED) {
          relevant = true;  // a watched folder went away: read and watch anew
          continue;
        }
        switch (w.what) {
          case Watched::user: relevant |= sameName(name, "friends"); break;
          case Watched::friends: relevant |= name[0] != 0 && name[0] != '.'; break;
          case Watched::friendUser:
            // A presence is only ever replaced by rename: its writer's close after the rename
            // tells nothing new, and counting it would read the list twice for one start.
            relevant |= (sameName(name, "presence") && !(e->mask & IN_CLOSE_WRITE)) || sameName(name, "lock") ||
                        sameName(name, "friends");
            break;
          case Watched::friendRecords: relevant |= sameName(name, ownRecordName_.c_str()); break;
        }
      }
    }
  }
}

void FriendsView::run() {
  // Named, so that allocation counts can tell its work from the frame's.
  pthread_setname_np(pthread_self(), kThreadName);
  while (!stopping_.load()) {
    pollfd fds[2] = {{stopFd_, POLLIN, 0}, {notifyFd_, POLLIN, 0}};
    const bool notifying = notified_.load();
    // Notified means an event descriptor to stop by; without one the stop flag is seen in time.
    const int ready = poll(fds, notifying ? 2 : 1, notifying ? -1 : kFallbackRefreshMilliseconds);
    if (ready < 0 && errno != EINTR) break;
    if (fds[0].revents || stopping_.load()) break;
    if (notifying && !(fds[1].revents && drainNotifications())) continue;
    if (!notifying && ready != 0) continue;
    std::lock_guard gate(refreshGate);
    const unsigned changes = friendListChanges();
    auto fresh = readWatched();
    changesSeen_ = changes;
    {
      std::lock_guard guard(lock_);
      // The old snapshot is freed below, on this thread, unless a reader still holds it.
      std::swap(snapshot_, fresh);
    }
    fresh.reset();
  }
}

const FriendEntry* findEntry(const FriendSnapshot& snapshot, CSteamID id) {
  for (const FriendEntry& e : snapshot)
    if (e.record.id == id) return &e;
  return nullptr;
}

}  // namespace steamlocal
