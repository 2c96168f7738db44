// A WAV file with any bytes given to cdxhost to encode: the reader refuses it with a message or
// reads frames of the format it reported, never more than the data chunk holds.
#include <cstdio>
#include <vector>

#include "apps/cdxhost/wav_file.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  FILE* f = std::fopen("fuzz.wav", "wb");
  if (!f) return 0;
  std::fwrite(data, 1, size, f);
  std::fclose(f);
  WavReader reader;
  std::string error;
  if (!reader.open("fuzz.wav", error)) {
    if (error.empty()) __builtin_trap();  // every refusal says why
    return 0;
  }
  if (reader.channels < 1 || reader.rate < 1 || reader.frames < 0) __builtin_trap();
  // At most 64 channels are worth a buffer here; a wider file is read a frame at a time.
  std::vector<int16_t> buffer(size_t(reader.channels) * 64);
  int64_t total = 0;
  for (size_t n; (n = reader.readFrames(buffer.data(), 64)) > 0;) {
    total += int64_t(n);
    if (total > reader.frames) __builtin_trap();
  }
  return 0;
}
