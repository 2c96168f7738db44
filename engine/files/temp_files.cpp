/*
 * Names and cleans up the temporary files that writers create beside a target before renaming them
 * over it. patternFor builds a mkstemp pattern that carries this process's id. removeStale scans a
 * folder, reads each name back to its writer's id through tempWriter, and unlinks regular files
 * whose writer no longer runs.
 */
#include "engine/files/temp_files.h"

#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <cstring>

namespace tempfiles {

namespace {

constexpr char kTempMark[] = ".luma-tmp-";
constexpr size_t kTempRandom = 6;

// The writer's process id when name is one of our temporary names; else 0.
long tempWriter(const char* name) {
  const char* mark = std::strstr(name, kTempMark);
  // A name that begins with the mark has no target part, so it is not treated as ours.
  if (mark == nullptr || mark == name) return 0;
  while (const char* later = std::strstr(mark + 1, kTempMark)) mark = later;
  const char* p = mark + sizeof kTempMark - 1;
  long pid = 0;
  const char* digits = p;
  while (std::isdigit(static_cast<unsigned char>(*p)) && p - digits < 10) pid = pid * 10 + (*p++ - '0');
  if (p == digits || *p++ != '-') return 0;
  for (size_t i = 0; i < kTempRandom; i++, p++)
    if (!std::isalnum(static_cast<unsigned char>(*p))) return 0;
  // Exactly six letters or digits must follow the dash and end the name.
  return *p == '\0' ? pid : 0;
}

}  // namespace

std::string folderOf(const std::string& path) {
  const size_t slash = path.rfind('/');
  if (slash == std::string::npos) return ".";
  // A file at the root lives in "/", not in an empty folder name.
  if (slash == 0) return "/";
  return path.substr(0, slash);
}

std::string patternFor(const std::string& target) {
  return target + kTempMark + std::to_string(getpid()) + "-" + std::string(kTempRandom, 'X');
}

void removeStale(const std::string& folder) {
  DIR* dir = opendir(folder.c_str());
  if (dir == nullptr) return;
  while (dirent* e = readdir(dir)) {
    const long pid = tempWriter(e->d_name);
    // This process's own temporary files are left alone, since they may still be in use.
    if (pid <= 0 || pid == static_cast<long>(getpid())) continue;
    // Signal 0 only tests whether the process exists; EPERM means it exists under another user, so
    // its file stays.
    if (kill(static_cast<pid_t>(pid), 0) == 0 || errno == EPERM) continue;
    struct stat st;
    // AT_SYMLINK_NOFOLLOW examines a symbolic link itself, so a link with a matching name is never
    // followed or removed.
    if (fstatat(dirfd(dir), e->d_name, &st, AT_SYMLINK_NOFOLLOW) == 0 && S_ISREG(st.st_mode))
      unlinkat(dirfd(dir), e->d_name, 0);
  }
  closedir(dir);
}

}  // namespace tempfiles
