// Steam Cloud files of tv_gaming and its content file list.
#include <strings.h>

#include <cstring>

#include "engine/files/file.h"
#include "engine/files/folder_list.h"
#include "engine/memory/fatal.h"
#include "engine/memory/memory.h"
#include "engine/steam/gaming.h"

namespace {
const char kCloudFailed[] = "Steam Cloud storage failed. Halting the game in order to prevent losing information";
constexpr int kMaxPrefix = 47;
}  // namespace

bool tv_gaming::cloudWrite(const char* name, void* data, int size, int pack) {
  ISteamRemoteStorage* storage = SteamRemoteStorage();
  // Without pack, the block is written as is and stays the caller's.
  if (!pack) return storage && storage->FileWrite(name, data, size);
  // Packing consumes the caller's block, so the caller never frees it — on every path.
  if (!storage || !data || size < 0) {
    memFree(data);
    return false;
  }
  tv_file file;
  file.openForRead(data, size);
  // A failed pack frees the caller's block here, as on the early return above.
  if (!file.pack()) {
    file.close();
    memFree(data);
    return false;
  }
  // The packed bytes are written, not the caller's original block.
  bool ok = storage->FileWrite(name, file.start, file.size());
  file.close();
  return ok;
}

bool tv_gaming::cloudDelete(const char* name) {
  ISteamRemoteStorage* storage = SteamRemoteStorage();
  return storage && storage->FileDelete(name);
}

bool tv_gaming::cloudExists(const char* name) {
  ISteamRemoteStorage* storage = SteamRemoteStorage();
  // Unlike cloudWrite and cloudDelete, which return false, a missing storage interface here ends
  // the program.
  if (!storage) fatalError(kCloudFailed);
  return storage->FileExists(name);
}

bool tv_gaming::cloudRead(const char* name, tv_file* file) {
  ISteamRemoteStorage* storage = SteamRemoteStorage();
  // Up to three more tries, waitMs(1000) apart, so about three seconds before giving up.
  for (int retry = 0; !storage && retry < 3; retry++) {
    waitMs(1000);
    storage = SteamRemoteStorage();
  }
  if (!storage) fatalError(kCloudFailed);
  uint64_t total = 0, available = 0;
  storage->GetQuota(&total, &available);
  if (!storage->FileExists(name)) return false;
  int size = storage->GetFileSize(name);
  if (size <= 0) return false;
  void* block = memAlloc(size, "STEAM readfile temp buffer", 1);
  // A short read would hand the game a file padded with zeros.
  if (storage->FileRead(name, block, size) != size) {
    memFree(block);
    return false;
  }
  // unencrypt may return a different block and size; null means the packed data was damaged.
  block = tv_file::unencrypt(block, &size);
  if (!block) return false;  // damaged packed data: the caller falls back to its defaults
  file->openForRead(block, size);
  // The file takes the block, so the caller does not free it.
  file->owns = 1;
  return true;
}

int tv_gaming::listCloudFiles(const char* prefix) {
  // The list is reset first, so a missing storage leaves it empty.
  listCount = 0;
  ISteamRemoteStorage* storage = SteamRemoteStorage();
  if (!storage) return 0;
  // Only the first 47 characters of the prefix are compared, without regard to case. A name must
  // be longer than the prefix to match.
  size_t prefixLength = prefix ? strnlen(prefix, kMaxPrefix) : 0;
  int n = storage->GetFileCount();
  for (int i = 0; i < n; i++) {
    int32_t size = 0;
    const char* name = storage->GetFileNameAndSize(i, &size);
    if (!name) continue;
    if (prefix && (std::strlen(name) <= prefixLength || strncasecmp(name, prefix, prefixLength) != 0)) continue;
    // At most kListMaxNames names are kept, each cut to kListNameSize - 1 characters and
    // terminated.
    if (listCount >= kListMaxNames) break;
    std::strncpy(list[listCount], name, kListNameSize - 1);
    list[listCount][kListNameSize - 1] = 0;
    listCount++;
  }
  return listCount;
}

int tv_gaming::listFolder(const char* folder, int withPrefix) {
  listCount = listFolderFiles(folder, withPrefix, list, kListMaxNames);
  return listCount;
}

// Any two bytes 32 apart count as equal, which covers ASCII letter case. The name must be longer
// than the suffix, so a name equal to it does not match.
bool nameEndsWith(const char* name, const char* suffix) {
  size_t nameLength = std::strlen(name), suffixLength = std::strlen(suffix);
  if (nameLength <= suffixLength) return false;
  const char* tail = name + nameLength - suffixLength;
  for (size_t i = 0; i < suffixLength; i++) {
    int a = (unsigned char)tail[i], b = (unsigned char)suffix[i];
    if (a != b && a - b != 32 && b - a != 32) return false;
  }
  return true;
}

// Returns the n-th listed name, counting from 0, among those ending in suffix. An n at or past
// listCount fails at once.
const char* tv_gaming::getListedFile(int n, const char* suffix) {
  if (n < 0 || n >= listCount || !suffix) return nullptr;
  for (int i = 0; i < listCount; i++) {
    if (!nameEndsWith(list[i], suffix)) continue;
    if (n-- == 0) return list[i];
  }
  return nullptr;
}
