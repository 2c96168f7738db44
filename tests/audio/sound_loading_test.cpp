// Loading sounds into slots: what is refused, and what a refused load leaves behind.
#include <string>

#include "tests/audio/audio_test_support.h"

namespace {

using SoundLoadingTest = ManualAudioTest;

// Each layout differs from a valid WAV in one field, and every case must fail by its return value
// alone.
TEST_F(SoundLoadingTest, RefusedWavFilesFailCleanlyAndLeaveTheSlotUnloaded) {
  const auto samples = constantSamples(100, 1000);
  WavLayout negative;
  negative.dataBytes = 0xFFFFFFFFu;
  WavLayout huge;
  huge.dataBytes = 0x7FFFFFF0;
  WavLayout beyondDevice;
  beyondDevice.dataBytes = 0x10000000;
  WavLayout extraChunk;
  extraChunk.extraChunk = true;
  WavLayout eightBit;
  eightBit.bits = 8;
  WavLayout threeChannels;
  threeChannels.channels = 3;
  WavLayout floatingPoint;
  floatingPoint.formatTag = 3;
  WavLayout noData;
  noData.dataBytes = 0;
  struct Case { const char* what; WavLayout layout; };
  const Case cases[] = {{"negative length", negative}, {"huge length", huge},
                        {"past the device's limit", beyondDevice}, {"chunk before data", extraChunk},
                        {"8-bit", eightBit}, {"3 channels", threeChannels},
                        {"float format", floatingPoint}, {"no data", noData}};
  // Each case gets its own id from 20 on, because a refused load still occupies its slot.
  int id = 20;
  for (const Case& c : cases) {
    // A fatal error would throw here and fail the test: the load must fail on its own.
    EXPECT_EQ(loadWav(id, samples, c.layout), -1) << c.what;
    // A refused load leaves an allocated but unloaded sound, which play() answers with 0.
    ASSERT_NE(audio->sounds[id], nullptr) << c.what;
    EXPECT_FALSE(audio->sounds[id]->loaded) << c.what;
    EXPECT_EQ(audio->play(id, 0, 1.0f), 0) << c.what;
    ++id;
  }
  // Slot 20 holds the first refused load, so a second load there is refused too.
  EXPECT_FALSE(audio->loadSound(20, "sound20.wav", false, 0)) << "the slot stays taken";
}

TEST_F(SoundLoadingTest, RefusedBeforeTouchingTheSlot) {
  writeWav("ok.wav", constantSamples(100, 1000));
  const std::string longPath(128, 'a');
  EXPECT_FALSE(audio->loadSound(512, "ok.wav", false, 0));
  EXPECT_FALSE(audio->loadSound(-1, "ok.wav", false, 0));
  EXPECT_FALSE(audio->loadSound(30, longPath.c_str(), false, 0));
  // The out-of-range ids and the 128-character path are refused before any sound is allocated, so
  // slot 30 stays empty and can still be loaded.
  EXPECT_EQ(audio->sounds[30], nullptr);
  EXPECT_TRUE(audio->loadSound(30, "ok.wav", false, 0));
  EXPECT_FALSE(audio->loadSound(30, "ok.wav", false, 0)) << "loaded twice";
}

TEST_F(SoundLoadingTest, MissingAndDamagedFilesFail) {
  FILE* f = std::fopen("junk.ogg", "wb");
  std::fputs("this is not an ogg stream at all, just text that goes on for a while", f);
  std::fclose(f);
  EXPECT_FALSE(audio->loadSound(40, "missing.wav", false, 0));
  EXPECT_FALSE(audio->loadSound(41, "missing.ogg", false, 0));
  EXPECT_FALSE(audio->loadSound(42, "junk.ogg", false, 0));
  // Streamed loads of a missing or damaged file are refused at load time as well.
  EXPECT_FALSE(audio->loadSound(43, "missing.ogg", true, 0));
  EXPECT_FALSE(audio->loadSound(44, "junk.ogg", true, 0));
  writeOgg("empty.ogg", {}, 1, 44100);
  EXPECT_FALSE(audio->loadSound(45, "empty.ogg", false, 0)) << "no samples: nothing to hold";
  EXPECT_FALSE(audio->sounds[45]->loaded);
  writeOgg("surround.ogg", sineSamples(1000, 440, 8000, 3), 3, 44100);
  EXPECT_FALSE(audio->loadSound(46, "surround.ogg", false, 0));
  EXPECT_FALSE(audio->loadSound(47, "surround.ogg", true, 0)) << "the rings are mono or stereo";
  // None of the refused slots 40 to 47 can be played.
  for (int id = 40; id <= 47; ++id) EXPECT_EQ(audio->play(id, 0, 1.0f), 0) << id;
}

TEST_F(SoundLoadingTest, WavAndOggKeepTheirFormat) {
  ASSERT_EQ(loadWav(50, rampSamples(300, 2), WavLayout{1, 2, 22050, 16, -1, false}), 50);
  const VRXSound& wav = *audio->sounds[50];
  EXPECT_TRUE(wav.loaded);
  EXPECT_FALSE(wav.streamed);
  EXPECT_EQ(wav.channels, 2);
  EXPECT_EQ(wav.rate, 22050);
  EXPECT_EQ(wav.frames, 300);
  EXPECT_EQ(wav.priority, 1) << "a WAV sound always has priority 1";
  // 300 stereo 16-bit frames take 300 × 2 × 2 = 1200 bytes.
  EXPECT_EQ(wav.dataBytes, 1200u);

  const auto tone = sineSamples(5000, 300, 9000, 2, 32000);
  writeOgg("tone.ogg", tone, 2, 32000);
  ASSERT_TRUE(audio->loadSound(51, "tone.ogg", false, 7));
  const VRXSound& ogg = *audio->sounds[51];
  // The Ogg sound keeps the priority it was loaded with and reports frames as -1, yet holds all
  // 5000 stereo frames at 4 bytes each.
  EXPECT_EQ(ogg.priority, 7);
  EXPECT_EQ(ogg.frames, -1);
  EXPECT_EQ(ogg.rate, 32000);
  EXPECT_EQ(ogg.dataBytes, 5000u * 4);

  ASSERT_TRUE(audio->loadSound(52, "tone.ogg", true, 3));
  EXPECT_TRUE(audio->sounds[52]->streamed);
  EXPECT_EQ(audio->sounds[52]->buffer, nullptr) << "a stream decodes nothing at load";
}

TEST_F(SoundLoadingTest, DecodedOggPlaysExactlyWhatTheDecoderGives) {
  writeOgg("tone.ogg", sineSamples(3000, 500, 12000), 1, 44100);
  const auto pcm = decodeOgg("tone.ogg");
  ASSERT_EQ(pcm.size(), 3000u);
  ASSERT_TRUE(audio->loadSound(60, "tone.ogg", false, 0));
  ASSERT_NE(audio->play(60, 0, 1.0f), 0);
  auto out = render(3100);
  // Full volume plays at -1800, so every decoded sample must come out at that attenuation, and
  // frame 3050, past the 3000 decoded, is silent.
  for (size_t f = 0; f < pcm.size(); ++f) ASSERT_EQ(out[f * 2], atVolume(pcm[f], -1800)) << f;
  EXPECT_EQ(out[3050 * 2], 0);
}

TEST_F(SoundLoadingTest, NoSoundCardStillLoadsAndPlays) {
  audio->shutdown();
  setenv("SDL_AUDIODRIVER", "no-such-driver", 1);
  // The named driver cannot be found, so the device output is asked for but the silent one is what
  // opens.
  ASSERT_TRUE(audio->Init(nullptr, VRXAudioSetup{SoundOutput::device, false}));
  EXPECT_EQ(audio->device.output(), SoundOutput::silent);
  ASSERT_EQ(loadWav(70, constantSamples(441, 1000)), 70);
  ASSERT_NE(audio->play(70, 0, 1.0f), 0);
  bool ended = false;
  // Polls up to 500 rounds of 10 ms for the silent output to play the sound out.
  for (int i = 0; i < 500 && !ended; ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
    ended = !audio->isPlaying(70);
  }
  EXPECT_TRUE(ended) << "the silent output plays sounds out in real time";
}

TEST_F(SoundLoadingTest, ErrorsAreShownOnlyWhenSwitchedOn) {
  // With audioErrorsShown off, a refused load writes nothing to stderr.
  testing::internal::CaptureStderr();
  audio->loadSound(512, "x.wav", false, 0);
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "");

  // With no display the box is its stderr line alone, which the test can read.
  unsetenv("DISPLAY");
  audioErrorsShown = true;
  testing::internal::CaptureStderr();
  audio->loadSound(512, "x.wav", false, 0);
  audio->setManagementPolicy(9);
  // Only %d, %f and %s consume arguments: %x, %% and the lone trailing % come out as written, as
  // the expected caption line shows.
  showAudioError("caption", "%d %f %s %x %% %", 3, 0.5, "text");
  // Switched off again so the setting does not carry into later tests.
  audioErrorsShown = false;
  EXPECT_EQ(testing::internal::GetCapturedStderr(),
            "VRXAudio::loadSound(): ERROR : Sound ID (512) out of range (file 'x.wav').\n"
            "VRXAudio::setManagementPolicy(): ERROR : Value out of range (9).\n"
            "caption: 3 0.500000 text %x %% %\n");
}

}  // namespace
