/*
 * Builds file names under a per-user data root. The root is found once, from XDG_DATA_HOME, HOME
 * or the password entry, kept in a tracked block and created with mode 0700. getAppDataFilename
 * first asks writableProbe whether the working folder can take a new file. If it can, the name is
 * used as given; otherwise it becomes root/subFolder/name and its folders are created. Names
 * longer than kNameSize allows are refused rather than cut short, and setWritableProbe with null
 * restores the real probe.
 */
#include "engine/files/app_data.h"

#include <pwd.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <string>

#include "engine/files/file.h"
#include "engine/memory/fatal.h"
#include "engine/memory/memory.h"
#include "engine/util/tools.h"

namespace {

constexpr int kNameSize = 256;  // composed names, terminator included

char* rootText = nullptr;  // tracked "appData", kept for the run

bool realProbe() {
  // A unique name, so that a user's own file can never be the one removed.
  char probe[] = "fls.bin.XXXXXX";
  // mkstemp creates the file in the current folder; success shows that this folder is writable.
  int fd = mkstemp(probe);
  if (fd < 0) return false;
  close(fd);
  unlink(probe);
  return true;
}

tv_fileHard::WritableProbe writableProbe = &realProbe;

bool isFolder(const char* path) {
  struct stat st;
  return stat(path, &st) == 0 && S_ISDIR(st.st_mode);
}

// Every missing folder along an absolute path, private to the user as the data folder should be.
void makeFolderChain(const std::string& path) {
  // Each prefix ending before a slash, and the whole path, is made in turn: for /a/b that is /a,
  // then /a/b. i starts at 1, so the lone leading slash is skipped.
  for (size_t i = 1; i <= path.size(); ++i) {
    if (i == path.size() || path[i] == '/') {
      std::string part = path.substr(0, i);
      if (!isFolder(part.c_str())) mkdir(part.c_str(), 0700);
    }
  }
}

std::string findRoot() {
  const char* xdg = getenv("XDG_DATA_HOME");
  if (xdg && xdg[0] == '/') return xdg;  // relative values are invalid and ignored
  const char* home = getenv("HOME");
  if (!(home && home[0] == '/')) {
    const passwd* user = getpwuid(getuid());
    home = user ? user->pw_dir : nullptr;
  }
  // Without an absolute home the root stays empty, and application-data names are refused.
  if (!(home && home[0] == '/')) return "";
  return std::string(home) + "/.local/share";
}

// snprintf returns the length it wanted, so a value at or above capacity means the text was cut; a
// negative value means an error.
bool fits(int needed, int capacity) { return needed >= 0 && needed < capacity; }

}  // namespace

void tv_fileHard::initAppDataPath() {
  // Later calls return at once, because rootText stays set.
  if (rootText) return;
  rootText = static_cast<char*>(memAlloc(kNameSize, "appData", 1));
  // Trailing slashes are trimmed but a lone '/' is kept, so '/data//' becomes '/data'.
  std::string root = findRoot();
  while (root.size() > 1 && root.back() == '/') root.pop_back();
  if (root.size() >= kNameSize) return;  // no root: application-data names then fail
  std::memcpy(rootText, root.c_str(), root.size() + 1);
  if (!root.empty()) makeFolderChain(root);
}

const char* tv_fileHard::appDataRoot() {
  initAppDataPath();
  return rootText;
}

bool tv_fileHard::exists(const char* path) {
  struct stat st;
  return path != nullptr && stat(path, &st) == 0;
}

void tv_fileHard::setWritableProbe(WritableProbe probe) { writableProbe = probe ? probe : &realProbe; }

bool composeAppDataName(const char* name, const char* subFolder, char* out, int capacity) {
  const char* root = tv_fileHard::appDataRoot();
  // An empty root refuses every name.
  if (root[0] == 0 || name == nullptr || subFolder == nullptr) return false;
  return fits(std::snprintf(out, static_cast<size_t>(capacity), "%s/%s/%s", root, subFolder, name), capacity);
}

void makeAppDataFolders(const char* subFolder, const char* fullName) {
  char folder[kNameSize];
  if (!fits(std::snprintf(folder, sizeof folder, "%s/%s", tv_fileHard::appDataRoot(), subFolder), kNameSize))
    return;
  // Only root/subFolder is made here; the root itself was created by initAppDataPath.
  if (!tv_fileHard::exists(folder)) mkdir(folder, 0700);
  // One level of folder inside the name, such as "maps/".
  if (tools.splitPath(fullName, nullptr, folder, 0, sizeof folder) && folder[0] && !tv_fileHard::exists(folder))
    mkdir(folder, 0700);
}

char* tv_fileHard::getAppDataFilename(const char* name, const char* subFolder, char* out, int capacity) {
  if (name == nullptr) return nullptr;
  // An out buffer of capacity 0 cannot hold even the terminator.
  if (out != nullptr && capacity == 0) fatalError("passing 0 bytes in getAppDataFilename");
  char result[kNameSize];
  // When the probe succeeds, the name stays relative to the working folder.
  bool plain = writableProbe();
  if (plain) {
    if (!fits(std::snprintf(result, sizeof result, "%s", name), kNameSize)) return nullptr;
  } else {
    if (subFolder == nullptr || !composeAppDataName(name, subFolder, result, sizeof result)) return nullptr;
    makeAppDataFolders(subFolder, result);
  }
  int length = static_cast<int>(std::strlen(result));
  // A null out gets a fresh tracked block of exactly length + 1 bytes, which is returned to the
  // caller.
  if (out == nullptr) {
    out = static_cast<char*>(memAlloc(length + 1, plain ? "tv_fileHard::getAppDataFilename 1"
                                                        : "tv_fileHard::getAppDataFilename 2", 0));
  } else if (!fits(length, capacity)) {
    return nullptr;
  }
  std::memcpy(out, result, static_cast<size_t>(length) + 1);
  return out;
}
