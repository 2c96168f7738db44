// In-memory sounds on the 32 sound channels, measured on the mixed output.
#include <string>

#include "engine/audio/volume_rule.h"
#include "tests/audio/audio_test_support.h"

namespace {

using SoundPlaybackTest = ManualAudioTest;

TEST_F(SoundPlaybackTest, VolumeRuleOnTheOutput) {
  ASSERT_EQ(loadWav(1, constantSamples(4410, 20000)), 1);
  struct Case { float volume; int attenuation; };
  // Full volume is -18 dB under the master volume 0.7; out-of-range volumes are clamped.
  const Case cases[] = {{-1.0f, -1800}, {1.0f, -1800}, {1.7f, -1800},
                        {0.5f, -3900},  {0.0f, -10000}, {-0.5f, -10000}};
  // Volume 0.5 lands at -3900 and 0 or below is silent, while 1.0 and everything above it sit at
  // -1800.
  for (const Case& c : cases) {
    int playNumber = audio->play(1, 1, c.volume);
    ASSERT_NE(playNumber, 0);
    auto out = render(8);
    // out[10] and out[11] are the two sides of frame 5 of the mono sound.
    EXPECT_EQ(out[10], atVolume(20000, c.attenuation)) << "volume " << c.volume;
    EXPECT_EQ(out[11], out[10]);
    // Stopping between cases keeps one play from summing into the next.
    audio->stopAll();
  }
  EXPECT_EQ(attenuationFor(0.5f, 0.7f), -3900);
  // A master volume of 0 silences even a full-volume sound.
  EXPECT_EQ(attenuationFor(1.0f, 0.0f), -10000);

  // Re-levelling a sound that plays.
  audio->play(1, 1, 1.0f);
  // The new level reaches the next rendered frames and is stored on the sound.
  audio->setVolume(1, 0.5f);
  EXPECT_EQ(render(4)[0], atVolume(20000, -3900));
  EXPECT_FLOAT_EQ(audio->sounds[1]->volume, 0.5f);
}

TEST_F(SoundPlaybackTest, PlaysOfOneSoundSumAndSaturate) {
  ASSERT_EQ(loadWav(2, constantSamples(4410, 32767)), 2);
  const int single = atVolume(32767, -1800);
  struct Case { int plays; int expected; };
  // One play gives about 32767 × 10^-0.9 ≈ 4125; seven sum to about 28875, still in range, while
  // eight would pass 32767 and saturate.
  const Case cases[] = {{1, single}, {2, 2 * single}, {7, 7 * single}, {8, 32767}};
  for (const Case& c : cases) {
    for (int i = 0; i < c.plays; ++i) ASSERT_NE(audio->play(2, 1, 1.0f), 0);
    // render(2)[2] is the left side of frame 1.
    EXPECT_EQ(render(2)[2], c.expected) << c.plays << " plays";
    audio->stopAll();
  }
}

TEST_F(SoundPlaybackTest, ThirtyThirdPlayStealsLowestPriorityThenOldest) {
  writeOgg("beep.ogg", sineSamples(4410, 440, 8000), 1, 44100);
  ASSERT_TRUE(audio->loadSound(10, "beep.ogg", false, 5));
  ASSERT_TRUE(audio->loadSound(11, "beep.ogg", false, 1));
  std::vector<int> low;
  for (int i = 0; i < 16; ++i) ASSERT_NE(audio->play(10, 1, 1.0f), 0);
  // Sixteen plays at priority 5 and sixteen at priority 1 fill all 32 channels; the low-priority
  // play numbers are kept oldest first.
  for (int i = 0; i < 16; ++i) low.push_back(audio->play(11, 1, 1.0f));
  const VRXSoundChannel* oldestLow = channelOf(low[0]);
  const VRXSoundChannel* nextLow = channelOf(low[1]);
  ASSERT_NE(oldestLow, nullptr);

  // The 33rd play takes the channel of the oldest priority-1 play, and the following one the
  // second oldest.
  int stolen = audio->play(10, 1, 1.0f);
  ASSERT_NE(stolen, 0);
  EXPECT_EQ(channelOf(stolen), oldestLow);
  EXPECT_EQ(oldestLow->soundId, 10);
  EXPECT_EQ(channelOf(audio->play(10, 1, 1.0f)), nextLow);

  audio->pauseAll();
  // With every channel paused there is nothing to take, so the play gets 0.
  EXPECT_EQ(audio->play(10, 1, 1.0f), 0) << "every channel paused: nothing to take";
}

TEST_F(SoundPlaybackTest, OtherPoliciesTakeOnlyWhatTheyMay) {
  writeOgg("beep.ogg", sineSamples(4410, 440, 8000), 1, 44100);
  ASSERT_TRUE(audio->loadSound(10, "beep.ogg", false, 5));
  ASSERT_TRUE(audio->loadSound(11, "beep.ogg", false, 1));
  // Channels 0 to 30 get priority-5 plays and channel 31 the single priority-1 play.
  for (int i = 0; i < 32; ++i) ASSERT_NE(audio->play(i < 31 ? 10 : 11, 1, 1.0f), 0);

  audio->setManagementPolicy(2);
  EXPECT_EQ(audio->play(10, 1, 1.0f), 0) << "policy 2 never stops a sound";
  audio->setManagementPolicy(1);
  // Sound 11 has priority 1 like the play on channel 31, so it may take nothing; sound 10 at
  // priority 5 may take that channel.
  EXPECT_EQ(audio->play(11, 1, 1.0f), 0) << "policy 1 takes only a lower priority";
  int taken = audio->play(10, 1, 1.0f);
  ASSERT_NE(taken, 0);
  EXPECT_EQ(channelOf(taken), &audio->soundChannels[31]);
  audio->setManagementPolicy(3);
  // Policy 3 is refused and policy 1 stays in force.
  EXPECT_EQ(audio->policy, 1);
}

TEST_F(SoundPlaybackTest, PauseAndResumeContinueFromTheSameSample) {
  const auto ramp = rampSamples(4410);
  ASSERT_EQ(loadWav(3, ramp), 3);
  auto expectSegment = [&](const std::vector<int16_t>& out, int from) {
    for (size_t f = 0; f < out.size() / 2; ++f)
      ASSERT_EQ(out[f * 2], atVolume(ramp[from + f], -1800)) << "frame " << from + f;
  };
  ASSERT_NE(audio->play(3, 0, 1.0f), 0);
  expectSegment(render(100), 0);
  audio->pauseAll();
  EXPECT_TRUE(audio->isPaused(3));
  EXPECT_TRUE(audio->isPlaying(3)) << "a paused sound still counts as playing";
  // Fifty paused frames render as 100 zero samples and the ramp does not move.
  EXPECT_EQ(render(50), std::vector<int16_t>(100, 0));
  audio->resume(3);
  EXPECT_FALSE(audio->isPaused(3));
  expectSegment(render(100), 100);
  audio->pauseAll();
  // Rendering while paused does not advance, so after resumeAll the ramp goes on at frame 200.
  render(30);
  audio->resumeAll();
  expectSegment(render(100), 200);
}

TEST_F(SoundPlaybackTest, ResumeLeavesStoppedCopiesStopped) {
  ASSERT_EQ(loadWav(4, constantSamples(4410, 10000)), 4);
  ASSERT_EQ(loadWav(5, constantSamples(4410, 10000)), 5);
  // A looping track whose first copy was stopped and then played again on another channel.
  int other = audio->play(5, 1, 1.0f);
  // Sound 5 took channel 0 and sound 4 takes channel 1; after both stop, the replay of 4 lands on
  // channel 0, leaving the first copy stopped on channel 1.
  int first = audio->play(4, 1, 1.0f);
  audio->stop(4);
  audio->stop(5);
  int second = audio->play(4, 1, 1.0f);
  ASSERT_NE(other, 0);
  ASSERT_EQ(channelOf(first), &audio->soundChannels[1]);
  ASSERT_EQ(channelOf(second), &audio->soundChannels[0]);
  ASSERT_EQ(stateOf(first), CHANNEL_STOPPED);

  audio->pauseAll();
  // Resume revives only the copy that was paused, not the one stopped earlier.
  audio->resume(4);
  EXPECT_EQ(stateOf(second), CHANNEL_PLAYING);
  EXPECT_EQ(stateOf(first), CHANNEL_STOPPED);
  EXPECT_EQ(render(2)[0], atVolume(10000, -1800)) << "one copy heard, not two";
}

TEST_F(SoundPlaybackTest, OneShotEndsInSilenceAndReadsStoppedAfterOneCycle) {
  ASSERT_EQ(loadWav(6, constantSamples(1000, 10000)), 6);
  int playNumber = audio->play(6, 0, 1.0f);
  auto out = render(1500);
  EXPECT_EQ(out[999 * 2], atVolume(10000, -1800));
  // From sample 2000, that is frame 1000 on, all 500 remaining frames must be silent.
  EXPECT_EQ(std::vector<int16_t>(out.begin() + 2000, out.end()), std::vector<int16_t>(1000, 0));
  EXPECT_FALSE(audio->isPlaying(6));
  // The channel state changes only when the thread's cycle runs, here driven by hand through
  // queue.cycle().
  EXPECT_EQ(stateOf(playNumber), CHANNEL_PLAYING) << "until the thread looks";
  audio->queue.cycle();
  EXPECT_EQ(stateOf(playNumber), CHANNEL_STOPPED);
  audio->resumeAll();
  // Once the cycle marked it stopped, resumeAll does not restart the finished one-shot.
  EXPECT_EQ(render(4)[0], 0) << "a finished one-shot is not replayed";
}

TEST_F(SoundPlaybackTest, SoundZeroIsNeverReportedPaused) {
  ASSERT_EQ(loadWav(0, constantSamples(4410, 10000)), 0);
  ASSERT_NE(audio->play(0, 1, 1.0f), 0);
  audio->pauseAll();
  // isPaused answers false for id 0 even while it is paused, though isPlaying still sees it.
  EXPECT_FALSE(audio->isPaused(0));
  EXPECT_TRUE(audio->isPlaying(0));
  audio->setVolume(0, 0.0f);
  EXPECT_FLOAT_EQ(audio->sounds[0]->volume, 1.0f) << "id 0 is ignored by setVolume";
}

TEST_F(SoundPlaybackTest, NothingPlaysWhileShutDownAndAllComesBackAfterInit) {
  ASSERT_EQ(loadWav(7, constantSamples(4410, 10000)), 7);
  // Shutting down drops every loaded sound, so after Init sound 7 must be loaded again before it
  // plays.
  audio->shutdown();
  EXPECT_EQ(audio->play(7, 0, 1.0f), 0);
  EXPECT_FALSE(audio->isPlaying(7));
  EXPECT_EQ(audio->sounds[7], nullptr);
  ASSERT_TRUE(audio->Init(nullptr, VRXAudioSetup{SoundOutput::manual, false}));
  ASSERT_EQ(loadWav(7, constantSamples(4410, 10000)), 7);
  EXPECT_NE(audio->play(7, 0, 1.0f), 0);
  EXPECT_EQ(render(2)[0], atVolume(10000, -1800));
}

}  // namespace
