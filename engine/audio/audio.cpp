#include "engine/audio/audio.h"

#include <system_error>

VRXAudio vrxAudio;

VRXAudio::VRXAudio() = default;

VRXAudio::~VRXAudio() {
  if (thread.joinable()) {
    if (thread.get_id() == std::this_thread::get_id()) {
      // The process is ending from the audio thread itself (a fatal error raised there): it
      // cannot wait for itself, and it may hold the audio lock. The device's own teardown follows.
      thread.detach();
      return;
    }
    queue.stopThread();
    thread.join();
  }
  for (VRXPlayerChannel& channel : playerChannels) channel.release();
  for (VRXSoundChannel& channel : soundChannels) channel.release();
  for (VRXSound*& sound : sounds) {
    if (!sound) continue;
    sound->release();
    delete sound;
    sound = nullptr;
  }
}

bool VRXAudio::Init(void* window, const VRXAudioSetup& setup) {
  if (started) return true;
  for (VRXSoundChannel& channel : soundChannels) channel = VRXSoundChannel{};
  device.open(setup.output);
  if (!InitStreamChannels()) {
    for (VRXPlayerChannel& channel : playerChannels) channel.release();
    device.close();
    return false;
  }
  queue.clear();
  queue.audio = this;
  queue.playerChannels = playerChannels;
  queue.soundChannels = soundChannels;
  // Set here, not by the thread, so that a shutdown right after Init cannot be overtaken by it.
  queue.runFlag = true;
  if (setup.startThread) {
    queue.threadRunning = 1;
    try {
      thread = std::thread(audioThreadProc, this);
    } catch (const std::system_error&) {
      queue.threadRunning = 0;
      queue.runFlag = false;
      showAudioError("VRXAudio::Init()", "Error creating Audio Thread.");
      for (VRXPlayerChannel& channel : playerChannels) channel.release();
      device.close();
      return false;
    }
  }
  started = true;
  initialised = true;
  return true;
}

const char* VRXAudio::soundOffReason() const {
  return device.whySilent().empty() ? nullptr : device.whySilent().c_str();
}

bool VRXAudio::InitStreamChannels() {
  for (int i = 0; i < kPlayerChannels; ++i) {
    VRXPlayerChannel& channel = playerChannels[i];
    channel = VRXPlayerChannel{};
    // One second of 44,100 Hz 16-bit audio per half of the ring.
    const PcmFormat format{i < 4 ? 2 : 1, 44100, 16};
    const uint32_t bytesPerSecond = 44100u * format.blockAlign();
    channel.buffer = device.createBuffer(format, bytesPerSecond * 2);
    if (!channel.buffer) {
      showAudioError("VRXAudio::InitStreamChannels()",
                     "Error creating DSound buffer for streamed sound (channel %d).", i);
      return false;
    }
    channel.halfSize = bytesPerSecond;
  }
  return true;
}

void VRXAudio::setManagementPolicy(int newPolicy) {
  if (newPolicy < 0 || newPolicy > 2) {
    showAudioError("VRXAudio::setManagementPolicy()", "ERROR : Value out of range (%d).", newPolicy);
    return;
  }
  std::lock_guard guard(lock);
  policy = newPolicy;
}

void VRXAudio::shutdown() {
  predecoded.finish();
  if (!started) return;
  queue.stopThread();
  if (thread.joinable()) thread.join();
  {
    std::lock_guard guard(lock);
    for (VRXPlayerChannel& channel : playerChannels) {
      if (channel.state == CHANNEL_PLAYING || channel.state == CHANNEL_PAUSED) channel.stop();
      channel.release();
    }
    for (VRXSoundChannel& channel : soundChannels) {
      if (!channel.buffer) continue;
      if (channel.state == CHANNEL_PLAYING || channel.state == CHANNEL_PAUSED) channel.stop();
      channel.release();
    }
    for (VRXSound*& sound : sounds) {
      if (!sound) continue;
      sound->release();
      delete sound;
      sound = nullptr;
    }
    // Commands left over name sounds that are gone now; a later Init starts afresh.
    queue.clear();
  }
  device.close();
  started = false;
  initialised = false;
}

int audioThreadProc(VRXAudio* audio) { return audio->runThread(); }

int VRXAudio::runThread() {
  try {
    queue.threadLoop();
  } catch (...) {
    // Nothing may leave a thread (std::terminate); a fatal error raised here under a test hook
    // that throws ends the loop instead.
    queue.runFlag = false;
    queue.threadRunning = 0;
  }
  return 0;
}
