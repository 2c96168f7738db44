// Streamed Ogg channels fed by the audio thread's cycles, in simulated time.
#include <string>

#include "tests/audio/audio_test_support.h"

namespace {

class StreamTest : public ManualAudioTest {
 protected:
  // A stereo stream of `frames` frames loaded as a streamed sound; its decoded samples are kept.
  void loadStream(int id, int frames, int channels = 2) {
    std::string path = "stream" + std::to_string(id) + ".ogg";
    writeOgg(path, sineSamples(frames, 440, 8000, channels), channels, 44100);
    pcm = decodeOgg(path);
    ASSERT_EQ(pcm.size(), static_cast<size_t>(frames) * channels);
    ASSERT_TRUE(audio->loadSound(id, path.c_str(), true, 0));
  }
  // What the output must hold: the stream `times` times over at full volume, then silence
  // (times -1: the stream over and over, to the end of the output).
  void expectPlayedTimes(const std::vector<int16_t>& out, int times, int channels = 2) {
    const size_t frames = pcm.size() / channels;
    const size_t played = times < 0 ? out.size() / 2 : frames * times;
    ASSERT_GE(out.size() / 2, played);
    for (size_t f = 0; f < out.size() / 2; ++f) {
      const int16_t want = f < played ? atVolume(pcm[(f % frames) * channels], -1800) : 0;
      ASSERT_EQ(out[f * 2], want) << "frame " << f << " of " << frames << " x " << times;
    }
  }
  int channelState(int index) {
    std::lock_guard guard(audio->lock);
    return audio->playerChannels[index].state;
  }

