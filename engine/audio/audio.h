#pragma once
#include <mutex>
#include <thread>

#include "engine/audio/audio_error.h"
#include "engine/audio/audio_queue.h"
#include "engine/audio/ogg_batch.h"
#include "engine/audio/player_channel.h"
#include "engine/audio/sound.h"
#include "engine/audio/sound_channel.h"
#include "sys/sound/sound_device.h"

constexpr int kSoundSlots = 512;
constexpr int kSoundChannels = 32;
constexpr int kPlayerChannels = 8;  // 0-3 stereo, 4-7 mono

// How the audio engine meets the machine. The program takes the defaults; tests pick a manual
// output and drive the thread's cycles themselves.
struct VRXAudioSetup {
  SoundOutput output = SoundOutput::device;
  bool startThread = true;
};

// The engine's one audio object: 512 sound slots by id, 32 channels for in-memory sounds, 8
// streaming channels fed by the audio thread. Every public call comes from the main thread.
class VRXAudio {
 public:
  VRXAudio();
  ~VRXAudio();
  VRXAudio(const VRXAudio&) = delete;
  VRXAudio& operator=(const VRXAudio&) = delete;

  bool Init(void* window, const VRXAudioSetup& setup = {});
  bool InitStreamChannels();
  // Why nothing is heard: there was no sound card to open, so the mix plays to nobody. Null when
  // the card plays it (or no card was asked for).
  const char* soundOffReason() const;
  void setManagementPolicy(int policy);
  void shutdown();
  float getMasterVolume() const { return masterVolume; }

  bool loadSound(int id, const char* path, bool streamed, int priority);
  bool LoadSound(int id, const char* path, int priority);
  bool LoadStream(int id, const char* path, int priority);
  // Starts decoding these Ogg files on worker threads; the in-memory loads of the same paths
  // that follow take the decoded samples instead of decoding again. endPredecode gives back
  // whatever was not loaded.
  void predecode(const char* const* paths, int count);
  void endPredecode();
  bool predecoding() const { return predecoded.active(); }

  int play(int id, int loop, float volume);
  int Play(int id, int loop, float volume);
  int PlayStream(int id, int loops, float volume);
  bool isPlaying(int id);
  bool isPaused(int id);
  void resume(int id);
  void stop(int id);
  void pauseAll();
  void resumeAll();
  void stopAll();
  void setVolume(int id, float volume);

  int getFreeSoundChannel(int priority);
  int getFreePlayerChannel(int priority, bool stereo);
  int runThread();

  bool started = false;
  bool initialised = false;
  int policy = 2;
  int playCounter = 0;
  float masterVolume = 0.7f;
  VRXAudioQueue queue;
  SoundDevice device;
  VRXSound* sounds[kSoundSlots] = {};
  VRXPlayerChannel playerChannels[kPlayerChannels];
  VRXSoundChannel soundChannels[kSoundChannels];

  // The audio lock: the queue and every channel's state. Taken before the mixer's own lock.
  std::mutex lock;
  std::thread thread;

 private:
  OggBatch predecoded;
  VRXSound* loadedSound(int id);  // the slot when it holds a loaded sound, else null
  bool installSlot(int id);
};

extern VRXAudio vrxAudio;

int audioThreadProc(VRXAudio* audio);
