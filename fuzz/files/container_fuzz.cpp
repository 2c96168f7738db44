// The zip container reader on its own, with the block exactly as long as the input so that the
// address sanitizer catches any read past its end.
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "engine/files/pack.h"
#include "engine/memory/memory.h"
#include "fuzz_support.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static bool ready = (abortOnFatal(), true);
  (void)ready;
  if (size == 0 || size > (1u << 20)) return 0;
  int live = memLiveCount();
  auto* block = static_cast<uint8_t*>(memAlloc(static_cast<int>(size), "fuzz input", 0));
  std::memcpy(block, data, size);
  int unpacked = -1, error = -1;
  void* out = unzip(block, static_cast<int>(size), &unpacked, "fuzz", &error);
  if (out != nullptr) {
    if (error != 0 || unpacked < 0 || unpacked > kUnpackedSizeLimit) std::abort();
    // What unpacked once must pack and unpack to the same bytes.
    int containerSize = 0;
    void* again = zip(out, unpacked, &containerSize);
    int size2 = -1;
    void* back = unzip(again, containerSize, &size2, nullptr, nullptr);
    if (back == nullptr || size2 != unpacked || (unpacked > 0 && std::memcmp(back, out, static_cast<size_t>(unpacked)) != 0))
      std::abort();
    memFree(back, 0);
    memFree(again, 0);
    memFree(out, 0);
  } else if (error < 100) {
    std::abort();
  }
  memFree(block, 0);
  if (memLiveCount() != live) std::abort();
  return 0;
}
