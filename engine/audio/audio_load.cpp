#include <algorithm>
#include <climits>
#include <cstdio>
#include <cstring>
#include <exception>
#include <mutex>
#include <thread>

#include "engine/audio/audio.h"
#include "engine/audio/ogg_decode.h"
#include "engine/audio/ogg_file.h"
#include "engine/files/file.h"
#include "engine/memory/memory.h"

namespace {

bool endsWithOgg(const char* path) {
  size_t n = std::strlen(path);
  return n >= 3 && std::strcmp(path + n - 3, "ogg") == 0;
}

// Sizes come from the file: anything the device would refuse is refused before memory is taken
// for it, so that a negative or huge length fails the load instead of the allocator ending the
// program.
bool acceptablePcm(const PcmFormat& format, int64_t bytes) {
  return (format.channels == 1 || format.channels == 2) && format.bitsPerSample == 16 &&
         bytes > 0 && bytes <= SoundDevice::kMaxBufferBytes;
}

// Reads the RIFF WAVE layout exactly: "data" must follow the 16 bytes of the fmt chunk directly.
bool readWav(tv_file& file, const char* path, SoundDevice& device, VRXSound& sound) {
  const char* caption = "VRXAudio::LoadSound()";
  if (!file.checkTag("RIFF")) return false;
  const uint32_t riffSize = static_cast<uint32_t>(file.readInt());
  if (!file.checkTag("WAVE") || !file.checkTag("fmt ")) return false;
  const uint32_t fmtSize = static_cast<uint32_t>(file.readInt());
  const int formatTag = static_cast<uint16_t>(file.readShort());
  const int channels = static_cast<uint16_t>(file.readShort());
  const int rate = file.readInt();
  file.readInt();  // average bytes per second: follows from the rest
  const int blockAlign = static_cast<uint16_t>(file.readShort());
  const int bits = static_cast<uint16_t>(file.readShort());
  if (!file.checkTag("data")) return false;
  const uint32_t dataBytes = static_cast<uint32_t>(file.readInt());

  const PcmFormat format{channels, rate, 16};
  if (formatTag != 1 || bits != 16 || blockAlign != format.blockAlign() ||
      !acceptablePcm(format, dataBytes)) {
    showAudioError(caption, "Error creating DSound buffer (file '%s').", path);
    return false;
  }
  void* block = memAlloc(static_cast<int>(dataBytes), "VRXAudio->LoadSound()", 1);
  if (file.read(block, static_cast<int>(dataBytes)) <= 0) {
    memFree(block);
    return false;
  }
  // A trailing part frame cannot be played; the buffer holds whole frames.
  const uint32_t bufferBytes = dataBytes - dataBytes % static_cast<uint32_t>(blockAlign);
  SoundBuffer* buffer = bufferBytes ? device.createBuffer(format, bufferBytes) : nullptr;
  if (!buffer) {
    showAudioError(caption, "Error creating DSound buffer (file '%s').", path);
    memFree(block);
    return false;
  }
  SoundLock whole;
  if (!buffer->lockAll(whole)) {
    showAudioError(caption, "Error locking DSound buffer (file '%s').", path);
    buffer->release();
    memFree(block);
    return false;
  }
  std::memcpy(whole.first, block, whole.firstBytes);
  buffer->unlock(whole);
  memFree(block);
  sound.channels = channels;
  sound.rate = rate;
  sound.volume = 1.0f;
  sound.priority = 1;
  sound.frames = static_cast<int>(dataBytes / static_cast<uint32_t>(blockAlign));
  std::snprintf(sound.path, sizeof sound.path, "%s", path);
  sound.riffSize = riffSize;
  sound.fmtSize = fmtSize;
  sound.dataBytes = dataBytes;
  sound.format = format;
  sound.buffer = buffer;
  sound.loaded = true;
  return true;
}

// Fills the sound's own buffer from a decoded Ogg file; the reports are those of the load.
bool installOgg(const char* path, int priority, DecodedOgg& decoded, SoundDevice& device, VRXSound& sound) {
  const char* caption = "VRXAudio::LoadSound()";
  if (decoded.failure) {
    const std::exception_ptr failure = decoded.failure;
    decoded.release();
    std::rethrow_exception(failure);
  }
  switch (decoded.status) {
    case DecodedOgg::kNotOpened:
      return false;
    case DecodedOgg::kNotOgg:
      showAudioError("VRXAudio::LoadStream()", "Error loading streamed file '%s' (not an OGG file?).", path);
      return false;
    case DecodedOgg::kNoInfo:
      showAudioError("VRXAudio::LoadStream()", "Error getting info from streamed file '%s'.", path);
      return false;
    case DecodedOgg::kUnplayable:
      showAudioError(caption, "Error creating DSound buffer (file '%s').", path);
      return false;
    case DecodedOgg::kDecoded:
      break;
  }
  const PcmFormat format = decoded.format;
  SoundBuffer* buffer = device.createBuffer(format, static_cast<uint32_t>(decoded.bytes));
  if (!buffer) {
    showAudioError(caption, "Error creating DSound buffer (file '%s').", path);
    decoded.release();
    return false;
  }
  SoundLock whole;
  if (!buffer->lockAll(whole)) {
    showAudioError(caption, "Error locking DSound buffer (file '%s').", path);
    buffer->release();
    decoded.release();
    return false;
  }
  std::memcpy(whole.first, decoded.samples, whole.firstBytes);
  buffer->unlock(whole);
  decoded.release();
  sound.streamed = false;
  sound.priority = priority;
  sound.volume = 1.0f;
  sound.channels = format.channels;
  sound.rate = format.rate;
  sound.frames = -1;
  std::snprintf(sound.path, sizeof sound.path, "%s", path);
  sound.dataBytes = static_cast<uint32_t>(decoded.bytes);
  sound.format = format;
  sound.buffer = buffer;
  sound.loaded = true;
  return true;
}

// Worker threads for a batch of sounds: the main thread decodes too while it waits, and the
// machine is left some room.
int predecodeWorkers() {
  const int cores = static_cast<int>(std::thread::hardware_concurrency());
  return std::clamp(cores - 1, 1, 4);
}

}  // namespace

