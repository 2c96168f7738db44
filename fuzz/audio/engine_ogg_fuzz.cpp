// An Ogg sound file with any bytes. The first byte picks how the game would load it: decoded
// into memory, or kept as a stream that the audio thread decodes while it plays.
#include <array>
#include <cstring>

#include "fuzz/audio/audio_fuzz_support.h"
#include "fuzz/ogg_page_checksums.h"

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

// libvorbisfile 1.3.7 keeps its list of serial numbers (8 bytes) when an open fails on damaged
// headers, with nothing of ours on the stack: the system library's leak, which this target
// meets within seconds. Leaks anywhere else are still found.
extern "C" const char* __lsan_default_suppressions() { return "leak:libvorbisfile.so\n"; }

extern "C" size_t LLVMFuzzerMutate(uint8_t* data, size_t size, size_t maxSize);

extern "C" size_t LLVMFuzzerCustomMutator(uint8_t* data, size_t size, size_t maxSize, unsigned int seed) {
  size = LLVMFuzzerMutate(data, size, maxSize);
  if (size > 1 && seed % 8 != 0) fuzzogg::setPageChecksums(data + 1, size - 1);
  return size;
}
