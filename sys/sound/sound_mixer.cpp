#include <algorithm>
#include <mutex>

#include "sys/sound/sound_buffer.h"
#include "sys/sound/sound_device.h"

int16_t SoundBuffer::sampleAt(uint32_t frame, int channel) const {
  const uint8_t* p = samples_->data() + static_cast<size_t>(frame) * format_.blockAlign() +
                     (format_.channels == 2 ? channel * 2 : 0);
  return static_cast<int16_t>(static_cast<uint16_t>(p[0] | (p[1] << 8)));
}

void SoundBuffer::mixInto(int32_t* accumulator, uint32_t frames) {
  const uint64_t end = static_cast<uint64_t>(frames_) << 32;
  for (uint32_t f = 0; f < frames && playing_; ++f) {
    uint32_t frame = static_cast<uint32_t>(position_ >> 32);
    int64_t fraction = static_cast<int64_t>(position_ & 0xFFFFFFFFu);
    uint32_t next = frame + 1 < frames_ ? frame + 1 : (looping_ ? 0 : frame);
    for (int c = 0; c < 2; ++c) {
      int64_t a = sampleAt(frame, c);
      // Linear interpolation between source frames; exact when the rates match (fraction 0).
      int64_t s = fraction ? a + (((sampleAt(next, c) - a) * fraction) >> 32) : a;
      accumulator[f * 2 + c] += static_cast<int32_t>((s * gain_ + 32768) >> 16);
    }
    position_ += step_;
    if (position_ >= end) {
      if (looping_) {
        position_ %= end;
      } else {
        playing_ = false;
        position_ = 0;
      }
    }
  }
}

void SoundDevice::render(int16_t* out, uint32_t frames) {
  std::lock_guard guard(mixerLock_);
  // Room for the largest chunk an output asks at once from the first call on: an output catching
  // up after a stall asks more than usual, and must not allocate then.
  const size_t samples = static_cast<size_t>(frames) * kChannels;
  if (accumulator_.capacity() < samples) accumulator_.reserve(std::max<size_t>(samples, size_t(8192) * kChannels));
  accumulator_.assign(samples, 0);
  for (SoundBuffer* buffer : buffers_)
    if (buffer->playing_) buffer->mixInto(accumulator_.data(), frames);
  for (size_t i = 0; i < accumulator_.size(); ++i)
    out[i] = static_cast<int16_t>(std::clamp(accumulator_[i], -32768, 32767));
}
