// The outputs that pull the mix by themselves: SDL's device and the silent real-time stand-in.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <thread>

#include "sys/sound/sound_device.h"

namespace {

// Waits (bounded, generously) for a one-shot to be played out by whatever consumes the mix.
bool playsOut(SoundBuffer* buffer) {
  buffer->play(false);
  for (int i = 0; i < 1000 && buffer->isPlaying(); ++i)
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  return !buffer->isPlaying();
}

TEST(SoundOutputTest, NoSoundCardFallsBackToSilentOutputThatStillPlays) {
  setenv("SDL_AUDIODRIVER", "no-such-driver", 1);
  SoundDevice device;
  ASSERT_TRUE(device.open(SoundOutput::device));
  EXPECT_EQ(device.output(), SoundOutput::silent);
  SoundBuffer* buffer = device.createBuffer(PcmFormat{2, 44100, 16}, 441 * 4);
  ASSERT_NE(buffer, nullptr);
  EXPECT_TRUE(playsOut(buffer));
  device.close();
  ASSERT_TRUE(device.open(SoundOutput::device));
  EXPECT_EQ(device.output(), SoundOutput::silent);
}

// Through ALSA with a configuration that names no sound card (as on a machine without one): the
// device says why it is silent, with ALSA's own last word, and ALSA writes nothing to stderr.
TEST(SoundOutputTest, NoSoundCardSaysWhyAndALSAStaysQuiet) {
  std::ofstream("no-cards.conf").close();
  setenv("SDL_AUDIODRIVER", "alsa", 1);
  setenv("ALSA_CONFIG_PATH", "no-cards.conf", 1);
  std::fflush(stderr);
  const int keptStderr = dup(2);
  ASSERT_GE(keptStderr, 0);
  const int captured = open("stderr.txt", O_WRONLY | O_CREAT | O_TRUNC, 0644);
  ASSERT_GE(captured, 0);
  dup2(captured, 2);
  SoundDevice device;
  const bool opened = device.open(SoundOutput::device);
  std::fflush(stderr);
  dup2(keptStderr, 2);
  close(keptStderr);
  close(captured);
  unsetenv("ALSA_CONFIG_PATH");

  ASSERT_TRUE(opened);
  EXPECT_EQ(device.output(), SoundOutput::silent);
  EXPECT_NE(device.whySilent().find("ALSA said: Unknown PCM default"), std::string::npos) << device.whySilent();
  std::ifstream in("stderr.txt");
  std::stringstream written;
  written << in.rdbuf();
  EXPECT_EQ(written.str(), "");
  device.close();

  // A device that was not asked for has nothing to explain.
  ASSERT_TRUE(device.open(SoundOutput::silent));
  EXPECT_EQ(device.whySilent(), "");
}

TEST(SoundOutputTest, SdlDeviceConsumesTheMix) {
  setenv("SDL_AUDIODRIVER", "dummy", 1);
  SoundDevice device;
  ASSERT_TRUE(device.open(SoundOutput::device));
  EXPECT_EQ(device.output(), SoundOutput::device);
  SoundBuffer* buffer = device.createBuffer(PcmFormat{1, 22050, 16}, 220 * 2);
  ASSERT_NE(buffer, nullptr);
  EXPECT_TRUE(playsOut(buffer));
  device.close();
  ASSERT_TRUE(device.open(SoundOutput::device)) << "opens again after a close";
  EXPECT_EQ(device.output(), SoundOutput::device);
}

// Run under ThreadSanitizer: every buffer call races the output thread's mixing.
TEST(SoundOutputTest, BufferCallsWhileTheOutputMixes) {
  SoundDevice device;
  ASSERT_TRUE(device.open(SoundOutput::silent));
  SoundBuffer* ring = device.createBuffer(PcmFormat{2, 44100, 16}, 4410 * 4);
  ASSERT_NE(ring, nullptr);
  ring->play(true);
  for (int i = 0; i < 200; ++i) {
    SoundLock lock;
    ASSERT_TRUE(ring->lock((i * 4000) % ring->bytes(), 8000, lock));
    std::fill(lock.first, lock.first + lock.firstBytes, static_cast<uint8_t>(i));
    if (lock.second) std::fill(lock.second, lock.second + lock.secondBytes, static_cast<uint8_t>(i));
    ASSERT_TRUE(ring->unlock(lock));
    SoundBuffer* dup = device.duplicateBuffer(ring);
    ASSERT_NE(dup, nullptr);
    dup->setVolume(-(i * 50));
    dup->play(false);
    EXPECT_LT(ring->playCursor(), ring->bytes());
    if (i % 3 == 0) dup->release();
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  EXPECT_TRUE(ring->isPlaying());
  device.close();
}

}  // namespace
