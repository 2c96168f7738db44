/*
 * SoundDevice owns every SoundBuffer and the output that drives render. open picks the output (the
 * SDL card, the silent thread, or neither for manual) and fills a pool of spare duplicate handles.
 * close stops the outputs before deleting buffers. buffers_ and spareDuplicates_ are shared with
 * mixing and changed only under mixerLock_. destroy returns pooled handles to the spare list while
 * there is room.
 */
#include "sys/sound/sound_device.h"

#include <algorithm>
#include <new>

#include "sys/sound/sdl_output.h"

SoundDevice::~SoundDevice() { close(); }

bool SoundDevice::open(SoundOutput wanted) {
  // A second open is refused without touching the running output.
  if (open_) return false;
  output_ = wanted;
  whySilent_.clear();
  if (wanted == SoundOutput::device) {
    sdlDevice_ = openSdlOutput(*this, kRate, kChannels, whySilent_);
    // No sound card must not mean no game: everything still loads, plays and ends, unheard.
    if (!sdlDevice_) output_ = SoundOutput::silent;
  }
  if (output_ == SoundOutput::silent)
    silent_.start([this](int16_t* out, uint32_t frames) { render(out, frames); }, kRate);
  std::vector<SoundBuffer*> pool;
  pool.reserve(kPooledDuplicates);
  // The allocation happens before taking the mixer lock, so mixing is not held up by it.
  for (size_t i = 0; i < kPooledDuplicates; i++) pool.push_back(new SoundBuffer(*this));
  std::lock_guard guard(mixerLock_);
  spareDuplicates_.swap(pool);
  reserveForDuplicates();
  open_ = true;
  return true;
}

// For example, 10 buffers and 64 spares give a capacity of 74, so the push_back in
// duplicateBuffer's pooled path never reallocates.
void SoundDevice::reserveForDuplicates() { buffers_.reserve(buffers_.size() + spareDuplicates_.size()); }

void SoundDevice::close() {
  if (!open_) return;
  // Outputs first, so that nothing mixes while the buffers go.
  if (sdlDevice_) closeSdlOutput(sdlDevice_);
  sdlDevice_ = 0;
  // Both outputs have stopped here, so neither calls render while the buffers are deleted.
  silent_.stop();
  std::vector<SoundBuffer*> left;
  {
    std::lock_guard guard(mixerLock_);
    // Collected under the lock and deleted after it is released.
    left.swap(buffers_);
    left.insert(left.end(), spareDuplicates_.begin(), spareDuplicates_.end());
    spareDuplicates_.clear();
    open_ = false;
  }
  for (SoundBuffer* buffer : left) delete buffer;
}

bool SoundDevice::isOpen() const {
  std::lock_guard guard(mixerLock_);
  return open_;
}

SoundOutput SoundDevice::output() const { return output_; }

const std::string& SoundDevice::whySilent() const { return whySilent_; }

SoundBuffer* SoundDevice::createBuffer(const PcmFormat& format, uint32_t bytes) {
  if (format.bitsPerSample != 16 || (format.channels != 1 && format.channels != 2) ||
      format.rate < 100 || format.rate > 200000)
    return nullptr;
  // A whole number of frames: stereo blockAlign is 4, so 1002 bytes are refused.
  if (bytes == 0 || bytes > kMaxBufferBytes || bytes % format.blockAlign() != 0) return nullptr;
  SoundBuffer* buffer = nullptr;
  // Allocation happens before locking, so a bad_alloc returns null without touching the lists.
  try {
    auto samples = std::make_shared<std::vector<uint8_t>>(bytes, 0);
    buffer = new SoundBuffer(*this, std::move(samples), format);
  } catch (const std::bad_alloc&) {
    return nullptr;
  }
  std::lock_guard guard(mixerLock_);
  // open_ is checked again under the lock, since close may have run during the allocation.
  if (!open_) {
    delete buffer;
    return nullptr;
  }
  buffers_.push_back(buffer);
  reserveForDuplicates();
  return buffer;
}

SoundBuffer* SoundDevice::duplicateBuffer(SoundBuffer* original) {
  if (!original) return nullptr;
  SoundBuffer* copy = nullptr;
  std::lock_guard guard(mixerLock_);
  // The original must be a live handle of this device; a released or foreign pointer gets null.
  if (!open_ || std::find(buffers_.begin(), buffers_.end(), original) == buffers_.end())
    return nullptr;
  if (!spareDuplicates_.empty()) {
    copy = spareDuplicates_.back();
    spareDuplicates_.pop_back();
    copy->becomeDuplicateOf(*original);
    buffers_.push_back(copy);  // room kept by reserveForDuplicates
    return copy;
  }
  // With the pool empty, a new handle is made. It is not pooled, so release deletes it. If
  // push_back throws after new, delete removes the handle.
  try {
    copy = new SoundBuffer(*this, original->samples_, original->format_);
    buffers_.push_back(copy);
  } catch (const std::bad_alloc&) {
    delete copy;
    return nullptr;
  }
  // Copies volume and gain as the pooled path does. The new handle starts stopped at position 0 at
  // the format's rate.
  copy->volume_ = original->volume_;
  copy->gain_ = original->gain_;
  return copy;
}

void SoundDevice::destroy(SoundBuffer* buffer) {
  {
    std::lock_guard guard(mixerLock_);
    auto it = std::find(buffers_.begin(), buffers_.end(), buffer);
    if (it == buffers_.end()) return;
    buffers_.erase(it);
    // Dropping samples_ lets the sample memory go when its last sharer is released.
    if (buffer->pooled_ && spareDuplicates_.size() < kPooledDuplicates) {
      buffer->samples_.reset();
      spareDuplicates_.push_back(buffer);
      return;
    }
  }
  // An unpooled handle, or one finding the spare list full, is deleted outside the lock.
  delete buffer;
}
