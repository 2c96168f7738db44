/*
 * clear() restores every field to its default; release() gives back the buffer and nulls it.
 */
#include "engine/audio/sound.h"

void VRXSound::clear() { *this = VRXSound{}; }

void VRXSound::release() {
  if (buffer) buffer->release();
  buffer = nullptr;
}
