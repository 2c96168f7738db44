// The real audio thread beside the main thread (run under ThreadSanitizer too).
#include <atomic>
#include <chrono>
#include <thread>

#include "tests/audio/audio_test_support.h"

namespace {

using namespace std::chrono_literals;

// Polls up to 1000 times, 10 ms apart, and returns true as soon as the condition holds. It checks
// once more after the last wait.
template <class Condition>
bool waitFor(Condition condition) {
  for (int i = 0; i < 1000; ++i) {
    if (condition()) return true;
    std::this_thread::sleep_for(10ms);
  }
  return condition();
}

// Uses a silent output with a real audio thread while the main thread plays, changes volume,
// pauses, resumes and queries.
TEST(AudioThreadTest, MainThreadCallsRaceTheThreadAndTheOutputSafely) {
  installThrowingFatalHook();
  auto audio = std::make_unique<VRXAudio>();
  ASSERT_TRUE(audio->Init(nullptr, VRXAudioSetup{SoundOutput::silent, true}));
  audio->setManagementPolicy(0);
  writeWav("beep.wav", sineSamples(2205, 1000, 10000));
  writeOgg("music.ogg", sineSamples(44100, 220, 8000, 2), 2, 44100);
  ASSERT_TRUE(audio->loadSound(1, "beep.wav", false, 0));
  ASSERT_TRUE(audio->loadSound(2, "music.ogg", true, 0));

  ASSERT_NE(audio->play(2, -1, 1.0f), 0);
  for (int i = 0; i < 100; ++i) {
    audio->play(1, 0, (i % 10) / 10.0f);
    audio->setVolume(2, (i % 7) / 7.0f);
    if (i % 20 == 5) audio->pauseAll();
    if (i % 20 == 10) audio->resumeAll();
    audio->isPlaying(1);
    audio->isPaused(2);
    std::this_thread::sleep_for(2ms);
  }
  // The thread marks a finished one-shot as stopped, and starts the stream.
  int playNumber = audio->play(1, 0, 1.0f);
  ASSERT_NE(playNumber, 0);
  EXPECT_TRUE(waitFor([&] {
    std::lock_guard guard(audio->lock);
    // Answers for the first channel carrying that play number, and false if there is none.
    for (const VRXSoundChannel& c : audio->soundChannels)
      if (c.playNumber == playNumber) return c.state == CHANNEL_STOPPED;
    return false;
  }));
  EXPECT_TRUE(waitFor([&] {
    std::lock_guard guard(audio->lock);
    // The looping play of sound 2 is expected to bring the first player channel to
    // CHANNEL_PLAYING.
    return audio->playerChannels[0].state == CHANNEL_PLAYING;
  }));
  audio->stop(2);
  audio->shutdown();
  // After shutdown the thread must have left its loop and the engine must report not started.
  EXPECT_EQ(audio->queue.threadRunning, 0u);
  EXPECT_FALSE(audio->started);
  setFatalErrorHook(nullptr);
}

TEST(AudioThreadTest, ShutdownRightAfterInitEndsTheThread) {
  auto audio = std::make_unique<VRXAudio>();
  // Twenty rounds on one object; each shutdown must leave the thread unjoinable, because assigning
  // a new std::thread over a joinable one calls std::terminate.
  for (int i = 0; i < 20; ++i) {
    ASSERT_TRUE(audio->Init(nullptr, VRXAudioSetup{SoundOutput::manual, true}));
    audio->shutdown();
    ASSERT_FALSE(audio->thread.joinable());
  }
}

// Atomic because it is set on the audio thread and read on the main thread. hookThread is written
// before it, so it can be read once this flag is true.
std::atomic<bool> hookRan{false};
std::thread::id hookThread;

void recordAndThrow(const char* text) {
  hookThread = std::this_thread::get_id();
  hookRan = true;
  throwFatalError(text);
}

// The hook's throw must end only the audio thread's loop: threadRunning drops to 0 while the test
// process keeps running.
TEST(AudioThreadTest, FatalErrorUnderAThrowingHookEndsOnlyTheThreadLoop) {
  setFatalErrorHook(&recordAndThrow);
  auto audio = std::make_unique<VRXAudio>();
  ASSERT_TRUE(audio->Init(nullptr, VRXAudioSetup{SoundOutput::manual, true}));
  {
    // A start command for a slot that holds no stream: a broken invariant.
    std::lock_guard guard(audio->lock);
    audio->queue.push(VRXAudioCommand{AUDIO_COMMAND_PLAY_STREAM, 9, 1, 0, 0, 1.0f});
  }
  EXPECT_TRUE(waitFor([&] { return audio->queue.threadRunning == 0; }));
  EXPECT_TRUE(hookRan);
  EXPECT_NE(hookThread, std::this_thread::get_id());
  audio->shutdown();
  EXPECT_FALSE(audio->started);
  setFatalErrorHook(nullptr);
}

}  // namespace
