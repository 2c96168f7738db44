#include "apps/cdxhost/output_file.h"

#include "sys/files/temp_files.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

bool OutputFile::begin(const std::string& targetPath, mode_t mode, std::string& error) {
  abandon();
  target = targetPath;
  std::string name;
  const int fd = tempfiles::createLocked(target, mode, name);
  if (fd < 0) {
    error = target + ": cannot create the file (" + std::strerror(errno) + ")";
    return false;
  }
  held = fd;
  temp = name;
  return true;
}

bool OutputFile::commit(std::string& error) {
  const bool ok = fsync(held) == 0 && std::rename(temp.c_str(), target.c_str()) == 0;
  if (!ok) {
    error = target + ": cannot put the new file in place (" + std::strerror(errno) + ")";
    abandon();
    return false;
  }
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
  temp.clear();
  ::close(held);
  held = -1;
}

bool sameFile(const std::string& a, const std::string& b) {
  struct stat sa, sb;
  return stat(a.c_str(), &sa) == 0 && stat(b.c_str(), &sb) == 0 && sa.st_dev == sb.st_dev && sa.st_ino == sb.st_ino;
}
