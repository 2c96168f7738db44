#pragma once
// An audio engine on a manual output with no thread of its own: the test pulls the mix and runs
// the thread's cycles, so that time is simulated.
#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "engine/audio/audio.h"
#include "engine/memory/fatal_test_hook.h"
#include "tests/audio/audio_fixtures.h"

constexpr int kFramesPerCycle = 2205;  // the 50 ms between two cycles of the audio thread

class ManualAudioTest : public testing::Test {
 protected:
  void SetUp() override {
    installThrowingFatalHook();
    audio = std::make_unique<VRXAudio>();
    ASSERT_TRUE(audio->Init(nullptr, VRXAudioSetup{SoundOutput::manual, false}));
    audio->setManagementPolicy(0);
  }
  void TearDown() override {
    audio->shutdown();
    setFatalErrorHook(nullptr);
  }

  std::vector<int16_t> render(int frames) {
    std::vector<int16_t> out(static_cast<size_t>(frames) * 2);
    audio->device.render(out.data(), frames);
    return out;
  }
  // One thread cycle, then the 50 ms of sound the device plays until the next one.
  std::vector<int16_t> runCycles(int cycles) {
    std::vector<int16_t> out;
    for (int i = 0; i < cycles; ++i) {
      audio->queue.cycle();
      auto part = render(kFramesPerCycle);
      out.insert(out.end(), part.begin(), part.end());
    }
    return out;
  }
  int loadWav(int id, const std::vector<int16_t>& samples, const WavLayout& layout = {}) {
    std::string path = "sound" + std::to_string(id) + ".wav";
    writeWav(path, samples, layout);
    return audio->loadSound(id, path.c_str(), false, 0) ? id : -1;
  }
  const VRXSoundChannel* channelOf(int playNumber) {
    std::lock_guard guard(audio->lock);
    for (const VRXSoundChannel& c : audio->soundChannels)
      if (c.buffer && c.playNumber == playNumber) return &c;
    return nullptr;
  }
  int stateOf(int playNumber) {
    const VRXSoundChannel* c = channelOf(playNumber);
    return c ? c->state : -1;
  }

  std::unique_ptr<VRXAudio> audio;
};
