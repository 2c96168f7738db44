/*
 * Chooses a channel for a new play under policy 0, 1 or 2 (the default). In-memory sounds draw
 * from all 32 sound channels; streams draw from the four player channels of their layout. Policy 0
 * takes an idle channel or steals the least important one. Policy 1 takes an unused or stopped
 * channel, or else one of lower priority. Policy 2 takes only idle channels. A result of -1 means
 * no channel could be had.
 */
#include "engine/audio/audio.h"

namespace {
// Lowest priority first, then the oldest play; paused channels are never taken.
template <class Channel>
int stealable(Channel* channels, int first, int count) {
  int best = -1;
  for (int i = first; i < first + count; ++i) {
    const Channel& c = channels[i];
    if (c.state == CHANNEL_PAUSED) continue;
    // For example, with priority-1 channels of plays 7 and 3 beside a priority-2 channel, the
    // play-3 channel is chosen.
    if (best < 0 || c.priority < channels[best].priority ||
        (c.priority == channels[best].priority && c.playNumber < channels[best].playNumber))
      best = i;
  }
  return best;
}
}  // namespace

// Called with the audio lock held.
int VRXAudio::getFreeSoundChannel(int priority) {
  switch (policy) {
    case 0: {
      for (int i = 0; i < kSoundChannels; ++i) {
        const VRXSoundChannel& c = soundChannels[i];
        // A slot without a buffer, or one whose buffer has finished and is not paused, counts as
        // idle.
        if (!c.buffer || (!c.buffer->isPlaying() && c.state != CHANNEL_PAUSED)) return i;
      }
      int best = stealable(soundChannels, 0, kSoundChannels);
      if (best >= 0) soundChannels[best].stop();
      return best;
    }
    case 1:
      for (int i = 0; i < kSoundChannels; ++i)
        if (soundChannels[i].state == CHANNEL_UNUSED || soundChannels[i].state == CHANNEL_STOPPED)
          return i;
      for (int i = 0; i < kSoundChannels; ++i)
        if (soundChannels[i].priority < priority) {
          soundChannels[i].stop();
          return i;
        }
      return -1;
    default:
      for (int i = 0; i < kSoundChannels; ++i) {
        VRXSoundChannel& c = soundChannels[i];
        if (!c.buffer) return i;
        if (!c.buffer->isPlaying() && c.state != CHANNEL_PAUSED) {
          c.stop();
          return i;
        }
      }
      return -1;
  }
}

// Called with the audio lock held. A channel taken from a playing stream is stopped and rewound
// by the thread when it starts the new one.
int VRXAudio::getFreePlayerChannel(int priority, bool stereo) {
  const int first = stereo ? 0 : 4;
  auto idle = [](const VRXPlayerChannel& c) {
    // Pending channels count as busy because the thread has yet to start them.
    return !c.buffer || (!c.buffer->isPlaying() && c.state != CHANNEL_PAUSED &&
                         c.state != CHANNEL_PENDING);
  };
  switch (policy) {
    case 0:
      for (int i = first; i < first + 4; ++i)
        if (idle(playerChannels[i])) return i;
      return stealable(playerChannels, first, 4);
    case 1:
      for (int i = first; i < first + 4; ++i)
        if (playerChannels[i].state == CHANNEL_UNUSED || playerChannels[i].state == CHANNEL_STOPPED)
          return i;
      for (int i = first; i < first + 4; ++i)
        if (playerChannels[i].priority < priority) return i;
      return -1;
    default:
      for (int i = first; i < first + 4; ++i)
        if (idle(playerChannels[i])) return i;
      return -1;
  }
}
