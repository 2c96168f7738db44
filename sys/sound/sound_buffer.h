#pragma once
#include <cstdint>
#include <memory>
#include <vector>

#include "sys/sound/sound_format.h"

class SoundDevice;

// One playable view of a block of 16-bit PCM. Duplicates share the sample memory (it goes with
// the last handle) but each keeps its own play state, position, loop flag and volume.
// Every call is safe from any thread: state lives under the device's mixer lock.
class SoundBuffer {
 public:
  SoundBuffer(const SoundBuffer&) = delete;
  SoundBuffer& operator=(const SoundBuffer&) = delete;

  const PcmFormat& format() const { return format_; }
  uint32_t bytes() const { return bytes_; }

  // Writable regions covering `bytes` bytes from `offset`, wrapping past the end into a second
  // region. They are a private copy, committed at unlock under the mixer lock, so the mixer never
  // reads bytes that are half written. One lock at a time per handle.
  bool lock(uint32_t offset, uint32_t bytes, SoundLock& out);
  bool lockAll(SoundLock& out);
  // Takes the regions handed out by lock; their byte counts may be lowered to what was written.
  bool unlock(const SoundLock& lock);

  void play(bool looping);  // from the current position
  void stop();              // the position stays
  bool isPlaying() const;   // a one-shot stops by itself at its end, back at position 0
  uint32_t playCursor() const;  // in bytes
  bool setPlayCursor(uint32_t byteOffset);
  bool setVolume(int hundredthsOfDb);  // kVolumeSilent..kVolumeFull, anything else is refused
  int volume() const;
  // Plays the samples as frames of this rate, resampled to the device like any buffer; 0 goes
  // back to the format's own rate. Rates outside 100..200,000 Hz are refused.
  bool setFrequency(int rate);
  int frequency() const;

  void release();  // ends this handle

 private:
  friend class SoundDevice;
  using Samples = std::shared_ptr<std::vector<uint8_t>>;
  SoundBuffer(SoundDevice& device, Samples samples, const PcmFormat& format);
  // A pooled handle with no samples yet, made a duplicate later by becomeDuplicateOf.
  explicit SoundBuffer(SoundDevice& device);
  // Shares the original's samples and format, stopped at position 0 with its volume; the handle's
  // own memory is reused, so nothing is allocated. Mixer lock held.
  void becomeDuplicateOf(const SoundBuffer& original);
  // Adds this buffer's next `frames` output frames into a stereo accumulator; mixer lock held.
  void mixInto(int32_t* accumulator, uint32_t frames);
  int16_t sampleAt(uint32_t frame, int channel) const;

  SoundDevice& device_;
  Samples samples_;
  PcmFormat format_;
  uint32_t bytes_;
  uint32_t frames_;

  // Guarded by the device's mixer lock.
  int frequency_;
  uint64_t step_;  // source frames per device frame, 32.32 fixed point
  bool playing_ = false;
  bool looping_ = false;
  uint64_t position_ = 0;  // source frame, 32.32 fixed point
  int volume_ = kVolumeFull;
  int32_t gain_ = 1 << 16;  // 16.16 fixed point
  bool locked_ = false;
  uint32_t lockOffset_ = 0;
  SoundLock handedOut_;
  std::vector<uint8_t> staging_;
  bool pooled_ = false;  // goes back to the device's spare duplicates when released
};
