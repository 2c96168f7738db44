// The mixer and buffers, pulled by hand through render() on a manual output.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <vector>

#include "sys/sound/sound_device.h"

namespace {

// Opens the device on the manual output, so the mix moves only when a test calls render() and
// every cursor checked below follows from the frames rendered so far.
class SoundDeviceTest : public testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(device.open(SoundOutput::manual)); }

  // A buffer holding exactly these interleaved samples.
  SoundBuffer* makeBuffer(const std::vector<int16_t>& samples, int channels = 1, int rate = 44100) {
    PcmFormat format{channels, rate, 16};
    // Sixteen-bit samples take two bytes each: three mono samples ask for a 6-byte buffer.
    SoundBuffer* buffer = device.createBuffer(format, samples.size() * 2);
    EXPECT_NE(buffer, nullptr);
    SoundLock lock;
    // The copy fills the buffer only if lockAll hands it all out as the first region; the unlock
    // is what makes the bytes audible.
    EXPECT_TRUE(buffer->lockAll(lock));
    std::memcpy(lock.first, samples.data(), lock.firstBytes);
    EXPECT_TRUE(buffer->unlock(lock));
    return buffer;
  }

  std::vector<int16_t> render(uint32_t frames) {
    // Stereo, two samples a frame, pre-filled with 12345 so any sample render() left unwritten
    // would show; silence must come back as 0.
    std::vector<int16_t> out(frames * 2, 12345);
    device.render(out.data(), frames);
    return out;
  }

  SoundDevice device;
};

// Sample i holds i * 10, so an output value names its frame: 990 is frame 99.
std::vector<int16_t> ramp(int frames) {
  std::vector<int16_t> r(frames);
  for (int i = 0; i < frames; ++i) r[i] = static_cast<int16_t>(i * 10);
  return r;
}

TEST_F(SoundDeviceTest, TakesOnly16BitPcmWithOneOrTwoChannels) {
  struct Case { int channels, bits, rate; uint32_t bytes; bool taken; };
  // Sizes must be whole frames: 6 bytes of stereo is one and a half 4-byte frames and is refused,
  // as are 0 bytes and kMaxBufferBytes + 1.
  const Case cases[] = {
      {1, 16, 44100, 2, true},       {2, 16, 22050, 4, true},    {2, 16, 200000, 400, true},
      {1, 8, 44100, 100, false},     {2, 24, 44100, 600, false}, {3, 16, 44100, 600, false},
      {0, 16, 44100, 100, false},    {1, 16, 50, 100, false},    {1, 16, 300000, 100, false},
      {2, 16, 44100, 6, false},      {1, 16, 44100, 0, false},
      {1, 16, 44100, SoundDevice::kMaxBufferBytes + 1, false},
  };
  for (const Case& c : cases) {
    SoundBuffer* buffer = device.createBuffer(PcmFormat{c.channels, c.rate, c.bits}, c.bytes);
    EXPECT_EQ(buffer != nullptr, c.taken) << c.channels << " ch " << c.bits << " bits " << c.rate
                                          << " Hz " << c.bytes << " bytes";
    if (buffer) buffer->release();
  }
}

TEST_F(SoundDeviceTest, VolumeIsAttenuationInHundredthsOfDecibel) {
  SoundBuffer* buffer = makeBuffer(std::vector<int16_t>(64, 20000));
  struct Case { int volume; int expected; };
  // gain = 10^(mB / 2000), exactly silent at -10000
  const Case cases[] = {{0, 20000}, {-600, 10024}, {-1800, 2518}, {-9999, 0}, {-10000, 0}};
  for (const Case& c : cases) {
    ASSERT_TRUE(buffer->setVolume(c.volume));
    // stop() keeps the cursor, so each pass rewinds before the next level is measured.
    ASSERT_TRUE(buffer->setPlayCursor(0));
    buffer->play(false);
    auto out = render(4);
    EXPECT_NEAR(out[0], c.expected, 1) << c.volume;
    EXPECT_EQ(out[0], out[1]) << "a mono buffer plays on both sides";
    buffer->stop();
  }
  EXPECT_FALSE(buffer->setVolume(1));
  EXPECT_FALSE(buffer->setVolume(-10001));
  EXPECT_EQ(buffer->volume(), -10000);
}

TEST_F(SoundDeviceTest, PlaysSumInThirtyTwoBitsAndSaturate) {
  SoundBuffer* loud = makeBuffer({20000, -20000, 1000});
  // Both play the same samples, so each frame doubles: 40000 clips to 32767, -40000 to -32768,
  // 2000 fits, and the fourth frame, past the three-sample end, is silent.
  SoundBuffer* dup = device.duplicateBuffer(loud);
  ASSERT_NE(dup, nullptr);
  loud->play(false);
  dup->play(false);
  auto out = render(4);
  EXPECT_EQ(out[0], 32767);
  EXPECT_EQ(out[2], -32768);
  EXPECT_EQ(out[4], 2000);
  EXPECT_EQ(out[6], 0);
}

TEST_F(SoundDeviceTest, OneShotStopsAtItsEndBackAtTheStart) {
  SoundBuffer* buffer = makeBuffer(ramp(100));
  buffer->play(false);
  auto out = render(150);
  EXPECT_EQ(out[99 * 2], 990);
  EXPECT_EQ(out[100 * 2], 0);
  EXPECT_EQ(out[149 * 2 + 1], 0);
  EXPECT_FALSE(buffer->isPlaying());
  EXPECT_EQ(buffer->playCursor(), 0u);
}

