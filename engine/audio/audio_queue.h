#pragma once
#include <atomic>
#include <cstdint>

class VRXAudio;
class VRXPlayerChannel;
class VRXSoundChannel;

enum VRXAudioCommandKind {
  AUDIO_COMMAND_PLAY_STREAM = 1,
  AUDIO_COMMAND_STOP_STREAM = 4,
  AUDIO_COMMAND_PAUSE_ALL = 5,
  AUDIO_COMMAND_RESUME_ALL = 6,
  AUDIO_COMMAND_STOP_ALL = 7,
};

struct VRXAudioCommand {
  int kind = 0;
  int soundId = -1;
  int playNumber = 0;
  int loops = 0;
  int channel = -1;
  float volume = -1.0f;
};

constexpr int kAudioQueueSize = 16;

// The audio thread's command queue and run state. Every member but the two flags is guarded by
// the owner's audio lock.
class VRXAudioQueue {
 public:
  // The audio thread: cycles every 50 ms until the run flag is cleared.
  void threadLoop();
  // One cycle without the sleep: the oldest command, the poll of the sound channels, the feed of
  // the streams. Each step takes the audio lock itself. Tests run cycles on demand with it.
  void cycle();
  // Clears the run flag and waits, outside the lock, until the thread has left its loop.
  void stopThread();

  bool push(const VRXAudioCommand& command);  // false when 16 are queued: the command is dropped
  void pop();
  int findChannel(int playNumber) const;
  void clear();
  void executeHead();
  void pollSoundChannels();

  VRXAudio* audio = nullptr;
  VRXPlayerChannel* playerChannels = nullptr;
  VRXSoundChannel* soundChannels = nullptr;
  VRXAudioCommand commands[kAudioQueueSize];
  int count = 0;
  std::atomic<uint32_t> threadRunning{0};
  std::atomic<bool> runFlag{false};
};
