// An Ogg sound file with any bytes. The first byte picks how the game would load it: decoded
// into memory, or kept as a stream that the audio thread decodes while it plays.
#include <array>
#include <cstring>

#include "fuzz/audio/audio_fuzz_support.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzzaudio::abortOnFatal();
  if (size < 1) return 0;
  const bool streamed = data[0] & 1;
  if (!fuzzaudio::putFile("fuzz.ogg", data + 1, size - 1)) return 0;
  VRXAudio& audio = fuzzaudio::sharedAudio();
  if (audio.loadSound(9, "fuzz.ogg", streamed, 1)) {
    VRXSound* sound = audio.sounds[9];
    if (!sound || !sound->loaded || (sound->channels != 1 && sound->channels != 2) || sound->rate <= 0) __builtin_trap();
    fuzzaudio::playSome(audio, 9, streamed);
  }
  fuzzaudio::clearSounds(audio);
  return 0;
}

// The Ogg layer drops every page whose checksum fails, so almost every change a plain mutation
// makes was thrown away before the decoder saw it. Here the pages of a mutated input get their
// checksums set again, and the decoder below the page check meets the changed bytes. Some
// inputs keep their broken checksums, for the page check itself.
namespace {

uint32_t oggCrc(const uint8_t* data, size_t size) {
  static const auto table = [] {
    std::array<uint32_t, 256> t{};
    for (uint32_t i = 0; i < 256; i++) {
      uint32_t r = i << 24;
      for (int bit = 0; bit < 8; bit++) r = (r & 0x80000000u) ? (r << 1) ^ 0x04c11db7u : r << 1;
      t[i] = r;
    }
    return t;
  }();
  uint32_t crc = 0;
  for (size_t i = 0; i < size; i++) crc = (crc << 8) ^ table[((crc >> 24) ^ data[i]) & 0xff];
  return crc;
}

// Sets the checksum of every whole page found in the bytes.
void setPageChecksums(uint8_t* data, size_t size) {
  size_t pos = 0;
  while (pos + 27 <= size) {
    if (std::memcmp(data + pos, "OggS", 4) != 0) {
      pos++;
      continue;
    }
    const size_t segments = data[pos + 26];
    size_t length = 27 + segments;
    if (pos + length > size) break;
    for (size_t i = 0; i < segments; i++) length += data[pos + 27 + i];
    if (pos + length > size) {
      pos++;
      continue;
    }
    std::memset(data + pos + 22, 0, 4);
    const uint32_t crc = oggCrc(data + pos, length);
    for (int i = 0; i < 4; i++) data[pos + 22 + i] = static_cast<uint8_t>(crc >> (8 * i));
    pos += length;
  }
}

}  // namespace

// libvorbisfile 1.3.7 keeps its list of serial numbers (8 bytes) when an open fails on damaged
// headers, with nothing of ours on the stack: the system library's leak, which this target
// meets within seconds. Leaks anywhere else are still found.
extern "C" const char* __lsan_default_suppressions() { return "leak:libvorbisfile.so\n"; }

extern "C" size_t LLVMFuzzerMutate(uint8_t* data, size_t size, size_t maxSize);

extern "C" size_t LLVMFuzzerCustomMutator(uint8_t* data, size_t size, size_t maxSize, unsigned int seed) {
  size = LLVMFuzzerMutate(data, size, maxSize);
  if (size > 1 && seed % 8 != 0) setPageChecksums(data + 1, size - 1);
  return size;
}
