// A WAV sound file with any bytes, loaded into a slot as the game loads its effects: the load
// fails with a message or gives a sound that plays, never a crash or a fatal error.
#include <cstring>
#include <vector>

#include "fuzz/audio/audio_fuzz_support.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzzaudio::abortOnFatal();
  // A data chunk longer than the file is read as silence up to its length, which the device
  // allows up to 256 MiB: such lengths are cut to 1 MiB here, to keep each run short.
  std::vector<uint8_t> copy(data, data + size);
  if (copy.size() >= 44 && (copy[43] || copy[42] >= 0x10)) {
    copy[42] = 0x0f;
    copy[43] = 0;
  }
  if (!fuzzaudio::putFile("fuzz.wav", copy.data(), copy.size())) return 0;
  VRXAudio& audio = fuzzaudio::sharedAudio();
  if (audio.loadSound(7, "fuzz.wav", false, 0)) {
    VRXSound* sound = audio.sounds[7];
    if (!sound || !sound->loaded || (sound->channels != 1 && sound->channels != 2) || sound->frames < 0) __builtin_trap();
    fuzzaudio::playSome(audio, 7, false);
  }
  fuzzaudio::clearSounds(audio);
  return 0;
}
