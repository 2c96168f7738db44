#include "steamworks/lock_holder.h"

#include <sys/stat.h>
#include <sys/sysmacros.h>

#include <cstdio>
#include <sstream>

#include "steamworks/disk_files.h"

namespace steamlocal {

namespace {
// A process's short name, as ps shows it; empty when it is gone or hidden.
std::string commandOf(long pid) {
  std::string name;
  if (!readWholeFile("/proc/" + std::to_string(pid) + "/comm", name, 256)) return std::string();
  while (!name.empty() && (name.back() == '\n' || name.back() == '\r')) name.pop_back();
  return name;
}
}  // namespace

std::string lockHolderOf(int fd) {
  struct stat st;
  std::string table;
  if (fstat(fd, &st) != 0 || !readWholeFile("/proc/locks", table, size_t(16) << 20)) return "another program";
  char file[64];
  std::snprintf(file, sizeof file, "%02x:%02x:%llu", major(st.st_dev), minor(st.st_dev),
                (unsigned long long)st.st_ino);
  // "1: FLOCK  ADVISORY  WRITE 1234 08:01:5678 0 EOF"; a waiter's line has "->" after the number.
  std::istringstream lines(table);
  std::string line;
  while (std::getline(lines, line)) {
    std::istringstream words(line);
    std::string number, kind, advisory, access, device;
    long pid = 0;
    if (!(words >> number >> kind) || kind != "FLOCK") continue;
    if (!(words >> advisory >> access >> pid >> device) || device != file || pid <= 0) continue;
    const std::string command = commandOf(pid);
    return "pid " + std::to_string(pid) + (command.empty() ? std::string() : " (" + command + ")");
  }
  return "another program";
}

}  // namespace steamlocal
