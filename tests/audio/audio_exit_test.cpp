// A fatal error raised on the audio thread ends the process through the fatal exit, not through
// std::terminate on a joinable thread or a wait of the thread for itself.
#include <gtest/gtest.h>

#include <chrono>
#include <mutex>
#include <thread>

#include "engine/audio/audio.h"
#include "engine/memory/fatal.h"

namespace {

TEST(AudioExitDeathTest, FatalErrorOnTheAudioThreadEndsTheProcessCleanly) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(
      {
        setFatalErrorHook(nullptr);
        vrxAudio.Init(nullptr, VRXAudioSetup{SoundOutput::manual, true});
        {
          std::lock_guard guard(vrxAudio.lock);
          vrxAudio.queue.push(VRXAudioCommand{AUDIO_COMMAND_PLAY_STREAM, 7, 1, 0, 0, 1.0f});
        }
        for (;;) std::this_thread::sleep_for(std::chrono::seconds(1));
      },
      testing::ExitedWithCode(255), "App error: audio command for sound 7");
}

TEST(AudioExitDeathTest, ExitWithTheThreadStillRunningStopsIt) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(
      {
        vrxAudio.Init(nullptr, VRXAudioSetup{SoundOutput::silent, true});
        std::exit(3);
      },
      testing::ExitedWithCode(3), "");
}

}  // namespace
