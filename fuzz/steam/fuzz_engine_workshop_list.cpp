// The Workshop's own list of downloaded items ("workshopItems.bin" in the cloud) with any bytes:
// it loads into bounded, terminated names, and a whole synchronisation run over it removes only
// Workshop items, never another cloud file, whatever names the list holds.
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "engine/steam/gaming.h"
#include "fuzz/files/fuzz_support.h"
#include "steamworks/client.h"
#include "steamworks/disk_files.h"

using namespace steamlocal;

namespace {
const char kList[] = "workshopItems.bin";

// Where the client's cloud keeps the list: the stored file whose header names it.
std::string listPath() {
  if (!SteamRemoteStorage()->FileWrite(kList, "x", 1)) __builtin_trap();
  const std::string folder = client()->cloud.folder();
  for (const std::string& file : listFolder(folder)) {
    std::string head;
    if (readFileHead(folder + "/" + file, head, 6 + sizeof kList - 1, nullptr) && head.compare(6, std::string::npos, kList) == 0)
      return folder + "/" + file;
  }
  __builtin_trap();
}

bool setUp(std::string& path) {
  const char* base = std::getenv("LUMA_STEAM_ROOT");
  std::string root = std::string(base ? base : "/tmp/luma-fuzz-steam") + "/workshop-" + std::to_string(getpid());
  removeTree(root);
  makeFolders(root);
  setenv("LUMA_STEAM_ROOT", root.c_str(), 1);
  setenv("LUMA_STEAM_USER", "fuzz", 1);
  if (!SteamAPI_Init()) __builtin_trap();
  gaming.waitMs = [](int) {};
  path = listPath();
  if (!SteamRemoteStorage()->FileWrite("keep.txt", "k", 1)) __builtin_trap();
  return true;
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static std::string path;
  static bool ready = setUp(path);
  (void)ready;
  abortOnFatal();
  // The stored file: "LBC1", the name's length and the name, then the list's bytes.
  std::string stored = std::string("LBC1") + char(sizeof kList - 1) + char(0) + kList;
  stored.append(reinterpret_cast<const char*>(data), size);
  FILE* f = std::fopen(path.c_str(), "wb");
  if (!f) return 0;
  std::fwrite(stored.data(), 1, stored.size(), f);
  std::fclose(f);

  tv_workshop& w = gaming.workshop;
  w.loadItemList();
  if (w.storedCount < 0 || w.storedCount > kWorkshopMaxResults) __builtin_trap();
  for (int i = 0; i < w.storedCount; i++)
    if (!std::memchr(w.storedNames[i], 0, kWorkshopNameSize)) __builtin_trap();

  // Nothing is subscribed: the run prunes what the list names and writes the list anew.
  gaming.startWorkshopSync("workshop");
  int state = 0;
  for (int round = 0; round < 1000 && (state = gaming.getSyncStatus()) != 6 && state != 0; round++) gaming.runCallbacks();
  if (state != 6 && state != 0) __builtin_trap();
  if (!SteamRemoteStorage()->FileExists("keep.txt")) __builtin_trap();
  return 0;
}
