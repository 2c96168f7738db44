// A WAV sound file with any bytes, loaded into a slot as the game loads its effects: the load
// fails with a message or gives a sound that plays, never a crash or a fatal error.
#include <cstring>

#include "fuzz/audio/audio_fuzz_support.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzzaudio::abortOnFatal();
  if (!fuzzaudio::putFile("fuzz.wav", data, size)) return 0;
  auto audio = fuzzaudio::startAudio();
  if (audio->loadSound(7, "fuzz.wav", false, 0)) {
    VRXSound* sound = audio->sounds[7];
    if (!sound || !sound->loaded || (sound->channels != 1 && sound->channels != 2) || sound->frames < 0) __builtin_trap();
    fuzzaudio::playSome(*audio, 7, false);
  }
  audio->shutdown();
  return 0;
}