  std::vector<int16_t> pcm;
};

TEST_F(StreamTest, LoopCountPlaysTheStreamThatManyMoreTimes) {
  loadStream(1, 70000);  // longer than one refill, so the refills and the rewind both show
  ASSERT_NE(audio->play(1, 2, 1.0f), 0);
  EXPECT_EQ(channelState(0), CHANNEL_PENDING);
  std::vector<int16_t> out;
  int cycles = 0;
  while (channelState(0) != CHANNEL_STOPPED && cycles < 400) {
    auto part = runCycles(1);
    out.insert(out.end(), part.begin(), part.end());
    ++cycles;
  }
  EXPECT_EQ(channelState(0), CHANNEL_STOPPED);
  expectPlayedTimes(out, 3);
  EXPECT_LE(out.size() / 2, 70000u * 3 + 2 * kFramesPerCycle) << "stopped soon after the end";
  EXPECT_FALSE(audio->isPlaying(1));
}

TEST_F(StreamTest, EndlessStreamNeverEndsByItself) {
  loadStream(2, 30000);
  ASSERT_NE(audio->play(2, -1, 1.0f), 0);
  auto out = runCycles(200);  // ten seconds
  expectPlayedTimes(out, -1);
  EXPECT_EQ(channelState(0), CHANNEL_PLAYING);
  EXPECT_TRUE(audio->isPlaying(2));
}

TEST_F(StreamTest, ShortStreamsPlayWholeAndStop) {
  struct Case { int loops; int times; };
  for (const Case c : {Case{0, 1}, Case{2, 3}}) {
    loadStream(3 + c.loops, 6000, 1);  // shorter than one refill; mono goes to channels 4-7
    ASSERT_NE(audio->play(3 + c.loops, c.loops, 1.0f), 0);
    auto out = runCycles(20);
    expectPlayedTimes(out, c.times, 1);
    EXPECT_EQ(out[1], out[0]) << "mono on both sides";
    EXPECT_EQ(channelState(4), CHANNEL_STOPPED) << c.loops << " loops";
  }
}

TEST_F(StreamTest, ShortStreamAfterALongOneEndsInSilence) {
  loadStream(10, 200000, 1);
  ASSERT_NE(audio->play(10, 0, 1.0f), 0);
  runCycles(40);  // both halves of the ring now hold the long stream
  audio->stop(10);
  // Nearly one refill long, with a thread that runs a little late: the cursor goes past the
  // first half before the thread sees that the stream is over.
  loadStream(11, 43000, 1);
  ASSERT_NE(audio->play(11, 0, 1.0f), 0);
  std::vector<int16_t> out;
  for (int i = 0; i < 40; ++i) {
    audio->queue.cycle();
    auto part = render(3000);
    out.insert(out.end(), part.begin(), part.end());
  }
  EXPECT_EQ(channelState(4), CHANNEL_STOPPED);
  expectPlayedTimes(out, 1, 1);
}

TEST_F(StreamTest, StreamWithoutSamplesEndsEvenWhenLoopingForEver) {
  writeOgg("empty.ogg", {}, 2, 44100);
  ASSERT_TRUE(audio->loadSound(12, "empty.ogg", true, 0));
  ASSERT_NE(audio->play(12, -1, 1.0f), 0);
  auto out = runCycles(4);
  EXPECT_EQ(out, std::vector<int16_t>(out.size(), 0));
  EXPECT_EQ(channelState(0), CHANNEL_STOPPED);
}

TEST_F(StreamTest, ShutdownForgetsQueuedCommands) {
  loadStream(13, 30000);
  ASSERT_NE(audio->play(13, 0, 1.0f), 0);
  audio->shutdown();
  ASSERT_TRUE(audio->Init(nullptr, VRXAudioSetup{SoundOutput::manual, false}));
  EXPECT_EQ(audio->queue.count, 0);
  EXPECT_EQ(channelState(0), CHANNEL_UNUSED);
  runCycles(2);  // a command naming the freed sound would be a broken invariant here
}

TEST_F(StreamTest, StopWhilePendingStopsInsteadOfStarting) {
  loadStream(5, 30000);
  ASSERT_NE(audio->play(5, 0, 1.0f), 0);
  audio->stop(5);
  EXPECT_EQ(audio->playerChannels[0].stopRequested, 1);
  auto out = runCycles(3);
  EXPECT_EQ(out, std::vector<int16_t>(out.size(), 0));
  EXPECT_EQ(channelState(0), CHANNEL_STOPPED);
  EXPECT_EQ(audio->playerChannels[0].stopRequested, 0);
  EXPECT_FALSE(audio->isPlaying(5));
}

TEST_F(StreamTest, CommandsRunOnePerCycleOldestFirstAndTheSeventeenthIsDropped) {
  loadStream(6, 200000);
  ASSERT_NE(audio->play(6, -1, 1.0f), 0);
  audio->pauseAll();
  audio->resumeAll();
  audio->queue.cycle();
  EXPECT_EQ(channelState(0), CHANNEL_PLAYING);
  audio->queue.cycle();
  EXPECT_EQ(channelState(0), CHANNEL_PAUSED);
  EXPECT_TRUE(audio->isPaused(6));
  audio->queue.cycle();
  EXPECT_EQ(channelState(0), CHANNEL_PLAYING);

  for (int i = 0; i < 16; ++i) audio->stopAll();
  EXPECT_EQ(audio->queue.count, 16);
  audio->pauseAll();
  EXPECT_EQ(audio->queue.count, 16) << "the seventeenth command is dropped";
  // A start that cannot be queued is refused: no channel is left pending for ever.
  EXPECT_EQ(audio->play(6, 0, 1.0f), 0);
  EXPECT_EQ(audio->queue.count, 16);
  EXPECT_EQ(channelState(1), CHANNEL_UNUSED);
  for (int i = 0; i < 16; ++i) {
    audio->queue.cycle();
    EXPECT_EQ(audio->queue.count, 15 - i);
  }
  auto out = runCycles(4);
  EXPECT_EQ(out, std::vector<int16_t>(out.size(), 0)) << "all stopped";
  EXPECT_EQ(channelState(0), CHANNEL_STOPPED);
  EXPECT_FALSE(audio->isPlaying(6));
  // With room again the same start goes through.
  EXPECT_NE(audio->play(6, 0, 1.0f), 0);
  runCycles(1);
  EXPECT_TRUE(audio->isPlaying(6));
}

TEST_F(StreamTest, AFileOfAnotherRatePlaysAtItsOwnSpeed) {
  struct Case { int rate; int stretch; };  // device frames per file frame
  for (const Case c : {Case{22050, 2}, Case{11025, 4}, Case{44100, 1}}) {
    const int id = 20 + c.stretch;
    const std::string path = "rate" + std::to_string(c.rate) + ".ogg";
    writeOgg(path, sineSamples(30000, 440, 8000, 2, c.rate), 2, c.rate);
    pcm = decodeOgg(path);
    ASSERT_TRUE(audio->loadSound(id, path.c_str(), true, 0));
    ASSERT_NE(audio->play(id, 0, 1.0f), 0);
    std::vector<int16_t> out;
    int cycles = 0;
    while (channelState(0) != CHANNEL_STOPPED && cycles < 200) {
      auto part = runCycles(1);
      out.insert(out.end(), part.begin(), part.end());
      ++cycles;
    }
    ASSERT_EQ(channelState(0), CHANNEL_STOPPED) << c.rate;
    const size_t frames = pcm.size() / 2, played = frames * c.stretch;
    ASSERT_GE(out.size() / 2, played) << c.rate << " Hz ended early: played at the wrong speed";
    EXPECT_LE(out.size() / 2, played + 2 * kFramesPerCycle) << c.rate;
    // The file's frames land on every stretch-th device frame (in between they are interpolated).
    for (size_t f = 0; f < frames; ++f)
      ASSERT_EQ(out[f * c.stretch * 2], atVolume(pcm[f * 2], -1800)) << c.rate << " Hz, frame " << f;
    for (size_t f = played; f < out.size() / 2; ++f) ASSERT_EQ(out[f * 2], 0) << c.rate;
  }
}

TEST_F(StreamTest, PauseResumeAndVolumeOfAStream) {
  loadStream(7, 100000);
  ASSERT_NE(audio->play(7, 0, 0.5f), 0);
  auto out = runCycles(2);
  EXPECT_EQ(out[200], atVolume(pcm[200], -3900));
  audio->setVolume(7, 1.0f);
  out = render(10);
  EXPECT_EQ(out[0], atVolume(pcm[2 * kFramesPerCycle * 2], -1800));
  audio->pauseAll();
  audio->queue.cycle();
  EXPECT_EQ(render(100), std::vector<int16_t>(200, 0));
  audio->resume(7);
  out = render(1);
  EXPECT_EQ(out[0], atVolume(pcm[(2 * kFramesPerCycle + 10) * 2], -1800)) << "from the same sample";
}

}  // namespace
