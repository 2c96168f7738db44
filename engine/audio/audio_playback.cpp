/*
 * Public playback calls for sounds by slot id, run from the main thread under the audio lock.
 * In-memory sounds are played, paused and stopped directly on their sound channels. Streamed
 * sounds only get a player channel marked pending and a queued command; the audio thread starts,
 * feeds and ends them. Plays return a number from a shared counter, or 0 when nothing started. The
 * all-channel calls queue one command for the streams and act on the sound channels at once.
 */
#include <mutex>

#include "engine/audio/audio.h"

namespace {
bool validId(int id) { return id >= 0 && id < kSoundSlots; }

float clampVolume(float v) {
  if (!(v >= 0.0f)) return 0.0f;  // NaN too
  return v > 1.0f ? 1.0f : v;
}
}  // namespace

int VRXAudio::play(int id, int loop, float volume) {
  if (!initialised || !validId(id)) return 0;
  std::lock_guard guard(lock);
  VRXSound* sound = sounds[id];
  if (!sound || !sound->loaded) {
    showAudioError("VRXAudio::play()", "ERROR : Sound FX has not been initialized. (soundID : %d)", id);
    return 0;
  }
  // A volume of exactly -1 means full volume; anything else is clamped to 0..1, so 1.5 plays at 1
  // and -0.5 plays at 0.
  float v = volume == -1.0f ? 1.0f : clampVolume(volume);
  // Both helpers rely on the audio lock still being held here; Play gets the loop flag as 0 or 1.
  if (sound->streamed) return PlayStream(id, loop, v);
  return Play(id, loop != 0, v);
}

// Called with the audio lock held, for a loaded in-memory sound.
int VRXAudio::Play(int id, int loop, float volume) {
  VRXSound* sound = sounds[id];
  int index = getFreeSoundChannel(sound->priority);
  if (index < 0) return 0;
  VRXSoundChannel& channel = soundChannels[index];
  // settingUp keeps the thread's poll from marking this channel stopped while its buffer is
  // released and replaced, before play starts it.
  channel.settingUp = true;
  channel.release();
  ++playCounter;
  channel.soundId = id;
  channel.playNumber = playCounter;
  channel.priority = sound->priority;
  channel.volume = volume;
  channel.loop = loop;
  channel.channels = sound->channels;
  channel.rate = sound->rate;
  channel.frames = sound->frames;
  channel.state = CHANNEL_STOPPED;
  // Each play takes its own duplicate of the loaded buffer, so the same sound can occupy several
  // channels at once.
  channel.buffer = device.duplicateBuffer(sound->buffer);
  if (!channel.buffer) {
    showAudioError("VRXAudio::Play()", "Error duplicating DSound buffer (soundID : %d.", id);
    channel.settingUp = false;
    return 0;
  }
  channel.setVolume(volume, masterVolume);
  channel.play();
  channel.settingUp = false;
  return channel.playNumber;
}

// Called with the audio lock held, for a loaded streamed sound. The audio thread does the rest.
int VRXAudio::PlayStream(int id, int loops, float volume) {
  VRXSound* sound = sounds[id];
  // Only the thread starts a stream: with its queue full the start would be lost and the channel
  // left pending for ever, so the play is refused and the channel left as it was.
  if (queue.count >= kAudioQueueSize) return 0;
  int index = getFreePlayerChannel(sound->priority, sound->channels == 2);
  if (index < 0) return 0;
  ++playCounter;
  VRXPlayerChannel& channel = playerChannels[index];
  channel.state = CHANNEL_PENDING;
  channel.soundId = id;
  channel.playNumber = playCounter;
  // Until the thread runs this command, isPlaying counts the pending channel as playing and stop
  // can only flag it.
  queue.push(VRXAudioCommand{AUDIO_COMMAND_PLAY_STREAM, id, playCounter, loops, index, volume});
  return playCounter;
}

bool VRXAudio::isPlaying(int id) {
  if (!initialised || !validId(id)) return false;
  std::lock_guard guard(lock);
  const VRXSound* sound = sounds[id];
  if (!sound) return false;
  // A stream counts as playing from the moment it is queued until it is stopped, its ending phase
  // included.
  if (sound->streamed) {
    for (const VRXPlayerChannel& channel : playerChannels)
      if (channel.soundId == id &&
          (channel.state == CHANNEL_PLAYING || channel.state == CHANNEL_PAUSED ||
           channel.state == CHANNEL_PENDING || channel.state == CHANNEL_ENDING))
        return true;
    return false;
  }
  // For in-memory sounds the buffer itself is asked. A one-shot that has finished therefore reads
  // as not playing even before the thread's poll marks it stopped.
  for (const VRXSoundChannel& channel : soundChannels)
    if (channel.soundId == id && channel.buffer &&
        (channel.buffer->isPlaying() || channel.state == CHANNEL_PAUSED))
      return true;
  return false;
}

