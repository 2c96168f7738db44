// An Ogg sound file with any bytes. The first byte picks how the game would load it: decoded
// into memory, or kept as a stream that the audio thread decodes while it plays.
#include "fuzz/audio/audio_fuzz_support.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzzaudio::abortOnFatal();
  if (size < 1) return 0;
  const bool streamed = data[0] & 1;
  if (!fuzzaudio::putFile("fuzz.ogg", data + 1, size - 1)) return 0;
  auto audio = fuzzaudio::startAudio();
  if (audio->loadSound(9, "fuzz.ogg", streamed, 1)) {
    VRXSound* sound = audio->sounds[9];
    if (!sound || !sound->loaded || (sound->channels != 1 && sound->channels != 2) || sound->rate <= 0) __builtin_trap();
    fuzzaudio::playSome(*audio, 9, streamed);
  }
  audio->shutdown();
  return 0;
}
