#include "steamworks/user_lock.h"

#include "steamworks/disk_files.h"

namespace steamlocal {

namespace {
int lockOf(const std::string& userFolder) { return takeLock(userFolder + "/files.lock", true, true); }
}  // namespace

UserFilesLock::UserFilesLock(const std::string& userFolder) : first_(lockOf(userFolder)) {}

UserFilesLock::UserFilesLock(const std::string& oneFolder, const std::string& otherFolder)
    : pair_(oneFolder != otherFolder) {
  if (!pair_) {
    first_ = lockOf(oneFolder);
    return;
  }
  const bool inOrder = oneFolder < otherFolder;
  first_ = lockOf(inOrder ? oneFolder : otherFolder);
  if (first_ >= 0) second_ = lockOf(inOrder ? otherFolder : oneFolder);
}

UserFilesLock::~UserFilesLock() {
  closeLock(second_);
  closeLock(first_);
}

}  // namespace steamlocal
