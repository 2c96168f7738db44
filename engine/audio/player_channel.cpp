/*
 * Drives one streaming channel through its ring buffer. PlaySetup opens the Ogg file and copies
 * the command's and sound's settings, and DSBufferInit fills the first half of the ring.
 * PlayManage is then called repeatedly, and decodes at writePos whenever fewer than halfSize/2
 * bytes are queued ahead of the play cursor. Once decodeInto sets dataEnded, the rest of the
 * locked span and a quarter half beyond it are zeroed, and checkEnd is called until the cursor
 * reaches writePos. pause, resume, stop and setVolume only forward to the buffer, when there is
 * one, and set state.
 */
#include "engine/audio/player_channel.h"

#include <cstring>

#include "engine/audio/audio_error.h"
#include "engine/audio/audio_queue.h"
#include "engine/audio/sound.h"
#include "engine/audio/volume_rule.h"

void VRXPlayerChannel::pause() {
  if (buffer) buffer->stop();
  state = CHANNEL_PAUSED;
}

void VRXPlayerChannel::resume() {
  if (buffer) buffer->play(true);
  state = CHANNEL_PLAYING;
}

void VRXPlayerChannel::stop() {
  if (buffer) {
    buffer->stop();
    buffer->setPlayCursor(0);
  }
  state = CHANNEL_STOPPED;
}

void VRXPlayerChannel::start() {
  // A stop that arrived while the channel was pending wins: the flag is cleared and the channel is
  // stopped instead of played.
  if (stopRequested) {
    stopRequested = 0;
    stop();
    return;
  }
  if (buffer) buffer->play(true);
  state = CHANNEL_PLAYING;
}

void VRXPlayerChannel::setVolume(float v, float masterVolume) {
  volume = v;
  // For example, v 1 under master 0.5 gives gain 0.5 and (50 − 100) × 60 = −3000 hundredths of a
  // decibel.
  if (buffer) buffer->setVolume(attenuationFor(v, masterVolume));
}

// This does nothing when no file is open, so release() may call it on any channel.
void VRXPlayerChannel::closeFile() {
  if (!fileOpen) return;
  ov_clear(&decoder);
  std::fclose(file);
  file = nullptr;
  fileOpen = 0;
}

void VRXPlayerChannel::release() {
  closeFile();
  if (buffer) buffer->release();
  buffer = nullptr;
}

bool VRXPlayerChannel::PlaySetup(const VRXAudioCommand& command, const VRXSound& sound) {
  const char* caption = "VRXPlayerChannel::PlaySetup()";
  if (fileOpen) {
    // The old stream is closed before its error is reported, so even a failed clear leaves file
    // null and fileOpen 0.
    int cleared = ov_clear(&decoder);
    std::fclose(file);
    file = nullptr;
    fileOpen = 0;
    if (cleared != 0) {
      showAudioError(caption, "ERROR closing current OGG file.");
      return false;
    }
  }
  file = std::fopen(sound.path, "rb");
  if (!file) {
    showAudioError(caption, "ERROR : Can't open sound file '%s'.", sound.path);
    return false;
  }
  if (ov_open_callbacks(file, &decoder, nullptr, 0, oggFileCallbacks) != 0) {
    showAudioError(caption, "Error loading streamed file '%s' (not an OGG file?).", sound.path);
    // fileOpen stays 0 here, so closeFile will not touch a decoder that never opened.
    std::fclose(file);
    file = nullptr;
    return false;
  }
  // Settings are copied only after a successful open; on failure the channel keeps its earlier
  // values.
  dataEnded = false;
  active = 1;
  soundId = command.soundId;
  playNumber = command.playNumber;
  priority = sound.priority;
  volume = command.volume;
  loops = command.loops;
  channels = sound.channels;
  rate = sound.rate;
  frames = sound.frames;
  fileOpen = 1;
  return true;
}

