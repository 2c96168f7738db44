// A stored cloud file with any bytes in place of its header ("LBC1", the name's length, the name)
// and content: reads, sizes and the listing refuse it or agree with each other.
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "steamworks/cloud_store.h"
#include "steamworks/disk_files.h"

using namespace steamlocal;

namespace {
// The path the store keeps "fuzz.bin" under: the one file it holds after writing it.
std::string storedPath(CloudStore& store) {
  if (!store.write("fuzz.bin", "x", 1)) __builtin_trap();
  for (const std::string& file : listFolder(store.folder()))
    if (file.size() > 3 && file.compare(file.size() - 3, 3, ".cf") == 0) return store.folder() + "/" + file;
  __builtin_trap();
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static CloudStore store;
  static std::string path;
  if (path.empty()) {
    const char* base = std::getenv("LUMA_STEAM_ROOT");
    std::string folder = std::string(base ? base : "/tmp/luma-fuzz-steam") + "/cloud-" + std::to_string(getpid());
    removeTree(folder);
    store.open(folder);
    path = storedPath(store);
  }
  FILE* f = std::fopen(path.c_str(), "wb");
  if (!f) return 0;
  std::fwrite(data, 1, size, f);
  std::fclose(f);

  std::string content;
  const bool read = store.read("fuzz.bin", content);
  const int64_t stored = store.size("fuzz.bin");
  if (read != (stored >= 0) || store.exists("fuzz.bin") != read) __builtin_trap();
  if (read && int64_t(content.size()) != stored) __builtin_trap();
  if (read && content.size() > size) __builtin_trap();
  uint64_t listed = 0;
  for (const CloudStore::Entry& e : store.list()) {
    if (e.size < 0 || e.name.empty()) __builtin_trap();
    listed += uint64_t(e.size);
  }
  if (listed != store.usedBytes() || listed > size) __builtin_trap();
  return 0;
}
