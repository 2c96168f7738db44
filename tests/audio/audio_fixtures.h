#pragma once
// Sound files made at test time.
#include <cstdint>
#include <string>
#include <vector>

struct WavLayout {
  int formatTag = 1;
  int channels = 1;
  int rate = 44100;
  int bits = 16;
  int64_t dataBytes = -1;   // -1: the real size of the samples
  bool extraChunk = false;  // a "LIST" chunk between "fmt " and "data"
};

// A RIFF WAVE file in the engine's exact layout: "RIFF", size, "WAVE", "fmt ", 16, the 16-byte
// format, then directly "data", size and the samples.
void writeWav(const std::string& path, const std::vector<int16_t>& samples, const WavLayout& layout = {});

// An Ogg Vorbis file of these interleaved samples, encoded with libvorbisenc.
void writeOgg(const std::string& path, const std::vector<int16_t>& samples, int channels, int rate);

// What the decoder gives back for a file (the engine must play exactly this).
std::vector<int16_t> decodeOgg(const std::string& path);

std::vector<int16_t> constantSamples(int frames, int16_t value, int channels = 1);
std::vector<int16_t> rampSamples(int frames, int channels = 1);
std::vector<int16_t> sineSamples(int frames, double hertz, double amplitude, int channels = 1, int rate = 44100);

// The level the mixer gives a sample at this attenuation (hundredths of a dB).
int16_t atVolume(int16_t sample, int hundredthsOfDb);
