/*
 * Opens SDL's default playback device for the SoundDevice mixer and closes it again. openSdlOutput
 * brackets the open with holdAlsaMessages and releaseAlsaMessages, so ALSA's messages are held
 * only during the open. On success they are printed to stderr and the device is unpaused; on
 * failure the last one is added to the reason. From then on, SDL calls pullFromDevice on its audio
 * thread to fill each buffer.
 */
#include "sys/sound/sdl_output.h"

#include <SDL2/SDL.h>

#include <cstdio>
#include <vector>

#include "sys/sound/alsa_messages.h"
#include "sys/sound/sound_device.h"

namespace {
// SDL gives len in bytes. A frame is kChannels 16-bit samples, 4 bytes, so 4096 bytes ask for 1024
// frames.
void pullFromDevice(void* userdata, Uint8* stream, int len) {
  auto* device = static_cast<SoundDevice*>(userdata);
  device->render(reinterpret_cast<int16_t*>(stream),
                 static_cast<uint32_t>(len) / (SoundDevice::kChannels * sizeof(int16_t)));
}

// Opens the device, paused; 0 with SDL's reason when there is none.
SDL_AudioDeviceID openPaused(SoundDevice& device, int rate, int channels, std::string& whyNot) {
  // Each successful init is matched by exactly one SDL_QuitSubSystem, either on the failure below
  // or in closeSdlOutput.
  if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
    whyNot = SDL_GetError();
    return 0;
  }
  SDL_AudioSpec want{};
  want.freq = rate;
  want.format = AUDIO_S16SYS;
  want.channels = static_cast<Uint8>(channels);
  // 1024 frames per callback, about 23 ms at 44,100 Hz.
  want.samples = 1024;
  want.callback = pullFromDevice;
  want.userdata = &device;
  SDL_AudioSpec have{};
  // No allowed changes: SDL converts to whatever the card wants, the mixer always sees our format.
  SDL_AudioDeviceID id = SDL_OpenAudioDevice(nullptr, 0, &want, &have, 0);
  if (id == 0) {
    whyNot = SDL_GetError();
    // Undoes this call's init, so a failed open leaves the audio subsystem's reference count as it
    // was.
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
  }
  return id;
}
}  // namespace

uint32_t openSdlOutput(SoundDevice& device, int rate, int channels, std::string& whyNot) {
  // releaseAlsaMessages follows unconditionally, so ALSA gets its writer back on every path.
  holdAlsaMessages();
  const SDL_AudioDeviceID id = openPaused(device, rate, channels, whyNot);
  const std::vector<AlsaMessage> said = releaseAlsaMessages();
  if (id == 0) {
    if (whyNot.empty()) whyNot = "no sound device";
    // Only ALSA's last message is kept, e.g. "<SDL's reason>; ALSA said: Unknown PCM default".
    if (!said.empty()) whyNot += "; ALSA said: " + said.back().text;
    return 0;
  }
  for (const AlsaMessage& message : said) std::fprintf(stderr, "%s\n", alsaLine(message).c_str());
  // The device was opened paused; callbacks start only now, after the held messages are written.
  SDL_PauseAudioDevice(id, 0);
  return id;
}

void closeSdlOutput(uint32_t id) {
  SDL_CloseAudioDevice(id);
  SDL_QuitSubSystem(SDL_INIT_AUDIO);
}
