#pragma once
#include <cstdint>
#include <mutex>
#include <string>
#include <vector>

#include "sys/sound/silent_output.h"
#include "sys/sound/sound_buffer.h"
#include "sys/sound/sound_format.h"

// Where the mixed sound goes.
enum class SoundOutput {
  device,  // the sound card through SDL; falls back to `silent` when there is none
  silent,  // consumed in real time and thrown away, so that timing behaves as with a card
  manual,  // nothing consumes it: the caller pulls samples with SoundDevice::render
};

// The sound device: 44,100 Hz 16-bit stereo, with any number of buffers mixed into it.
class SoundDevice {
 public:
  static constexpr int kRate = 44100;
  static constexpr int kChannels = 2;
  // Duplicates made ready at open, so that playing a sound allocates nothing: one for each of the
  // engine's in-memory channels with room to spare. More are made (allocating) if ever needed.
  static constexpr size_t kPooledDuplicates = 64;
  // The largest buffer taken (256 MiB): also the bound on sample sizes read from sound files.
  static constexpr uint32_t kMaxBufferBytes = 0x0FFFFFFF;

  SoundDevice() = default;
  ~SoundDevice();
  SoundDevice(const SoundDevice&) = delete;
  SoundDevice& operator=(const SoundDevice&) = delete;

  // Always opens (false only when already open); output() tells what is actually playing.
  bool open(SoundOutput wanted = SoundOutput::device);
  // Stops the output and ends every buffer still alive; the device can be opened again.
  void close();
  bool isOpen() const;
  SoundOutput output() const;
  // Why the sound card was wanted and the output is silent; empty otherwise.
  const std::string& whySilent() const;

  // Null for anything but 16-bit PCM with 1 or 2 channels, a rate of 100..200,000 Hz and a
  // whole number of frames up to kMaxBufferBytes; the samples start silent.
  SoundBuffer* createBuffer(const PcmFormat& format, uint32_t bytes);
  SoundBuffer* duplicateBuffer(SoundBuffer* original);

  // Mixes the next `frames` stereo frames of every playing buffer into `out`: each buffer scaled
  // by its volume, summed in 32 bits, saturated to 16 bits, nothing else. Advances the buffers.
  void render(int16_t* out, uint32_t frames);

 private:
  friend class SoundBuffer;
  void destroy(SoundBuffer* buffer);
  // Keeps buffers_ able to take every pooled duplicate without growing; mixer lock held.
  void reserveForDuplicates();

  mutable std::mutex mixerLock_;
  std::vector<SoundBuffer*> buffers_;
  std::vector<SoundBuffer*> spareDuplicates_;  // pooled handles not in use; capacity kPooledDuplicates
  std::vector<int32_t> accumulator_;
  bool open_ = false;
  SoundOutput output_ = SoundOutput::manual;
  uint32_t sdlDevice_ = 0;
  std::string whySilent_;
  SilentOutput silent_;
};
