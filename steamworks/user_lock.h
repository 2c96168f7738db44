// The lock of one user's files, held around every read-modify-write of them — by the game and
// by steamctl — so that two processes at once never lose each other's changes. Not the running
// game's presence lock ("lock", held for as long as the game runs): this one is held for the length
// of one change. A process takes a user's lock once at a time: the locks of one process do not nest.
//
// It is two flocks: on "files.lock" in the user's folder (opened there without following a link,
// so that nothing outside the folder is ever made or locked), and on the folder itself, which no
// one can delete or replace while it holds the user's files — so a files.lock deleted while held
// lets no second writer in.
#pragma once
#include <functional>
#include <string>

namespace steamlocal {

enum class LockWait {
  never,      // the game's thread: another program's lock must never stop it
  patiently,  // as long as the process's patience allows (setLockPatience)
};

// How long a process waits for a user's lock that another program holds, and how it says that it
// waits (once, after a moment, with the holder). By default it waits 10 seconds in silence.
struct LockPatience {
  int waitMs = 10000;
  std::function<void(const std::string& what)> sayWaiting;
  // Added to the reason when the wait gives up: what the user can do about it.
  std::string advice;
};
void setLockPatience(const LockPatience& patience);

// "the files of alice, held by pid 1234 (steamctl)": who holds the user's files now. It reads the
// system's lock table, which may take a while on a busy machine: never at every frame. (A lock that
// is not waited for says "held by another program".)
std::string whoHoldsFilesOf(const std::string& userFolder);

// A lock file of the root (accounts.lock, workshop/lock), taken as wait allows: its descriptor
// (release it with closeLock), or -1 with why. busy, when given, tells whether another program holds
// it (as against: it cannot be taken at all).
int takeRootLock(const std::string& path, std::string& why, LockWait wait = LockWait::patiently, bool* busy = nullptr);

class UserFilesLock {
 public:
  explicit UserFilesLock(const std::string& userFolder, LockWait wait = LockWait::patiently);
  // Both users' locks, always in the same order, so that two changes of one pair of users made at
  // once (A befriends B, B befriends A) never wait for each other.
  UserFilesLock(const std::string& oneFolder, const std::string& otherFolder, LockWait wait = LockWait::patiently);
  ~UserFilesLock();
  UserFilesLock(const UserFilesLock&) = delete;
  UserFilesLock& operator=(const UserFilesLock&) = delete;

  bool held() const { return state_ == State::held; }
  // Not held because another program holds it (as against: it cannot be taken at all).
  bool busy() const { return state_ == State::busy; }
  // When not held: who holds it, or why it cannot be taken — a sentence to show as it stands.
  const std::string& why() const { return why_; }


 private:
  // One user's two locks.
  struct Fds {
    int file = -1, folder = -1;
  };
  enum class State { held, busy, failed };
  void take(const std::string& first, const std::string& second, LockWait wait);
  void release();

  Fds first_, second_;
  State state_ = State::failed;
  std::string why_;
};

}  // namespace steamlocal
