/*
 * Forwards play, pause, stop and volume changes of an in-memory sound channel to its buffer when
 * it has one, and records the resulting state; play loops when loop is nonzero.
 */
#include "engine/audio/sound_channel.h"

#include "engine/audio/volume_rule.h"

void VRXSoundChannel::play() {
  if (buffer) buffer->play(loop != 0);
  state = CHANNEL_PLAYING;
}

void VRXSoundChannel::pause() {
  if (buffer) buffer->stop();
  state = CHANNEL_PAUSED;
}

void VRXSoundChannel::stop() {
  if (buffer) buffer->stop();
  state = CHANNEL_STOPPED;
}

void VRXSoundChannel::setVolume(float v, float masterVolume) {
  volume = v;
  if (buffer) buffer->setVolume(attenuationFor(v, masterVolume));
}

void VRXSoundChannel::release() {
  if (buffer) buffer->release();
  buffer = nullptr;
}
