// End to end through SDL's disk audio driver: a tone played by the engine reaches the device at
// the level and frequency it was made with.
#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <thread>
#include <vector>

#include "engine/audio/audio.h"
#include "tests/audio/audio_fixtures.h"

namespace {

std::vector<int16_t> readSamples(const char* path) {
  std::vector<int16_t> out;
  FILE* f = std::fopen(path, "rb");
  if (!f) return out;
  int16_t chunk[4096];
  size_t n;
  while ((n = std::fread(chunk, sizeof(int16_t), 4096, f)) > 0) out.insert(out.end(), chunk, chunk + n);
  std::fclose(f);
  return out;
}

TEST(AudioDeviceSmokeTest, ToneReachesTheDeviceAtItsLevelAndFrequency) {
  setenv("SDL_AUDIODRIVER", "disk", 1);
  setenv("SDL_DISKAUDIOFILE", "device-output.raw", 1);
  std::remove("device-output.raw");
  constexpr double kHertz = 1000, kAmplitude = 16000;
  writeWav("tone.wav", sineSamples(22050, kHertz, kAmplitude));

  VRXAudio audio;
  ASSERT_TRUE(audio.Init(nullptr));
  ASSERT_EQ(audio.device.output(), SoundOutput::device) << "SDL's disk driver did not open";
  audio.setManagementPolicy(0);
  ASSERT_TRUE(audio.loadSound(1, "tone.wav", false, 0));
  ASSERT_NE(audio.play(1, 0, 1.0f), 0);
  for (int i = 0; i < 1000 && audio.isPlaying(1); ++i)
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  EXPECT_FALSE(audio.isPlaying(1));
  audio.shutdown();

  // The device wrote 16-bit stereo frames at 44,100 Hz; the tone is the part that is not silent.
  const auto raw = readSamples("device-output.raw");
  std::vector<int16_t> left;
  for (size_t i = 0; i + 1 < raw.size(); i += 2) left.push_back(raw[i]);
  size_t first = 0, last = left.size();
  while (first < left.size() && left[first] == 0) ++first;
  while (last > first && left[last - 1] == 0) --last;
  ASSERT_GT(last - first, 20000u) << "the tone did not reach the device";

  int peak = 0, crossings = 0;
  for (size_t i = first; i < last; ++i) {
    peak = std::max(peak, std::abs(static_cast<int>(left[i])));
    if (i > first && (left[i - 1] < 0) != (left[i] < 0)) ++crossings;
  }
  const double seconds = static_cast<double>(last - first) / 44100;
  // Full volume is -18 dB under the master volume.
  EXPECT_NEAR(peak, kAmplitude * std::pow(10.0, -1800 / 2000.0), 20);
  EXPECT_NEAR(crossings / 2.0 / seconds, kHertz, 10);
  EXPECT_NEAR(seconds, 0.5, 0.01);
  for (size_t i = 0; i + 1 < raw.size(); i += 2) ASSERT_EQ(raw[i], raw[i + 1]) << "mono on both sides";
}

}  // namespace
