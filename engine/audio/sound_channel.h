#pragma once
#include "sys/sound/sound_buffer.h"

enum VRXChannelState {
  CHANNEL_UNUSED = 0,
  CHANNEL_PLAYING = 1,
  CHANNEL_PAUSED = 2,
  CHANNEL_STOPPED = 3,
  CHANNEL_PENDING = 4,  // streaming channels: reserved, waiting for the audio thread
  CHANNEL_ENDING = 5,   // streaming channels: all data written, the tail still plays
};

// One of the 32 channels that play in-memory sounds, through a duplicate of the sound's buffer.
class VRXSoundChannel {
 public:
  void play();
  void pause();
  void stop();  // the position stays
  void setVolume(float volume, float masterVolume);
  void release();

  bool settingUp = false;  // VRXAudio::Play is preparing it; the audio thread leaves it alone
  int soundId = 0;
  int playNumber = 0;
  int priority = 0;
  float volume = 0;
  int loop = 0;
  int channels = 0;
  int rate = 0;
  int frames = 0;
  int reserved = 0;
  int state = CHANNEL_UNUSED;
  SoundBuffer* buffer = nullptr;
};
