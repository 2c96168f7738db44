// Packed files come from disk and from other players' Workshop items: unpacking must refuse
// anything damaged without crashing, reading out of bounds or leaking.
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "engine/files/file.h"
#include "engine/memory/memory.h"
#include "fuzz_support.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static bool ready = (abortOnFatal(), true);
  (void)ready;
  if (size == 0 || size > (1u << 20)) return 0;
  int live = memLiveCount();
  auto* block = static_cast<uint8_t*>(memAlloc(static_cast<int>(size), "fuzz input", 0));
  std::memcpy(block, data, size);
  int length = static_cast<int>(size);
  void* result = tv_file::unencrypt(block, &length);
  if (result != nullptr) {
    if (length < 0 || memGetSize(result) < length) std::abort();
    memFree(result, 0);
  }
  if (result != block && memGetSize(block) != 0) std::abort();  // the packed block was consumed
  if (memLiveCount() != live) std::abort();
  return 0;
}
