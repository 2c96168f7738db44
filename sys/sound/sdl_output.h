#pragma once
#include <cstdint>

class SoundDevice;

// The real sound card through SDL audio. Returns 0 when SDL has no device to give.
uint32_t openSdlOutput(SoundDevice& device, int rate, int channels);
void closeSdlOutput(uint32_t id);
