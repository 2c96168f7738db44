// The lock of one user's files, held around every read-modify-write of them — by the game and
// by steamctl — so that two processes at once never lose each other's changes. Not the running
// game's presence lock ("lock", held for as long as the game runs): this one ("files.lock") is
// held for the length of one change. A process takes a user's lock once at a time: the locks of
// one process do not nest.
#pragma once
#include <string>

namespace steamlocal {

class UserFilesLock {
 public:
  // Waits for the lock of the user whose folder this is.
  explicit UserFilesLock(const std::string& userFolder);
  // Waits for both users' locks, always in the same order, so that two changes of one pair of
  // users made at once (A befriends B, B befriends A) never wait for each other.
  UserFilesLock(const std::string& oneFolder, const std::string& otherFolder);
  ~UserFilesLock();
  UserFilesLock(const UserFilesLock&) = delete;
  UserFilesLock& operator=(const UserFilesLock&) = delete;
  // False when a lock could not be taken (the folder is missing or not writable).
  bool held() const { return first_ >= 0 && (!pair_ || second_ >= 0); }

 private:
  int first_ = -1, second_ = -1;
  bool pair_ = false;
};

}  // namespace steamlocal