uint32_t VRXPlayerChannel::decodeInto(uint8_t* to, uint32_t bytes) {
  uint32_t got = 0;
  // This starts true so that the first end of the stream may rewind; a rewind that yields no bytes
  // then ends the data.
  bool readSinceRewind = true;
  while (got < bytes && !dataEnded) {
    long n = ov_read(&decoder, reinterpret_cast<char*>(to + got), static_cast<int>(bytes - got),
                     0, 2, 1, &bitstream);
    lastRead = static_cast<int>(n);
    if (n > 0) {
      got += static_cast<uint32_t>(n);
      readSinceRewind = true;
      continue;
    }
    // Damaged data counts as the end; so does a stream that gives nothing at all after a rewind,
    // which would otherwise loop here for ever under the audio lock.
    if (n < 0 || !readSinceRewind || ov_raw_seek(&decoder, 0) != 0) {
      dataEnded = true;
      break;
    }
    readSinceRewind = false;
    // With loops 2 the stream plays three times, and the third end sets dataEnded; a negative
    // count rewinds for ever.
    if (loops > 0)
      --loops;
    else if (loops == 0)
      dataEnded = true;
  }
  return got;
}

// A cursor smaller than the last one means playback passed the end of the ring and restarted, so
// the wrap is counted.
void VRXPlayerChannel::updateCursor() {
  previousCursor = playCursor;
  playCursor = buffer->playCursor();
  if (playCursor < previousCursor) {
    ++wraps;
    previousCursor = 0;
  }
}

bool VRXPlayerChannel::DSBufferInit() {
  writePos = 0;
  totalWritten = 0;
  playCursor = 0;
  previousCursor = 0;
  wraps = 0;
  queued = 0;
  tailWrapPending = false;
  // Only the first half is filled here; PlayManage writes further from writePos as the cursor
  // advances.
  if (!buffer->lock(0, halfSize, lock)) {
    showAudioError("VRXPlayerChannel::DSBufferInit()", "Error locking DSound buffer.");
    return false;
  }
  filled = decodeInto(lock.first, lock.firstBytes);
  // A short stream leaves the rest of the half silent rather than holding old data.
  std::memset(lock.first + filled, 0, lock.firstBytes - filled);
  buffer->unlock(lock);
  writePos = filled;
  if (dataEnded) {
    // What the ring held from an earlier stream must not be heard after a short one.
    SoundLock tail;
    if (buffer->lock(halfSize, halfSize, tail)) {
      std::memset(tail.first, 0, tail.firstBytes);
      buffer->unlock(tail);
    }
  }
  return true;
}

bool VRXPlayerChannel::PlayManage() {
  updateCursor();
  if (dataEnded) return false;
  const uint32_t ring = halfSize * 2;
  // This counts bytes decoded but not yet played, across the wrap: ring 200, cursor 150 and
  // writePos 50 give 200 − 150 + 50 = 100.
  queued = writePos >= playCursor ? writePos - playCursor : ring - playCursor + writePos;
  // While at least a quarter of the ring is queued there is nothing to write.
  if (queued >= halfSize / 2) return true;
  if (!buffer->lock(writePos, halfSize, lock)) {
    showAudioError("VZRPlayerChannel::PlayManage()", "Error locking DSound buffer for stream sound.");
    return true;
  }
  const uint32_t oldWritePos = writePos;
  filled = decodeInto(lock.first, lock.firstBytes);
  // writePos advances by the bytes actually decoded, modulo the ring.
  writePos = (writePos + filled) % ring;
  totalWritten += halfSize;
  if (dataEnded) {
    std::memset(lock.first + filled, 0, lock.firstBytes - filled);
    // With the cursor in the second half, the end lies past a wrap, so checkEnd must first see the
    // cursor come back to the first half.
    tailWrapPending = playCursor > halfSize;
  }
  buffer->unlock(lock);
  if (dataEnded) {
    // Silence after the end, for the moment until the thread sees the cursor pass it.
    SoundLock silence;
    uint32_t quarter = static_cast<uint32_t>(halfSize * 0.25);
    if (buffer->lock((oldWritePos + halfSize) % ring, quarter, silence)) {
      std::memset(silence.first, 0, silence.firstBytes);
      if (silence.second) std::memset(silence.second, 0, silence.secondBytes);
      buffer->unlock(silence);
    }
  }
  return true;
}

bool VRXPlayerChannel::checkEnd() {
  updateCursor();
  const uint32_t ring = halfSize * 2;
  queued = writePos >= playCursor ? writePos - playCursor : ring - playCursor + writePos;
  if (tailWrapPending) {
    if (playCursor < halfSize) tailWrapPending = false;
    return true;
  }
  // A cursor at or past writePos means the last data has played.
  if (playCursor >= writePos) return false;
  // With halfSize 100, cursor 10 and writePos 180 give queued 170, above 150, so this returns
  // false.
  return queued <= halfSize * 3 / 2;
}
