#include "sys/files/temp_files.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstring>
#include <ctime>

namespace tempfiles {

namespace {

// ".<target name>.luma-tmp-<six random characters>": hidden, so that listings of the folder
// never take one for a file of their own.
constexpr char kMark[] = ".luma-tmp-";
constexpr size_t kMarkLength = sizeof kMark - 1;
constexpr size_t kRandomLength = 6;
// Long target names are cut so that the temporary name stays within a file name's limit.
constexpr size_t kMaxTargetPart = 160;

bool allOf(const char* p, size_t n, int (*test)(int)) {
  for (size_t i = 0; i < n; i++)
    if (p[i] == 0 || !test(static_cast<unsigned char>(p[i]))) return false;
  return true;
}

int isDigit(int c) { return c >= '0' && c <= '9'; }
int isAlnum(int c) { return isDigit(c) || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
int isHex(int c) { return isDigit(c) || (c >= 'a' && c <= 'f'); }

// Digits then end or '-': the length of the digits, 0 when there are none.
size_t digitRun(const char* p) {
  size_t n = 0;
  while (isDigit(static_cast<unsigned char>(p[n]))) n++;
  return n;
}

// "<target>.luma-tmp-<pid>-<6 random>", the engine's and cdxhost's names before the lock.
bool isOldWriterName(const char* name, const char* mark) {
  if (mark == name) return false;
  const char* p = mark + kMarkLength;
  const size_t pid = digitRun(p);
  if (pid == 0 || pid > 10 || p[pid] != '-') return false;
  p += pid + 1;
  return allOf(p, kRandomLength, isAlnum) && p[kRandomLength] == 0;
}

// ".tmp-<pid>-<n>" and ".tmp-<pid>-<start>-<16 hex>", the Steam client's names before the lock.
bool isOldClientName(const char* name) {
  if (std::strncmp(name, ".tmp-", 5) != 0) return false;
  const char* p = name + 5;
  size_t n = digitRun(p);
  if (n == 0 || p[n] != '-') return false;
  p += n + 1;
  n = digitRun(p);
  if (n == 0) return false;
  p += n;
  if (*p == 0) return true;
  return *p == '-' && allOf(p + 1, 16, isHex) && p[17] == 0;
}

std::string randomPart() {
  static const char letters[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
  unsigned char bytes[kRandomLength];
  if (getrandom(bytes, sizeof bytes, GRND_NONBLOCK) != ssize_t(sizeof bytes)) {
    // Only a name: O_EXCL keeps two writers apart even when it repeats.
    static std::atomic<unsigned> counter{0};
    unsigned long long seed = (unsigned long long)std::time(nullptr) * 2654435761u ^ (unsigned long long)getpid() << 20 ^
                              ++counter;
    for (unsigned char& b : bytes) {
      b = static_cast<unsigned char>(seed);
      seed = seed * 6364136223846793005ull + 1442695040888963407ull;
      b ^= static_cast<unsigned char>(seed >> 56);
    }
  }
  std::string part;
  for (unsigned char b : bytes) part.push_back(letters[b % (sizeof letters - 1)]);
  return part;
}

}  // namespace

std::string folderOf(const std::string& path) {
  const size_t slash = path.rfind('/');
  if (slash == std::string::npos) return ".";
  if (slash == 0) return "/";
  return path.substr(0, slash);
}

bool isTemporaryName(const char* name) {
  const char* mark = std::strstr(name, kMark);
  if (mark == nullptr) return isOldClientName(name);
  while (const char* later = std::strstr(mark + 1, kMark)) mark = later;
  const char* random = mark + kMarkLength;
  if (name[0] == '.' && mark > name + 1 && allOf(random, kRandomLength, isAlnum) && random[kRandomLength] == 0)
    return true;
  return isOldWriterName(name, mark);
}

int createLocked(const std::string& target, unsigned mode, std::string& tempPath) {
  const std::string folder = folderOf(target);
  removeStale(folder);
  const size_t slash = target.rfind('/');
  const std::string base = target.substr(slash == std::string::npos ? 0 : slash + 1).substr(0, kMaxTargetPart);
  const std::string prefix = (slash == std::string::npos ? std::string() : target.substr(0, slash + 1)) + "." + base + kMark;
  for (int attempt = 0; attempt < 16; attempt++) {
    const std::string path = prefix + randomPart();
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (fd < 0) {
      if (errno == EEXIST) continue;
      return -1;
    }
    // Between the open and the lock a sweep could take the file for a dead writer's: then the
    // lock is busy or the file already unlinked, and the next name is tried.
    struct stat st;
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0 || ::fstat(fd, &st) != 0 || st.st_nlink == 0) {
      ::close(fd);
      continue;
    }
    if (::fchmod(fd, mode) != 0) {
      const int error = errno;
      ::unlink(path.c_str());
      ::close(fd);
      errno = error;
      return -1;
    }
    tempPath = path;
    return fd;
  }
  errno = EEXIST;
  return -1;
}

void removeStale(const std::string& folder) {
  DIR* dir = ::opendir(folder.c_str());
  if (dir == nullptr) return;
  const int at = ::dirfd(dir);
  while (dirent* e = ::readdir(dir)) {
    if (!isTemporaryName(e->d_name)) continue;
    const int fd = ::openat(at, e->d_name, O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) continue;
    struct stat held, named;
    // Unlinked only while locked here, and only when the name still leads to the locked file.
    if (::fstat(fd, &held) == 0 && S_ISREG(held.st_mode) && ::flock(fd, LOCK_EX | LOCK_NB) == 0 &&
        ::fstatat(at, e->d_name, &named, AT_SYMLINK_NOFOLLOW) == 0 && named.st_dev == held.st_dev &&
        named.st_ino == held.st_ino)
      ::unlinkat(at, e->d_name, 0);
    ::close(fd);
  }
  ::closedir(dir);
}

void syncFolderOf(const std::string& path) {
  const int folder = ::open(folderOf(path).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (folder < 0) return;
  ::fsync(folder);
  ::close(folder);
}

}  // namespace tempfiles
