#include "steamworks/disk_files.h"

#include "sys/files/temp_files.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstring>

namespace steamlocal {

namespace {
bool writeAll(int fd, const void* data, size_t size) {
  const char* p = static_cast<const char*>(data);
  while (size > 0) {
    ssize_t n = ::write(fd, p, size);
    if (n < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    p += n;
    size -= size_t(n);
  }
  return true;
}

// Opens a file to read it without waiting: a named pipe in its place would wait for a writer.
int openToRead(const std::string& path) { return ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY); }

std::atomic<SyncHook> g_syncHook{nullptr};

// "a named pipe" for what is not a plain file, else null.
const char* kindOf(mode_t mode) {
  if (S_ISDIR(mode)) return "a folder";
  if (S_ISFIFO(mode)) return "a named pipe";
  if (S_ISCHR(mode)) return "a character device";
  if (S_ISBLK(mode)) return "a block device";
  if (S_ISSOCK(mode)) return "a socket";
  if (S_ISLNK(mode)) return "a link that leads nowhere";
  return S_ISREG(mode) ? nullptr : "not a plain file";
}

}  // namespace

std::string whyUnreadable(const std::string& path, size_t maxBytes) {
  struct stat named, st;
  if (::lstat(path.c_str(), &named) != 0) return "cannot read " + path + " (" + std::strerror(errno) + ")";
  std::string what = path + " is ";
  st = named;
  if (S_ISLNK(named.st_mode)) {
    char target[4096];
    const ssize_t n = ::readlink(path.c_str(), target, sizeof target - 1);
    what += "a link to " + std::string(target, n > 0 ? size_t(n) : 0) + ", ";
    if (::stat(path.c_str(), &st) != 0) st = named;
  }
  if (const char* kind = kindOf(st.st_mode)) return what + kind + ", not a file";
  if (uint64_t(st.st_size) > maxBytes)
    return what + "too large (" + std::to_string(st.st_size) + " bytes, at most " + std::to_string(maxBytes) + ")";
  const int fd = openToRead(path);
  if (fd < 0) return "cannot read " + path + " (" + std::strerror(errno) + ")";
  // Readable now: it was changed meanwhile, or reading it failed part way.
  ::close(fd);
  return "cannot read " + path + " (" + std::strerror(EIO) + ")";
}

FileStamp stampOf(const std::string& path) {
  FileStamp stamp;
  struct stat st;
  if (::lstat(path.c_str(), &st) != 0) return stamp;
  stamp.there = true;
  stamp.device = uint64_t(st.st_dev);
  stamp.inode = uint64_t(st.st_ino);
  stamp.size = uint64_t(st.st_size);
  stamp.mode = unsigned(st.st_mode);
  stamp.changedNs = int64_t(st.st_ctim.tv_sec) * 1000000000 + st.st_ctim.tv_nsec;
  return stamp;
}

void setSyncHook(SyncHook hook) { g_syncHook.store(hook); }

bool readWholeFile(const std::string& path, std::string& out, size_t maxBytes) {
  out.clear();
  int fd = openToRead(path);
  if (fd < 0) return false;
  struct stat st;
  if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || size_t(st.st_size) > maxBytes) {
    ::close(fd);
    return false;
  }
  out.reserve(size_t(st.st_size));
  char buf[65536];
  for (;;) {
    ssize_t n = ::read(fd, buf, sizeof buf);
    if (n < 0) {
      if (errno == EINTR) continue;
      ::close(fd);
      return false;
    }
    if (n == 0) break;
    if (out.size() + size_t(n) > maxBytes) {
      ::close(fd);
      return false;
    }
    out.append(buf, size_t(n));
  }
  ::close(fd);
  return true;
}

bool readFileHead(const std::string& path, std::string& out, size_t maxBytes, int64_t* fileSize) {
  out.clear();
  int fd = openToRead(path);
  if (fd < 0) return false;
  struct stat st;
  if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    ::close(fd);
    return false;
  }
  out.resize(std::min(maxBytes, size_t(st.st_size)));
  size_t got = 0;
  while (got < out.size()) {
    ssize_t n = ::pread(fd, out.data() + got, out.size() - got, off_t(got));
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    got += size_t(n);
  }
  ::close(fd);
  out.resize(got);
  if (fileSize) *fileSize = int64_t(st.st_size);
  return true;
}

