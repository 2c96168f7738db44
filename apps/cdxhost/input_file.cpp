/*
 * Opens the input once and gives it a name every reader can open: a regular file keeps its own
 * descriptor in held, and any other kind of input is first copied into a memory file by
 * copyIntoMemory. path names that descriptor under /proc/self/fd, and the destructor closes it.
 */
#include "apps/cdxhost/input_file.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <vector>

namespace {

// Each read asks for at most 1 MiB; the copy loop writes that chunk out before reading again.
constexpr size_t kCopyBytes = 1 << 20;

std::string failure(int error) { return std::string(" (") + std::strerror(error) + ")"; }

// The rest of a stream, copied into a memory file of this process's; -1 with errno set.
int copyIntoMemory(int from) {
  const int memory = memfd_create("cdxhost-input", MFD_CLOEXEC);
  if (memory < 0) return -1;
  std::vector<char> buffer(kCopyBytes);
  for (;;) {
    const ssize_t got = ::read(from, buffer.data(), buffer.size());
    // End of stream. Readers open the memory file by name, so the write position left at its end
    // does not matter to them.
    if (got == 0) return memory;
    if (got < 0 && errno == EINTR) continue;
    ssize_t written = 0;
    while (got > 0 && written < got) {
      const ssize_t n = ::write(memory, buffer.data() + written, static_cast<size_t>(got - written));
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) break;
      written += n;
    }
    // A failed read or a short write ends the copy. errno is saved before close can change it, and
    // an errno of 0 becomes EIO so the caller still has a cause to print.
    if (got < 0 || written < got) {
      const int error = errno;
      ::close(memory);
      errno = error != 0 ? error : EIO;
      return -1;
    }
  }
}

}  // namespace

InputFile::~InputFile() {
  if (held >= 0) ::close(held);
}

bool InputFile::open(const std::string& name, std::string& error) {
  const int file = ::open(name.c_str(), O_RDONLY | O_CLOEXEC);
  struct stat info;
  if (file < 0 || fstat(file, &info) != 0) {
    error = name + ": cannot open the file" + failure(errno);
    if (file >= 0) ::close(file);
    return false;
  }
  if (S_ISREG(info.st_mode)) {
    held = file;
  } else {
    held = copyIntoMemory(file);
    // Saved before close(file), which could overwrite the errno left by the copy.
    const int copyError = errno;
    ::close(file);
    if (held < 0) {
      error = name + ": cannot read the file" + failure(copyError);
      return false;
    }
  }
  // Valid only while this object holds the descriptor, because the name stops working once held is
  // closed.
  path = "/proc/self/fd/" + std::to_string(held);
  return true;
}
