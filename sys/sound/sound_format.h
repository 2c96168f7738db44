#pragma once
#include <cstdint>

// The only sample layout the device takes: signed 16-bit PCM, interleaved.
struct PcmFormat {
  int channels = 2;  // 1 or 2
  int rate = 44100;  // frames per second; resampled to the device rate when mixed
  int bitsPerSample = 16;

  int blockAlign() const { return channels * bitsPerSample / 8; }
};

// What SoundBuffer::lock hands out: one region, or two when the range wraps past the end.
struct SoundLock {
  uint8_t* first = nullptr;
  uint32_t firstBytes = 0;
  uint8_t* second = nullptr;
  uint32_t secondBytes = 0;
};

// Volumes are attenuations in hundredths of a decibel.
constexpr int kVolumeSilent = -10000;
constexpr int kVolumeFull = 0;
