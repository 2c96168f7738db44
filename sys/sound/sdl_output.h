#pragma once
#include <cstdint>
#include <string>

class SoundDevice;

// The real sound card through SDL audio. Returns 0 when SDL has no device to give, with why in
// whyNot (SDL's reason, and ALSA's last word on it when ALSA had one).
uint32_t openSdlOutput(SoundDevice& device, int rate, int channels, std::string& whyNot);
void closeSdlOutput(uint32_t id);
