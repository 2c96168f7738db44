// RIFF WAVE files of 16-bit PCM: the host's input for encoding and output of decoding.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>

struct WavReader {
  FILE* file = nullptr;
  int rate = 0;
  int channels = 0;
  int64_t frames = 0;      // frames in the data chunk (as far as the file really holds them)
  int64_t framesLeft = 0;
  int64_t partialFrameBytes = 0;  // bytes at the end of the data too few for a frame: left out
  bool cutShort = false;   // the file ended (or failed) before the frames it claimed

  WavReader() = default;
  WavReader(const WavReader&) = delete;
  WavReader& operator=(const WavReader&) = delete;
  ~WavReader();

  // False with a message when the file cannot be read or is not 16-bit PCM WAVE.
  bool open(const std::string& path, std::string& error);
  // Reads up to maxFrames interleaved frames; returns the frames read (0 at the end).
  size_t readFrames(void* out, size_t maxFrames);
};

struct WavWriter {
  FILE* file = nullptr;
  int channels = 0;
  long headerBytes = 0;
  uint64_t dataBytes = 0;
  bool failed = false;

  WavWriter() = default;
  WavWriter(const WavWriter&) = delete;
  WavWriter& operator=(const WavWriter&) = delete;
  ~WavWriter();

  // More than two channels are written as WAVE_FORMAT_EXTENSIBLE with this channel mask (0: no
  // speakers named), in the order of the mask's bits.
  bool create(const std::string& path, int rate, int channels, uint32_t channelMask, std::string& error);
  bool write(const void* data, size_t bytes);
  // Writes the final sizes into the header and closes; false when anything failed.
  bool finish();
};
