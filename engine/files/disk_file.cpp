#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>

#include "engine/files/app_data.h"
#include "engine/files/file.h"
#include "engine/memory/memory.h"
#include "sys/files/temp_files.h"

namespace {

// Only regular files are read: a FIFO would block the open and a folder reports a size that
// means nothing. Opened without blocking, checked on the descriptor itself, then made a stream.
FILE* openRegularForRead(const char* path) {
  int fd = ::open(path, O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) return nullptr;
  struct stat st;
  if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    ::close(fd);
    return nullptr;
  }
  int flags = fcntl(fd, F_GETFL);
  if (flags >= 0) fcntl(fd, F_SETFL, flags & ~O_NONBLOCK);
  FILE* stream = fdopen(fd, "rb");
  if (stream == nullptr) ::close(fd);
  return stream;
}

// A temporary file beside target, to be renamed over it once complete; the stream's descriptor
// holds the file's lock until it is closed. Keeps the target's permissions when it exists.
FILE* createTempBeside(const std::string& target, std::string* tempName) {
  struct stat st;
  mode_t mode = 0644;
  if (stat(target.c_str(), &st) == 0 && S_ISREG(st.st_mode)) mode = st.st_mode & 07777;
  std::string name;
  int fd = tempfiles::createLocked(target, mode, name);
  if (fd < 0) return nullptr;
  FILE* stream = fdopen(fd, "wb");
  if (stream == nullptr) {
    unlink(name.c_str());
    ::close(fd);
    return nullptr;
  }
  *tempName = name;
  return stream;
}

}  // namespace

int tv_fileHard::openForRead(const char* path) {
  checkNotOpen();
  if (path == nullptr) return 0;
  FILE* stream = openRegularForRead(path);
  if (stream == nullptr) return 0;
  handle = stream;
  isBuffer = 0;
  readMode = 1;
  open = 1;
  return 1;
}

int tv_fileHard::openForWrite(const char* path) {
  checkNotOpen();
  if (path == nullptr) return 0;
  std::string target = path;
  std::string temp;
  FILE* stream = createTempBeside(target, &temp);
  if (stream == nullptr && subFolder != nullptr) {
    char full[256];
    if (composeAppDataName(path, subFolder, full, sizeof full)) {
      target = full;
      stream = createTempBeside(target, &temp);
      if (stream == nullptr) {
        makeAppDataFolders(subFolder, full);
        stream = createTempBeside(target, &temp);
      }
    }
  }
  if (stream == nullptr) return 0;
  handle = stream;
  writeTarget = target;
  writeTemp = temp;
  isBuffer = 0;
  readMode = 0;
  open = 1;
  return 1;
}

int tv_fileHard::close() {
  checkOpened();
  checkDisk();
  open = 0;
  FILE* stream = handle;
  handle = nullptr;
  if (readMode) return std::fclose(stream) == 0 ? 1 : 0;

  // The new contents replace the name only once they are complete and on the disk. The stream
  // closes after the rename: until then its lock tells every sweep that the file is being written.
  bool ok = std::fflush(stream) == 0 && !std::ferror(stream);
  ok = ok && fsync(fileno(stream)) == 0;
  ok = ok && std::rename(writeTemp.c_str(), writeTarget.c_str()) == 0;
  if (!ok) unlink(writeTemp.c_str());
  ok = (std::fclose(stream) == 0) && ok;
  if (ok)
    tempfiles::syncFolderOf(writeTarget);
  writeTarget.clear();
  writeTemp.clear();
  return ok ? 1 : 0;
}

int tv_fileHard::read(void* dest, int n) {
  checkOpened();
  checkDisk();
  if (n < 0) return 0;
  if (n == 0) return 1;
  return std::fread(dest, static_cast<size_t>(n), 1, handle) == 1 ? 1 : 0;
}

int tv_fileHard::write(const void* src, int n) {
  checkOpened();
  checkDisk();
  if (n < 0) return 0;
  if (n == 0) return 1;
  return std::fwrite(src, static_cast<size_t>(n), 1, handle) == 1 ? 1 : 0;
}

void tv_fileHard::seek(int pos) {
  checkOpened();
  checkDisk();
  fseeko(handle, pos, SEEK_SET);
}

void tv_fileHard::seekFromEnd(int n) {
  checkOpened();
  checkDisk();
  fseeko(handle, -static_cast<off_t>(n), SEEK_END);
}

int tv_fileHard::tell() {
  checkOpened();
  checkDisk();
  off_t pos = ftello(handle);
  return pos > INT_MAX ? INT_MAX : static_cast<int>(pos);
}

int tv_fileHard::rewind() {
  checkOpened();
  checkDisk();
  std::rewind(handle);
  return 1;
}

int tv_fileHard::eof() {
  checkOpened();
  checkDisk();
  return std::feof(handle) ? 1 : 0;
}

void* tv_fileHard::loadAll(const char* path, int* size) {
  if (path == nullptr) return nullptr;
  char placed[256];
  if (subFolder != nullptr) {
    if (getAppDataFilename(path, subFolder, placed, sizeof placed) == nullptr) return nullptr;
    path = placed;
  }
  if (!tv_fileHard::openForRead(path)) return nullptr;
  struct stat st;
  // Blocks are sized by int: a file of 2 GiB or more cannot be held.
  if (fstat(fileno(handle), &st) != 0 || st.st_size >= INT_MAX) {
    tv_fileHard::close();
    return nullptr;
  }
  int pos = tv_fileHard::tell();
  tv_fileHard::seekFromEnd(0);
  int length = tv_fileHard::tell();
  tv_fileHard::seek(pos);
  void* block = memAlloc(length > 0 ? length : 4, "disk file read buffer", 1);
  if (length > 0 && !tv_fileHard::read(block, length)) {
    tv_fileHard::close();
    memFree(block, 0);
    return nullptr;
  }
  tv_fileHard::close();
  if (size) *size = length;
  return block;
}

int tv_fileHard::saveAll(const char* path, const void* data, int size) {
  if (path == nullptr) return 0;
  char placed[256];
  if (subFolder != nullptr) {
    if (getAppDataFilename(path, subFolder, placed, sizeof placed) == nullptr) return 0;
    path = placed;
  }
  if (size < 0 || (data == nullptr && size > 0)) return 0;
  tv_file file;
  file.setFolder(subFolder);
  if (!file.tv_fileHard::openForWrite(path)) return 0;
  // A failed write leaves the stream's error flag set, so close drops the temporary file and
  // the old contents stay.
  int written = file.tv_fileHard::write(data, size);
  int closed = file.tv_fileHard::close();
  return written && closed ? 1 : 0;
}
