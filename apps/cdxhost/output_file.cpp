#include "apps/cdxhost/output_file.h"

#include "apps/cdxhost/stop_signals.h"
#include "sys/files/temp_files.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>

namespace {

constexpr int kMostLinksFollowed = 40;

// The file a path leads to: through the symbolic links of its last part, even to a file that
// does not exist yet.
bool followLinks(const std::string& path, std::string& file, std::string& error) {
  file = path;
  for (int followed = 0; followed < kMostLinksFollowed; ++followed) {
    struct stat info;
    if (lstat(file.c_str(), &info) != 0 || !S_ISLNK(info.st_mode)) return true;
    std::string to(PATH_MAX, '\0');
    const ssize_t length = readlink(file.c_str(), to.data(), to.size());
    if (length <= 0 || static_cast<size_t>(length) >= to.size()) {
      error = path + ": cannot follow the link (" + std::strerror(length < 0 ? errno : ENAMETOOLONG) + ")";
      return false;
    }
    to.resize(static_cast<size_t>(length));
    file = to[0] == '/' ? to : tempfiles::folderOf(file) + "/" + to;
  }
  error = path + ": cannot create the file (" + std::strerror(ELOOP) + ")";
  return false;
}

// An existing file's permissions, but always writable by its owner, who is writing it anew.
mode_t modeFor(const std::string& file, mode_t newFileMode) {
  struct stat info;
  if (stat(file.c_str(), &info) != 0 || !S_ISREG(info.st_mode)) return newFileMode;
  return (info.st_mode & 07777) | S_IRUSR | S_IWUSR;
}

}  // namespace

bool OutputFile::begin(const std::string& path, mode_t newFileMode, std::string& error) {
  std::string targetPath;
  if (!followLinks(path, targetPath, error)) return false;
  const mode_t mode = modeFor(targetPath, newFileMode);
  abandon();
  target = targetPath;
  std::string name;
  // A stop that came between making the file and marking it for removal would leave it.
  const stopsignals::HeldBack stopsHeld;
  const int fd = tempfiles::createLocked(target, mode, name);
  if (fd < 0) {
    error = target + ": cannot create the file (" + std::strerror(errno) + ")";
    return false;
  }
  held = fd;
  temp = name;
  stopsignals::removeOnStop(temp);
  return true;
}

bool OutputFile::commit(std::string& error) {
  const bool ok = fsync(held) == 0 && std::rename(temp.c_str(), target.c_str()) == 0;
  if (!ok) {
    error = target + ": cannot put the new file in place (" + std::strerror(errno) + ")";
    abandon();
    return false;
  }
  stopsignals::keepOnStop();
  temp.clear();
  ::close(held);
  held = -1;
  // The rename itself lasts once the folder that holds it is synced.
  const int folder = ::open(tempfiles::folderOf(target).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (folder >= 0) {
    fsync(folder);
    ::close(folder);
  }
  return true;
}

void OutputFile::abandon() {
  if (temp.empty()) return;
  unlink(temp.c_str());
  stopsignals::keepOnStop();
  temp.clear();
  ::close(held);
  held = -1;
}

bool sameFile(const std::string& a, const std::string& b) {
  struct stat sa, sb;
  return stat(a.c_str(), &sa) == 0 && stat(b.c_str(), &sb) == 0 && sa.st_dev == sb.st_dev && sa.st_ino == sb.st_ino;
}