bool VRXAudio::isPaused(int id) {
  if (!initialised || id <= 0 || id >= kSoundSlots) return false;
  std::lock_guard guard(lock);
  const VRXSound* sound = sounds[id];
  if (!sound) return false;
  if (sound->streamed) {
    for (const VRXPlayerChannel& channel : playerChannels)
      if (channel.soundId == id && channel.state == CHANNEL_PAUSED) return true;
    return false;
  }
  for (const VRXSoundChannel& channel : soundChannels)
    if (channel.soundId == id && channel.state == CHANNEL_PAUSED) return true;
  return false;
}

void VRXAudio::resume(int id) {
  if (!initialised || !validId(id)) return;
  std::lock_guard guard(lock);
  const VRXSound* sound = sounds[id];
  if (!sound) return;
  // Only paused channels: a stopped copy of a looping track must not start again beside the one
  // that was paused.
  if (sound->streamed) {
    for (VRXPlayerChannel& channel : playerChannels)
      if (channel.soundId == id && channel.state == CHANNEL_PAUSED) channel.resume();
    return;
  }
  for (VRXSoundChannel& channel : soundChannels)
    if (channel.soundId == id && channel.state == CHANNEL_PAUSED) channel.play();
}

void VRXAudio::stop(int id) {
  if (!initialised || !validId(id)) return;
  std::lock_guard guard(lock);
  const VRXSound* sound = sounds[id];
  if (!sound) return;
  if (sound->streamed) {
    for (VRXPlayerChannel& channel : playerChannels) {
      if (channel.soundId != id) continue;
      // A pending stream has not been started by the thread yet, so only stopRequested is set on
      // it.
      if (channel.state == CHANNEL_PLAYING || channel.state == CHANNEL_PAUSED ||
          channel.state == CHANNEL_ENDING)
        channel.stop();
      else if (channel.state == CHANNEL_PENDING)
        channel.stopRequested = 1;
    }
    return;
  }
  for (VRXSoundChannel& channel : soundChannels)
    if (channel.soundId == id &&
        (channel.state == CHANNEL_PLAYING || channel.state == CHANNEL_PAUSED))
      channel.stop();
}

namespace {
VRXAudioCommand allChannelsCommand(int kind) { return VRXAudioCommand{kind, -1, 0, 0, -1, -1.0f}; }
}  // namespace

void VRXAudio::pauseAll() {
  if (!initialised) return;
  std::lock_guard guard(lock);
  // Streams are paused only when the thread reaches this command. When 16 commands are already
  // queued, push returns false, the command is dropped and the streams keep playing.
  queue.push(allChannelsCommand(AUDIO_COMMAND_PAUSE_ALL));
  // A one-shot that has just ended is not playing any more, even before the thread marks it:
  // pausing it would make resumeAll play it again.
  for (VRXSoundChannel& channel : soundChannels)
    if (channel.state == CHANNEL_PLAYING && channel.buffer && channel.buffer->isPlaying())
      channel.pause();
}

void VRXAudio::resumeAll() {
  if (!initialised) return;
  std::lock_guard guard(lock);
  queue.push(allChannelsCommand(AUDIO_COMMAND_RESUME_ALL));
  // Paused sound channels restart at once; paused streams wait for the thread's next command
  // cycle.
  for (VRXSoundChannel& channel : soundChannels)
    if (channel.state == CHANNEL_PAUSED) channel.play();
}

void VRXAudio::stopAll() {
  if (!initialised) return;
  std::lock_guard guard(lock);
  queue.push(allChannelsCommand(AUDIO_COMMAND_STOP_ALL));
  for (VRXSoundChannel& channel : soundChannels)
    if (channel.state == CHANNEL_PLAYING || channel.state == CHANNEL_PAUSED) channel.stop();
}

void VRXAudio::setVolume(int id, float volume) {
  if (!initialised || id <= 0 || id >= kSoundSlots) return;
  float v = clampVolume(volume);
  std::lock_guard guard(lock);
  VRXSound* sound = sounds[id];
  if (!sound) return;
  // The sound keeps the new volume, and every channel still naming this id is set to it with the
  // master volume, whatever its state.
  sound->volume = v;
  if (sound->streamed) {
    for (VRXPlayerChannel& channel : playerChannels)
      if (channel.soundId == id) channel.setVolume(v, masterVolume);
    return;
  }
  for (VRXSoundChannel& channel : soundChannels)
    if (channel.soundId == id) channel.setVolume(v, masterVolume);
}
