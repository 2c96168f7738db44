#pragma once
#include <cstdint>

#include "sys/sound/sound_buffer.h"

// One loaded sound, owned by its slot in VRXAudio.
class VRXSound {
 public:
  void clear();
  void release();

  bool loaded = false;
  bool streamed = false;  // plays on a streaming channel instead of a sound channel
  int priority = 0;
  float volume = 0;
  int channels = 0;
  int rate = 0;
  int frames = 0;  // -1 for Ogg sounds
  char path[128] = {};  // a stream reopens it for every play
  uint32_t riffSize = 0;
  uint32_t dataBytes = 0;
  uint32_t fmtSize = 0;
  PcmFormat format;
  SoundBuffer* buffer = nullptr;  // in-memory sounds: holds all the PCM; duplicates play it
};