TEST_F(SoundDeviceTest, StopKeepsThePositionAndPlayContinuesFromIt) {
  SoundBuffer* buffer = makeBuffer(ramp(100));
  buffer->play(false);
  render(10);
  buffer->stop();
  EXPECT_EQ(buffer->playCursor(), 20u);
  EXPECT_EQ(render(5)[0], 0);
  buffer->play(false);
  EXPECT_EQ(render(1)[0], 100);
}

TEST_F(SoundDeviceTest, LoopingWrapsAround) {
  SoundBuffer* buffer = makeBuffer(ramp(8));
  buffer->play(true);
  auto out = render(20);
  for (int f = 0; f < 20; ++f) EXPECT_EQ(out[f * 2], (f % 8) * 10) << f;
  EXPECT_TRUE(buffer->isPlaying());
  EXPECT_EQ(buffer->playCursor(), 4u * 2);
}

TEST_F(SoundDeviceTest, DuplicatesShareSamplesButNotState) {
  SoundBuffer* original = makeBuffer(ramp(8));
  SoundBuffer* dup = device.duplicateBuffer(original);
  ASSERT_NE(dup, nullptr);
  // Written through the original after duplicating: the duplicate hears it.
  SoundLock lock;
  ASSERT_TRUE(original->lock(0, 2, lock));
  *reinterpret_cast<int16_t*>(lock.first) = 7;
  ASSERT_TRUE(original->unlock(lock));
  // Silenced and never played, the original keeps cursor 0 while only the duplicate moves: 3
  // frames, 6 bytes.
  original->setVolume(-10000);
  dup->play(true);
  render(3);
  EXPECT_FALSE(original->isPlaying());
  EXPECT_EQ(original->playCursor(), 0u);
  EXPECT_EQ(dup->playCursor(), 6u);
  // The samples outlive the handle they were made with.
  original->release();
  // The duplicate goes on from frame 3 (30) and after frame 7 wraps to frame 0, which now holds
  // the 7 written through the original.
  auto out = render(6);
  EXPECT_EQ(out[0], 30);
  EXPECT_EQ(out[5 * 2], 7);
  EXPECT_EQ(device.duplicateBuffer(nullptr), nullptr);
}

TEST_F(SoundDeviceTest, LockedBytesReachTheMixerOnlyAtUnlock) {
  SoundBuffer* buffer = makeBuffer(ramp(10), 1);
  SoundLock lock;
  // Offset 16 is frame 8 of a 20-byte buffer; 4 bytes fit before the end and the other 4 come from
  // the start.
  ASSERT_TRUE(buffer->lock(16, 8, lock));  // frames 8, 9 then wraps to 0, 1
  EXPECT_EQ(lock.firstBytes, 4u);
  EXPECT_EQ(lock.secondBytes, 4u);
  ASSERT_NE(lock.second, nullptr);
  EXPECT_EQ(reinterpret_cast<int16_t*>(lock.first)[0], 80);  // current contents handed out
  SoundLock again;
  EXPECT_FALSE(buffer->lock(0, 2, again));
  for (int i = 0; i < 2; ++i) {
    reinterpret_cast<int16_t*>(lock.first)[i] = -1;
    reinterpret_cast<int16_t*>(lock.second)[i] = -2;
  }
  buffer->play(false);
  EXPECT_EQ(render(1)[0], 0) << "not yet committed";
  SoundLock foreign = lock;
  foreign.first += 2;
  // A region that lock() did not hand out is refused and leaves the lock held for the real unlock.
  EXPECT_FALSE(buffer->unlock(foreign));
  ASSERT_TRUE(buffer->unlock(lock));
  EXPECT_FALSE(buffer->unlock(lock));
  // The cursor was left at frame 1: out[0] is frame 1 (-2), out[5 * 2] frame 6 (60), and frames 8
  // and 9 hold -1.
  auto out = render(9);  // from frame 1 on
  EXPECT_EQ(out[0], -2);
  EXPECT_EQ(out[5 * 2], 60);
  EXPECT_EQ(out[7 * 2], -1);
  EXPECT_EQ(out[8 * 2], -1);
  EXPECT_FALSE(buffer->lock(20, 2, again)) << "offset past the end";
  EXPECT_FALSE(buffer->lock(0, 22, again)) << "more than the buffer";
}

TEST_F(SoundDeviceTest, OtherRatesAreResampledAndStereoKeepsItsSides) {
  // At half the device rate each source frame covers two output frames with the gaps interpolated;
  // the last sample has nothing to blend toward and is held.
  SoundBuffer* half = makeBuffer({0, 1000, 2000, 3000}, 1, 22050);
  half->play(false);
  auto out = render(10);
  const int16_t expected[] = {0, 500, 1000, 1500, 2000, 2500, 3000, 3000, 0, 0};
  for (int f = 0; f < 10; ++f) EXPECT_EQ(out[f * 2], expected[f]) << f;
  EXPECT_FALSE(half->isPlaying());

  SoundBuffer* stereo = makeBuffer({100, -100, 200, -200}, 2);
  stereo->play(false);
  out = render(2);
  EXPECT_EQ(out[0], 100);
  EXPECT_EQ(out[1], -100);
  EXPECT_EQ(out[3], -200);
  EXPECT_EQ(stereo->playCursor(), 0u);
}

TEST_F(SoundDeviceTest, ClosedDeviceMakesNoBuffersAndOpensAgain) {
  makeBuffer(ramp(4))->play(true);
  device.close();
  EXPECT_FALSE(device.isOpen());
  EXPECT_EQ(device.createBuffer(PcmFormat{}, 4), nullptr);
  ASSERT_TRUE(device.open(SoundOutput::manual));
  EXPECT_FALSE(device.open(SoundOutput::manual));
  EXPECT_EQ(render(2)[0], 0) << "buffers from before the close are gone";
}

}  // namespace
