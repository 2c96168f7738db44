/*
 * Runs the audio thread. Every 50 ms it executes the oldest queued command, marks finished sound
 * channels stopped and feeds the streaming channels. Commands sit in a 16-entry array in push
 * order with the head at index 0: the main thread pushes under the audio lock, and the thread
 * consumes one per cycle. The run flag and threadRunning handle shutdown without the lock.
 */
#include "engine/audio/audio_queue.h"

#include <chrono>
#include <mutex>
#include <thread>

#include "engine/audio/audio.h"
#include "engine/memory/fatal.h"

namespace {
constexpr auto kCyclePeriod = std::chrono::milliseconds(50);
}

void VRXAudioQueue::threadLoop() {
  do {
    cycle();
    // Checked before the sleep so that a stop takes effect after the current cycle rather than 50
    // ms later.
    if (!runFlag) break;
    std::this_thread::sleep_for(kCyclePeriod);
  } while (runFlag);
  threadRunning = 0;
}

void VRXAudioQueue::cycle() {
  {
    // At most one command runs per cycle, so a full queue of 16 takes 16 cycles, about 800 ms plus
    // the work itself.
    std::lock_guard guard(audio->lock);
    if (count > 0) {
      executeHead();
      pop();
    }
  }
  {
    std::lock_guard guard(audio->lock);
    pollSoundChannels();
  }
  // The lock is taken per channel, so the main thread can get in between channels while the
  // streams are fed.
  for (int i = 0; i < kPlayerChannels; ++i) {
    std::lock_guard guard(audio->lock);
    VRXPlayerChannel& channel = playerChannels[i];
    // A playing channel whose PlayManage returns false moves to ending. An ending channel whose
    // checkEnd returns false is stopped, in the same pass if both happen.
    if (channel.state == CHANNEL_PLAYING && !channel.PlayManage()) channel.state = CHANNEL_ENDING;
    if (channel.state == CHANNEL_ENDING && !channel.checkEnd()) channel.stop();
  }
}

void VRXAudioQueue::stopThread() {
  runFlag = false;
  while (threadRunning) std::this_thread::sleep_for(kCyclePeriod);
}

bool VRXAudioQueue::push(const VRXAudioCommand& command) {
  if (count >= kAudioQueueSize) return false;
  commands[count++] = command;
  return true;
}

void VRXAudioQueue::pop() {
  if (count <= 0) return;
  for (int i = 1; i < count; ++i) commands[i - 1] = commands[i];
  commands[--count] = VRXAudioCommand{};
}

int VRXAudioQueue::findChannel(int playNumber) const {
  for (int i = 0; i < kPlayerChannels; ++i)
    if (playerChannels[i].playNumber == playNumber) return i;
  return -1;
}

void VRXAudioQueue::clear() {
  for (VRXAudioCommand& command : commands) command = VRXAudioCommand{};
  count = 0;
}

void VRXAudioQueue::executeHead() {
  const VRXAudioCommand& command = commands[0];
  switch (command.kind) {
    case AUDIO_COMMAND_PLAY_STREAM: {
      if (command.channel < 0) break;
      const VRXSound* sound = command.soundId >= 0 && command.soundId < kSoundSlots
                                  ? audio->sounds[command.soundId]
                                  : nullptr;
      // A stream command whose channel, slot or sound is not a valid stream is a fatal error.
      if (command.channel >= kPlayerChannels || !sound || !sound->streamed)
        fatalErrorFormat("audio command for sound %d on stream channel %d has no stream",
                         command.soundId, command.channel);
      VRXPlayerChannel& channel = playerChannels[command.channel];
      // The channel may still hold a stolen stream, so its buffer is stopped and rewound before
      // the new one is set up.
      channel.buffer->stop();
      channel.buffer->setPlayCursor(0);
      if (channel.PlaySetup(command, *sound) && channel.DSBufferInit()) {
        channel.setVolume(command.volume, audio->masterVolume);
        // The ring is laid out for 44,100 Hz; a file of another rate plays at its own speed and
        // pitch, resampled by the device. A rate it cannot take plays at the ring's own.
        if (!channel.buffer->setFrequency(channel.rate)) channel.buffer->setFrequency(0);
        channel.start();
      } else {
        channel.stop();
      }
      break;
    }
    case AUDIO_COMMAND_STOP_STREAM: {
      int index = findChannel(command.playNumber);
      if (index >= 0) playerChannels[index].stop();
      break;
    }
    case AUDIO_COMMAND_PAUSE_ALL:
      for (int i = 0; i < kPlayerChannels; ++i)
        if (playerChannels[i].state == CHANNEL_PLAYING) playerChannels[i].pause();
      break;
    case AUDIO_COMMAND_RESUME_ALL:
      for (int i = 0; i < kPlayerChannels; ++i)
        if (playerChannels[i].state == CHANNEL_PAUSED) playerChannels[i].resume();
      break;
    case AUDIO_COMMAND_STOP_ALL:
      for (int i = 0; i < kPlayerChannels; ++i)
        if (playerChannels[i].state == CHANNEL_PLAYING || playerChannels[i].state == CHANNEL_PAUSED)
          playerChannels[i].stop();
      break;
    default:
      break;
  }
}

void VRXAudioQueue::pollSoundChannels() {
  for (int i = 0; i < kSoundChannels; ++i) {
    VRXSoundChannel& channel = soundChannels[i];
    // Paused channels keep their state although their buffer is silent, and channels in the middle
    // of setup in Play are skipped.
    if (!channel.settingUp && channel.buffer && !channel.buffer->isPlaying() &&
        channel.state != CHANNEL_PAUSED)
      channel.state = CHANNEL_STOPPED;
  }
}
