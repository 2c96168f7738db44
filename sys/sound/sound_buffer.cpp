/*
 * SoundBuffer's control methods: each reads or changes state under the device's mixer lock, so
 * nothing changes in the middle of a mix. Writes go through lock and unlock: lock copies the range
 * into staging_, and unlock copies it back. Volume becomes a 16.16 gain and frequency becomes a
 * 32.32 step, both consumed by mixing. release hands the handle back to the device.
 */
#include "sys/sound/sound_buffer.h"

#include <cmath>
#include <cstring>
#include <mutex>

#include "sys/sound/sound_device.h"

namespace {
// Stream rings (one second) keep their copy between refills; a whole sound written once at load
// gives its copy back so that decoded music is not held twice.
constexpr size_t kKeptStagingBytes = 256 * 1024;

// gain = 65536 × 10^(dB/20), with the volume in hundredths of a dB, hence /2000. For example, -600
// (−6 dB) gives about 32,846, 0 gives 65,536, and kVolumeSilent or below gives 0.
int32_t gainFor(int hundredthsOfDb) {
  if (hundredthsOfDb <= kVolumeSilent) return 0;
  return static_cast<int32_t>(std::lround(65536.0 * std::pow(10.0, hundredthsOfDb / 2000.0)));
}

// rate / kRate in 32.32 fixed point. 44,100 Hz gives 2^32 (one source frame per device frame);
// 22,050 Hz gives 2^31.
uint64_t stepFor(int rate) { return (static_cast<uint64_t>(rate) << 32) / SoundDevice::kRate; }
}  // namespace

SoundBuffer::SoundBuffer(SoundDevice& device, Samples samples, const PcmFormat& format)
    : device_(device),
      samples_(std::move(samples)),
      format_(format),
      bytes_(static_cast<uint32_t>(samples_->size())),
      frames_(bytes_ / format.blockAlign()),
      frequency_(format.rate),
      step_(stepFor(format.rate)) {}

// No samples yet, so this handle is only reachable as a spare duplicate until becomeDuplicateOf
// fills it.
SoundBuffer::SoundBuffer(SoundDevice& device)
    : device_(device), format_{}, bytes_(0), frames_(0), step_(0), pooled_(true) {}

// Called by duplicateBuffer under the mixer lock. staging_ keeps whatever capacity it had.
void SoundBuffer::becomeDuplicateOf(const SoundBuffer& original) {
  samples_ = original.samples_;
  format_ = original.format_;
  bytes_ = original.bytes_;
  frames_ = original.frames_;
  step_ = original.step_;
  playing_ = false;
  looping_ = false;
  position_ = 0;
  volume_ = original.volume_;
  gain_ = original.gain_;
  locked_ = false;
  lockOffset_ = 0;
  handedOut_ = SoundLock{};
}

bool SoundBuffer::lock(uint32_t offset, uint32_t bytes, SoundLock& out) {
  std::lock_guard guard(device_.mixerLock_);
  // Refuses a second lock, an offset at or past the end, an empty range, and a range longer than
  // the buffer. Wrap example: with bytes_ 1000, offset 800 and bytes 400, first is 200 bytes from
  // 800 and second is 200 bytes from 0.
  if (locked_ || offset >= bytes_ || bytes == 0 || bytes > bytes_) return false;
  uint32_t first = std::min(bytes, bytes_ - offset);
  uint32_t second = bytes - first;
  staging_.resize(bytes);
  std::memcpy(staging_.data(), samples_->data() + offset, first);
  if (second) std::memcpy(staging_.data() + first, samples_->data(), second);
  out = SoundLock{staging_.data(), first, second ? staging_.data() + first : nullptr, second};
  handedOut_ = out;
  lockOffset_ = offset;
  locked_ = true;
  return true;
}

bool SoundBuffer::lockAll(SoundLock& out) { return lock(0, bytes_, out); }

bool SoundBuffer::unlock(const SoundLock& lock) {
  std::lock_guard guard(device_.mixerLock_);
  // Only the exact pointers handed out are taken back, with counts no larger than those given.
  if (!locked_ || lock.first != handedOut_.first || lock.second != handedOut_.second ||
      lock.firstBytes > handedOut_.firstBytes || lock.secondBytes > handedOut_.secondBytes)
    return false;
  // The first region goes back to lockOffset_; a second region always belongs at the start of the
  // samples.
  std::memcpy(samples_->data() + lockOffset_, lock.first, lock.firstBytes);
  if (lock.second) std::memcpy(samples_->data(), lock.second, lock.secondBytes);
  locked_ = false;
  handedOut_ = SoundLock{};
  // Staging up to 256 KiB is kept for the next refill; anything larger is freed by swapping with
  // an empty vector.
  if (staging_.size() > kKeptStagingBytes) std::vector<uint8_t>().swap(staging_);
  return true;
}

void SoundBuffer::play(bool looping) {
  std::lock_guard guard(device_.mixerLock_);
  playing_ = true;
  looping_ = looping;
}

void SoundBuffer::stop() {
  std::lock_guard guard(device_.mixerLock_);
  playing_ = false;
}

bool SoundBuffer::isPlaying() const {
  std::lock_guard guard(device_.mixerLock_);
  return playing_;
}

uint32_t SoundBuffer::playCursor() const {
  std::lock_guard guard(device_.mixerLock_);
  // Whole source frames only, the fraction dropped. A stereo buffer at frame 100.5 reports 400
  // bytes.
  return static_cast<uint32_t>(position_ >> 32) * format_.blockAlign();
}

bool SoundBuffer::setPlayCursor(uint32_t byteOffset) {
  std::lock_guard guard(device_.mixerLock_);
  if (byteOffset >= bytes_) return false;
  // Rounds down to a frame boundary and clears the fraction.
  position_ = static_cast<uint64_t>(byteOffset / format_.blockAlign()) << 32;
  return true;
}

bool SoundBuffer::setVolume(int hundredthsOfDb) {
  if (hundredthsOfDb < kVolumeSilent || hundredthsOfDb > kVolumeFull) return false;
  std::lock_guard guard(device_.mixerLock_);
  volume_ = hundredthsOfDb;
  gain_ = gainFor(hundredthsOfDb);
  return true;
}

int SoundBuffer::volume() const {
  std::lock_guard guard(device_.mixerLock_);
  return volume_;
}

bool SoundBuffer::setFrequency(int rate) {
  // The 100..200,000 check applies after 0 has been replaced by the format's rate.
  if (rate == 0) rate = format_.rate;
  if (rate < 100 || rate > 200000) return false;
  std::lock_guard guard(device_.mixerLock_);
  frequency_ = rate;
  step_ = stepFor(rate);
  return true;
}

int SoundBuffer::frequency() const {
  std::lock_guard guard(device_.mixerLock_);
  return frequency_;
}

// The device either pools or deletes this handle, so the pointer is not to be used afterwards.
void SoundBuffer::release() { device_.destroy(this); }
