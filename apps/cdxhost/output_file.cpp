#include "apps/cdxhost/output_file.h"

#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <cstring>

namespace {

// "<target>.luma-tmp-<writer pid>-<six random characters>", the game's own temporary names, so
// that what a killed writer left behind is told apart from anything else in the folder.
constexpr char kTempMark[] = ".luma-tmp-";
constexpr size_t kTempRandom = 6;

std::string folderOf(const std::string& path) {
  const size_t slash = path.rfind('/');
  if (slash == std::string::npos) return ".";
  if (slash == 0) return "/";
  return path.substr(0, slash);
}

// The writer's process id when name is one of our temporary names; else 0.
long tempWriter(const char* name) {
  const char* mark = std::strstr(name, kTempMark);
  if (mark == nullptr || mark == name) return 0;
  while (const char* later = std::strstr(mark + 1, kTempMark)) mark = later;
  const char* p = mark + sizeof kTempMark - 1;
  long pid = 0;
  const char* digits = p;
  while (std::isdigit(static_cast<unsigned char>(*p)) && p - digits < 10) pid = pid * 10 + (*p++ - '0');
  if (p == digits || *p++ != '-') return 0;
  for (size_t i = 0; i < kTempRandom; i++, p++)
    if (!std::isalnum(static_cast<unsigned char>(*p))) return 0;
  return *p == '\0' ? pid : 0;
}

// Removes the temporary files in folder whose writer no longer runs (one killed mid-write).
void removeStaleTemps(const std::string& folder) {
  DIR* dir = opendir(folder.c_str());
  if (dir == nullptr) return;
  while (dirent* e = readdir(dir)) {
    const long pid = tempWriter(e->d_name);
    if (pid <= 0 || pid == static_cast<long>(getpid())) continue;
    if (kill(static_cast<pid_t>(pid), 0) == 0 || errno == EPERM) continue;
    struct stat st;
    if (fstatat(dirfd(dir), e->d_name, &st, AT_SYMLINK_NOFOLLOW) == 0 && S_ISREG(st.st_mode))
      unlinkat(dirfd(dir), e->d_name, 0);
  }
  closedir(dir);
}

}  // namespace

bool OutputFile::begin(const std::string& targetPath, mode_t mode, std::string& error) {
  abandon();
  target = targetPath;
  removeStaleTemps(folderOf(target));
  std::string name = target + kTempMark + std::to_string(getpid()) + "-" + std::string(kTempRandom, 'X');
  const int fd = mkostemp(name.data(), O_CLOEXEC);
  if (fd < 0) {
    error = target + ": cannot create the file (" + std::strerror(errno) + ")";
    return false;
  }
  fchmod(fd, mode);
  ::close(fd);
  temp = name;
  return true;
}

bool OutputFile::commit(std::string& error) {
  const int fd = ::open(temp.c_str(), O_RDONLY | O_CLOEXEC);
  bool ok = fd >= 0 && fsync(fd) == 0;
  if (fd >= 0) ::close(fd);
  ok = ok && std::rename(temp.c_str(), target.c_str()) == 0;
  if (!ok) {
    error = target + ": cannot put the new file in place (" + std::strerror(errno) + ")";
    abandon();
    return false;
  }
  temp.clear();
  // The rename itself lasts once the folder that holds it is synced.
  const int folder = ::open(folderOf(target).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (folder >= 0) {
    fsync(folder);
    ::close(folder);
  }
  return true;
}

void OutputFile::abandon() {
  if (temp.empty()) return;
  unlink(temp.c_str());
  temp.clear();
}

bool sameFile(const std::string& a, const std::string& b) {
  struct stat sa, sb;
  return stat(a.c_str(), &sa) == 0 && stat(b.c_str(), &sb) == 0 && sa.st_dev == sb.st_dev && sa.st_ino == sb.st_ino;
}
