#pragma once
#include <atomic>
#include <cstdint>
#include <exception>

#include "sys/sound/sound_format.h"

// A whole Ogg Vorbis file decoded into memory, before it meets the device. Decoding touches no
// state of the audio engine, so it may run on any thread; what the outcome means for the sound
// slot (reports, the buffer) is decided on the main thread by VRXAudio::LoadSound.
struct DecodedOgg {
  enum Status { kNotOpened, kNotOgg, kNoInfo, kUnplayable, kDecoded };
  Status status = kNotOpened;
  PcmFormat format;
  int64_t bytes = 0;                 // ov_pcm_total of all links × channels × 2
  char* samples = nullptr;           // kDecoded: a tracked "wav sample data" block of `bytes`
  std::exception_ptr failure;        // a fatal path that threw (tests' hook) while decoding

  // Gives the block back; the record is empty again.
  void release();
};

// Opens and decodes the file. `stop`, when given and set, ends the decoding early (the rest of
// the samples stay silent); a batch that is being thrown away sets it.
void decodeOggFile(const char* path, DecodedOgg& out, const std::atomic<bool>* stop = nullptr);