bool writeBytesAtomic(const std::string& path, const void* data, size_t size, unsigned mode) {
  std::string temp;
  const int fd = tempfiles::createLocked(path, mode, temp);
  if (fd < 0) return false;
  // Renamed while its descriptor still holds the lock, so that no sweep takes it for a dead one.
  bool ok = writeAll(fd, data, size);
  if (ok) {
    if (const SyncHook hook = g_syncHook.load()) hook(path);
  }
  ok = ok && ::fsync(fd) == 0 && ::rename(temp.c_str(), path.c_str()) == 0;
  const int error = errno;
  if (!ok) ::unlink(temp.c_str());
  ok = (::close(fd) == 0) && ok;
  if (!ok) {
    errno = error;
    return false;
  }
  tempfiles::syncFolderOf(path);
  return true;
}

bool makeFolders(const std::string& path, unsigned mode) {
  if (path.empty()) return false;
  std::string partial;
  size_t pos = 0;
  while (pos != std::string::npos) {
    pos = path.find('/', pos + 1);
    partial = path.substr(0, pos);
    if (partial.empty()) continue;
    if (::mkdir(partial.c_str(), mode) != 0 && errno != EEXIST) return false;
  }
  struct stat st;
  return ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

bool fileExists(const std::string& path) {
  struct stat st;
  return ::stat(path.c_str(), &st) == 0;
}

bool removeFile(const std::string& path) { return ::unlink(path.c_str()) == 0; }

bool removeTree(const std::string& path) {
  struct stat st;
  if (::lstat(path.c_str(), &st) != 0) return errno == ENOENT;
  if (S_ISDIR(st.st_mode)) {
    for (const std::string& child : listFolder(path)) removeTree(path + "/" + child);
    return ::rmdir(path.c_str()) == 0;
  }
  return ::unlink(path.c_str()) == 0;
}

std::vector<std::string> listFolder(const std::string& path) {
  std::vector<std::string> names;
  DIR* dir = ::opendir(path.c_str());
  if (!dir) return names;
  while (dirent* e = ::readdir(dir)) {
    if (std::strcmp(e->d_name, ".") == 0 || std::strcmp(e->d_name, "..") == 0) continue;
    names.emplace_back(e->d_name);
  }
  ::closedir(dir);
  std::sort(names.begin(), names.end());
  return names;
}

int takeLock(const std::string& path, bool exclusive, bool wait) {
  // Never through a link: a lock file is always the folder's own.
  int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_NOFOLLOW | O_CLOEXEC | O_NOCTTY | O_NONBLOCK, 0644);
  if (fd < 0) return -1;
  int op = (exclusive ? LOCK_EX : LOCK_SH) | (wait ? 0 : LOCK_NB);
  while (::flock(fd, op) != 0) {
    if (errno == EINTR) continue;
    const int error = errno;  // the caller tells a held lock from one that cannot be taken
    ::close(fd);
    errno = error;
    return -1;
  }
  return fd;
}

void closeLock(int fd) {
  if (fd >= 0) ::close(fd);
}

bool isLocked(const std::string& path) {
  int fd = openToRead(path);
  if (fd < 0) return false;
  bool locked = ::flock(fd, LOCK_SH | LOCK_NB) != 0 && errno == EWOULDBLOCK;
  ::close(fd);
  return locked;
}

std::string hexEncode(const void* data, size_t size) {
  static const char digits[] = "0123456789abcdef";
  const uint8_t* p = static_cast<const uint8_t*>(data);
  std::string out;
  out.reserve(size * 2);
  for (size_t i = 0; i < size; i++) {
    out.push_back(digits[p[i] >> 4]);
    out.push_back(digits[p[i] & 15]);
  }
  return out;
}

bool hexDecode(const std::string& text, std::vector<uint8_t>& out) {
  out.clear();
  if (text.size() % 2) return false;
  auto value = [](char c) -> int {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
  };
  for (size_t i = 0; i < text.size(); i += 2) {
    int hi = value(text[i]), lo = value(text[i + 1]);
    if (hi < 0 || lo < 0) return false;
    out.push_back(uint8_t(hi * 16 + lo));
  }
  return true;
}

std::vector<std::pair<std::string, std::string>> keyValueLines(const std::string& text) {
  std::vector<std::pair<std::string, std::string>> pairs;
  size_t pos = 0;
  while (pos < text.size()) {
    size_t end = text.find('\n', pos);
    if (end == std::string::npos) end = text.size();
    std::string line = text.substr(pos, end - pos);
    pos = end + 1;
    size_t eq = line.find('=');
    if (eq == std::string::npos) continue;
    pairs.emplace_back(line.substr(0, eq), line.substr(eq + 1));
  }
  return pairs;
}

}  // namespace steamlocal