bool VRXAudio::installSlot(int id) {
  if (id < 0 || id >= kSoundSlots) return false;
  std::lock_guard guard(lock);
  if (sounds[id]) return false;
  sounds[id] = new VRXSound();
  return true;
}

bool VRXAudio::loadSound(int id, const char* path, bool streamed, int priority) {
  if (!path) path = "";
  if (id < 0 || id >= kSoundSlots) {
    showAudioError("VRXAudio::loadSound()", "ERROR : Sound ID (%d) out of range (file '%s').", id, path);
    return false;
  }
  if (std::strlen(path) >= sizeof(VRXSound::path)) {
    showAudioError("VRXAudio::loadSound()", "ERROR : Sound file name too long '%s'.", path);
    return false;
  }
  bool occupied;
  {
    std::lock_guard guard(lock);
    occupied = sounds[id] != nullptr;
  }
  if (occupied) {
    showAudioError("VRXAudio::LoadSound()",
                   "ERROR : Sound already initialized (soundID : %d, file '%s').", id, path);
    return false;
  }
  return streamed ? LoadStream(id, path, priority) : LoadSound(id, path, priority);
}

// The slot is filled outside the audio lock: the audio thread only reads the slot of a stream
// that a play has queued, and a play needs the sound loaded first.
bool VRXAudio::LoadSound(int id, const char* path, int priority) {
  if (!installSlot(id)) return false;
  VRXSound& sound = *sounds[id];
  const char* caption = "VRXAudio::LoadSound()";

  if (endsWithOgg(path)) {
    DecodedOgg decoded;
    if (!predecoded.take(path, decoded)) decodeOggFile(path, decoded);
    return installOgg(path, priority, decoded, device, sound);
  }

  tv_file file;
  if (!file.openForRead(path)) {
    showAudioError(caption, "ERROR : Can't open sound file '%s'.", path);
    return false;
  }
  bool loaded = readWav(file, path, device, sound);
  file.close();
  return loaded;
}

void VRXAudio::predecode(const char* const* paths, int count) {
  predecoded.start(paths, count, predecodeWorkers());
}

void VRXAudio::endPredecode() { predecoded.finish(); }

bool VRXAudio::LoadStream(int id, const char* path, int priority) {
  if (!installSlot(id)) return false;
  VRXSound& sound = *sounds[id];
  const char* caption = "VRXAudio::LoadStream()";
  FILE* file = std::fopen(path, "rb");
  if (!file) {
    showAudioError(caption, "ERROR : Can't open sound file '%s'.", path);
    return false;
  }
  OggVorbis_File decoder;
  if (ov_open_callbacks(file, &decoder, nullptr, 0, oggFileCallbacks) != 0) {
    showAudioError(caption, "Error loading streamed file '%s' (not an OGG file?).", path);
    std::fclose(file);
    return false;
  }
  const vorbis_info* info = ov_info(&decoder, -1);
  // The streaming rings are mono or stereo: other layouts would play as noise.
  if (!info || (info->channels != 1 && info->channels != 2)) {
    showAudioError(caption, "Error getting info from streamed file '%s'.", path);
    ov_clear(&decoder);
    std::fclose(file);
    return false;
  }
  sound.streamed = true;
  sound.priority = priority;
  sound.volume = 1.0f;
  sound.channels = info->channels;
  sound.rate = static_cast<int>(info->rate);
  sound.frames = -1;
  std::snprintf(sound.path, sizeof sound.path, "%s", path);
  sound.loaded = true;
  ov_clear(&decoder);
  std::fclose(file);
  return true;
}
