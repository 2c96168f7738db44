// The CPU the mixer alone takes for a second of sound with every channel of the game busy: 32
// effect duplicates (half of them at another rate, so resampled) and 8 looping rings without
// decoding. The device is pulled by hand on this thread, the process's only one, so the process
// CPU clock is the mixer's work; the wall time beside it shows how loaded the machine was. Left
// out: decoding streams (stream_bench measures the game's streamed music) and a sound card's driver.
#include <chrono>
#include <cstdio>
#include <vector>

#include "bench/support/cpu_clock.h"
#include "sys/sound/sound_device.h"

int main() {
  SoundDevice device;
  device.open(SoundOutput::manual);
  SoundBuffer* effect = device.createBuffer(PcmFormat{1, 44100, 16}, 44100 * 2);
  SoundBuffer* slow = device.createBuffer(PcmFormat{2, 22050, 16}, 22050 * 4);
  for (int i = 0; i < 32; ++i) {
    SoundBuffer* dup = device.duplicateBuffer(i % 2 ? slow : effect);
    dup->setVolume(-1800);
    dup->play(true);
  }
  for (int i = 0; i < 8; ++i)
    device.createBuffer(PcmFormat{i < 4 ? 2 : 1, 44100, 16}, 44100 * (i < 4 ? 8 : 4))->play(true);

  constexpr int kSeconds = 20;
  std::vector<int16_t> out(1024 * 2);
  const double cpuBegin = benchclock::processCpuSeconds();
  const auto wallBegin = std::chrono::steady_clock::now();
  for (int block = 0; block < kSeconds * 44100 / 1024; ++block) device.render(out.data(), 1024);
  const double cpu = benchclock::processCpuSeconds() - cpuBegin;
  const double wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - wallBegin).count();
  std::printf("mixer, 40 buffers: %.2f ms of CPU per second of sound (%.0fx real time); wall %.2f ms\n",
              cpu * 1000 / kSeconds, kSeconds / cpu, wall * 1000 / kSeconds);
  return 0;
}
