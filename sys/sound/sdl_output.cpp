#include "sys/sound/sdl_output.h"

#include <SDL2/SDL.h>

#include "sys/sound/sound_device.h"

namespace {
void pullFromDevice(void* userdata, Uint8* stream, int len) {
  auto* device = static_cast<SoundDevice*>(userdata);
  device->render(reinterpret_cast<int16_t*>(stream),
                 static_cast<uint32_t>(len) / (SoundDevice::kChannels * sizeof(int16_t)));
}
}  // namespace

uint32_t openSdlOutput(SoundDevice& device, int rate, int channels) {
  if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) return 0;
  SDL_AudioSpec want{};
  want.freq = rate;
  want.format = AUDIO_S16SYS;
  want.channels = static_cast<Uint8>(channels);
  want.samples = 1024;
  want.callback = pullFromDevice;
  want.userdata = &device;
  SDL_AudioSpec have{};
  // No allowed changes: SDL converts to whatever the card wants, the mixer always sees our format.
  SDL_AudioDeviceID id = SDL_OpenAudioDevice(nullptr, 0, &want, &have, 0);
  if (id == 0) {
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
    return 0;
  }
  SDL_PauseAudioDevice(id, 0);
  return id;
}

void closeSdlOutput(uint32_t id) {
  SDL_CloseAudioDevice(id);
  SDL_QuitSubSystem(SDL_INIT_AUDIO);
}
