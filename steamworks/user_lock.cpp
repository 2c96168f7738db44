#include "steamworks/user_lock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <thread>

#include "steamworks/disk_files.h"
#include "steamworks/lock_holder.h"

namespace steamlocal {

namespace {
LockPatience g_patience;

enum class Try { taken, busy, failed };

std::string ownerOf(const std::string& folder) {
  const size_t slash = folder.find_last_of('/');
  return "the files of " + (slash == std::string::npos ? folder : folder.substr(slash + 1));
}

std::string spanText(int ms) {
  return ms % 1000 == 0 ? std::to_string(ms / 1000) + " s" : std::to_string(ms) + " ms";
}

bool sameFile(const struct stat& a, const struct stat& b) { return a.st_dev == b.st_dev && a.st_ino == b.st_ino; }

void closeBoth(int& file, int& folderFd) {
  if (file >= 0) ::close(file);
  if (folderFd >= 0) ::close(folderFd);
  file = folderFd = -1;
}

// "held by pid 1234 (steamctl)" when describe is set; reading the system's lock table may take a
// while on a busy machine, so it is done only when the words will be shown.
std::string heldBy(int fd, bool describe) { return "held by " + (describe ? lockHolderOf(fd) : "another program"); }

// The lock of fd (the file or folder at path, one of folder's user's locks), without waiting: busy
// with why naming its holder, or failed with why naming the error.
Try lockNow(int fd, const std::string& path, const std::string& folder, bool describe, std::string& why) {
  if (::flock(fd, LOCK_EX | LOCK_NB) == 0) return Try::taken;
  const int error = errno;
  why = error == EWOULDBLOCK ? ownerOf(folder) + ", " + heldBy(fd, describe)
                             : "cannot lock " + path + " (" + std::strerror(error) + ")";
  return error == EWOULDBLOCK ? Try::busy : Try::failed;
}

// The lock of one user's folder, without waiting. heldFile and heldFolder are the locks this
// process took just before (the other user of a pair), or -1: a folder or files.lock that is
// theirs under another name (a link) is held already, and locking it again would wait for itself.
Try tryFolder(const std::string& folder, int heldFile, int heldFolder, bool describe, int& file, int& folderFd,
              std::string& why) {
  struct stat held[2];
  const bool haveHeld = heldFile >= 0 && fstat(heldFile, &held[0]) == 0 && fstat(heldFolder, &held[1]) == 0;
  // A files.lock replaced between its open and its lock is opened again; a few rounds are plenty
  // unless someone replaces it on purpose.
  for (int round = 0; round < 16; round++) {
    folderFd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (folderFd < 0) {
      why = "cannot lock " + ownerOf(folder) + ": cannot open " + folder + " (" + std::strerror(errno) + ")";
      return Try::failed;
    }
    const std::string path = folder + "/files.lock";
    file = ::openat(folderFd, "files.lock", O_RDWR | O_CREAT | O_NOFOLLOW | O_CLOEXEC | O_NOCTTY | O_NONBLOCK, 0600);
    struct stat opened, folderStat, named;
    if (file < 0) {
      const int error = errno;
      why = "cannot lock " + ownerOf(folder) + ": " + path +
            (error == ELOOP ? std::string(" is a symbolic link, not a lock file: remove it")
                            : " cannot be opened (" + std::string(std::strerror(error)) + ")");
      closeBoth(file, folderFd);
      return Try::failed;
    }
    if (fstat(file, &opened) != 0 || fstat(folderFd, &folderStat) != 0 || !S_ISREG(opened.st_mode)) {
      why = "cannot lock " + ownerOf(folder) + ": " + path + " is not a plain file: remove it";
      closeBoth(file, folderFd);
      return Try::failed;
    }
    const Try fileLocked =
        haveHeld && sameFile(opened, held[0]) ? Try::taken : lockNow(file, path, folder, describe, why);
    if (fileLocked != Try::taken) {
      closeBoth(file, folderFd);
      return fileLocked;
    }
    // Locked, but maybe a file that is no longer files.lock: the lock that counts is the one named.
    if (fstatat(folderFd, "files.lock", &named, AT_SYMLINK_NOFOLLOW) != 0 || !sameFile(named, opened)) {
      closeBoth(file, folderFd);
      continue;
    }
    const Try folderLocked =
        haveHeld && sameFile(folderStat, held[1]) ? Try::taken : lockNow(folderFd, folder, folder, describe, why);
    if (folderLocked != Try::taken) {
      closeBoth(file, folderFd);
      return folderLocked;
    }
    return Try::taken;
  }
  why = ownerOf(folder) + " (" + folder + "/files.lock is replaced again and again)";
  return Try::busy;
}

// Runs attempt until it takes its lock, fails, or (waiting patiently) the process's patience runs
// out; says once that it waits. attempt is told when its words will be shown (to name the holder).
// why is attempt's last word, or that the wait gave up.
Try tryPatiently(LockWait wait, std::string& why, const std::function<Try(bool describe)>& attempt) {
  using Clock = std::chrono::steady_clock;
  const auto start = Clock::now();
  // Said once the wait is more than a moment, so that the short waits of two changes at once stay quiet.
  const auto sayAfter = std::chrono::milliseconds(200);
  const Clock::duration limit = std::chrono::milliseconds(g_patience.waitMs);
  auto pause = std::chrono::milliseconds(1);
  bool said = false;
  for (;;) {
    const Clock::duration waited = Clock::now() - start;
    const bool last = wait == LockWait::patiently && waited >= limit;
    const bool sayNow = wait == LockWait::patiently && !said && g_patience.sayWaiting && waited >= sayAfter;
    const Try result = attempt(last || sayNow);
    if (result == Try::taken) why.clear();
    if (result != Try::busy || wait == LockWait::never) return result;
    if (last) {
      why = "gave up after " + spanText(g_patience.waitMs) + " waiting for " + why + g_patience.advice;
      return result;
    }
    if (sayNow) {
      g_patience.sayWaiting(why);
      said = true;
    }
    Clock::duration nap = std::min<Clock::duration>(pause, limit - waited);
    if (!said && g_patience.sayWaiting && waited < sayAfter) nap = std::min<Clock::duration>(nap, sayAfter - waited);
    std::this_thread::sleep_for(std::max<Clock::duration>(nap, Clock::duration::zero()));
    pause = std::min(pause * 2, std::chrono::milliseconds(50));
  }
}
}  // namespace

void setLockPatience(const LockPatience& patience) { g_patience = patience; }

std::string whoHoldsFilesOf(const std::string& userFolder) {
  const int folderFd = ::open(userFolder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (folderFd < 0) return ownerOf(userFolder) + ", held by another program";
  const int file = ::openat(folderFd, "files.lock", O_RDONLY | O_NOFOLLOW | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
  // The holder of files.lock, or of the folder when files.lock was deleted under it.
  std::string holder = file >= 0 ? lockHolderOf(file) : "another program";
  if (holder == "another program") holder = lockHolderOf(folderFd);
  if (file >= 0) ::close(file);
  ::close(folderFd);
  return ownerOf(userFolder) + ", held by " + holder;
}

UserFilesLock::UserFilesLock(const std::string& userFolder, LockWait wait) { take(userFolder, std::string(), wait); }

UserFilesLock::UserFilesLock(const std::string& oneFolder, const std::string& otherFolder, LockWait wait) {
  const bool pair = oneFolder != otherFolder;
  if (!pair)
    take(oneFolder, std::string(), wait);
  else if (oneFolder < otherFolder)
    take(oneFolder, otherFolder, wait);
  else
    take(otherFolder, oneFolder, wait);
}

UserFilesLock::~UserFilesLock() { release(); }

void UserFilesLock::release() {
  closeBoth(second_.file, second_.folder);
  closeBoth(first_.file, first_.folder);
}

void UserFilesLock::take(const std::string& first, const std::string& second, LockWait wait) {
  const Try result = tryPatiently(wait, why_, [&](bool describe) {
    Try r = tryFolder(first, -1, -1, describe, first_.file, first_.folder, why_);
    if (r == Try::taken && !second.empty()) {
      r = tryFolder(second, first_.file, first_.folder, describe, second_.file, second_.folder, why_);
      if (r != Try::taken) release();
    }
    return r;
  });
  state_ = result == Try::taken ? State::held : result == Try::busy ? State::busy : State::failed;
}

int takeRootLock(const std::string& path, std::string& why, LockWait wait, bool* busy) {
  int fd = -1;
  const Try result = tryPatiently(wait, why, [&](bool describe) {
    fd = takeLock(path, true, false);
    if (fd >= 0) return Try::taken;
    const int error = errno;
    const int probe = ::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK);
    if (error == EWOULDBLOCK && probe >= 0) {
      why = path + ", " + heldBy(probe, describe);
      ::close(probe);
      return Try::busy;
    }
    if (probe >= 0) ::close(probe);
    why = "cannot lock " + path + " (" + std::strerror(error == EWOULDBLOCK ? EIO : error) + ")";
    return Try::failed;
  });
  if (busy) *busy = result == Try::busy;
  return result == Try::taken ? fd : -1;
}

}  // namespace steamlocal
