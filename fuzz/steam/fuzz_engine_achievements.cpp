// The engine's "achievements.dat" beside the program with any bytes: loading it leaves every
// achievement flag 0 or 1 and reads nothing outside the file. A file the engine cannot open (a
// damaged packed file) is not loaded and leaves the flags alone.
#include <cstdio>

#include "engine/steam/gaming.h"
#include "fuzz/files/fuzz_support.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  abortOnFatal();
  FILE* f = std::fopen("achievements.dat", "wb");
  if (!f) return 0;
  std::fwrite(data, 1, size, f);
  std::fclose(f);
  for (unsigned char& flag : gaming.achievementFlags) flag = 7;  // not a value the load may leave
  if (!gaming.initAchievements()) {
    for (unsigned char flag : gaming.achievementFlags)
      if (flag != 7) __builtin_trap();
    return 0;
  }
  for (unsigned char flag : gaming.achievementFlags)
    if (flag > 1) __builtin_trap();
  return 0;
}
