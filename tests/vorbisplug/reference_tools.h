// For the tests of cdxhost on files made elsewhere: cdxhost and the reference tools run on files,
// the WAVE files they write read back, and what the reference decoder library makes of a file.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "tests/vorbisplug/test_support.h"

namespace codec_test {

RunResult cdxhost(std::vector<std::string> args);
// Runs a tool that must succeed.
void tool(const std::vector<std::string>& args);

// Little-endian field of `size` bytes.
uint32_t le(const std::string& bytes, size_t at, int size);

// A WAVE file as cdxhost wrote it, read chunk by chunk.
struct Wave {
  int format = 0, channels = 0, rate = 0;
  uint32_t mask = 0;
  std::string data;
};
Wave readWave(const std::string& path);

// What the reference decoder library makes of a file: its samples as ov_read gives them, up to
// the end or the first error that is not a hole.
struct Reference {
  bool opened = false;
  std::string pcm;
  long failure = 0;
};
Reference referenceDecode(const std::string& path);

// The reference decoder's raw samples of a file.
std::string oggdecRaw(const std::string& ogg);
// A WAVE file of a sine per channel, made by the sound editor.
void sine(const std::string& wav, int rate, int channels, double seconds);
// What cdxhost says about a file, line by line.
std::string lines(const std::string& file, const std::vector<std::string>& said);

}  // namespace codec_test
