// Shared by the sound file fuzz targets: one audio engine on the manual output for the whole
// run, emptied after every input, and the input written where the loader looks for it.
#pragma once

#include <cstdint>
#include <cstdio>
#include <memory>

#include "engine/audio/audio.h"
#include "engine/memory/fatal.h"

namespace fuzzaudio {

// Nothing a sound file holds may end the program: a fatal error here is a finding.
inline void abortOnFatal() {
  setFatalErrorHook([](const char* text) {
    std::fprintf(stderr, "fatal error on outside data: %s\n", text);
    __builtin_trap();
  });
}

inline bool putFile(const char* path, const uint8_t* data, size_t size) {
  FILE* f = std::fopen(path, "wb");
  if (!f) return false;
  bool ok = std::fwrite(data, 1, size, f) == size;
  return std::fclose(f) == 0 && ok;
}

inline std::unique_ptr<VRXAudio> startAudio() {
  auto audio = std::make_unique<VRXAudio>();
  if (!audio->Init(nullptr, VRXAudioSetup{SoundOutput::manual, false})) __builtin_trap();
  audio->setManagementPolicy(0);
  return audio;
}

// Starting an engine (its device and eight stream buffers) took most of each run's time, so one
// serves every input.
inline VRXAudio& sharedAudio() {
  static VRXAudio* audio = startAudio().release();
  return *audio;
}

// Back to an engine with nothing loaded: every channel stopped, every slot empty, no command
// left over. Nothing of one input reaches the next.
inline void clearSounds(VRXAudio& audio) {
  std::lock_guard guard(audio.lock);
  for (VRXPlayerChannel& channel : audio.playerChannels) {
    if (channel.state == CHANNEL_PLAYING || channel.state == CHANNEL_PAUSED) channel.stop();
    channel.closeFile();
  }
  for (VRXSoundChannel& channel : audio.soundChannels) {
    if (!channel.buffer) continue;
    if (channel.state == CHANNEL_PLAYING || channel.state == CHANNEL_PAUSED) channel.stop();
    channel.release();
  }
  for (VRXSound*& sound : audio.sounds) {
    if (!sound) continue;
    sound->release();
    delete sound;
    sound = nullptr;
  }
  audio.queue.clear();
}

// Plays what loaded and pulls a little of the mix, running the thread's cycles by hand.
inline void playSome(VRXAudio& audio, int id, bool streamed) {
  const int play = streamed ? audio.PlayStream(id, 0, 1.0f) : audio.play(id, 0, 1.0f);
  (void)play;
  int16_t out[2205 * 2];
  for (int cycle = 0; cycle < 4; cycle++) {
    audio.queue.cycle();
    audio.device.render(out, 2205);
  }
}

}  // namespace fuzzaudio
