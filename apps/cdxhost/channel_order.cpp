#include "apps/cdxhost/channel_order.h"

#include <cstring>

namespace {

// Speaker bits of the WAVE channel mask.
constexpr uint32_t kFrontLeft = 0x1, kFrontRight = 0x2, kFrontCentre = 0x4, kLowFrequency = 0x8, kBackLeft = 0x10,
                   kBackRight = 0x20, kBackCentre = 0x100, kSideLeft = 0x200, kSideRight = 0x400;

struct Layout {
  uint32_t mask;
  int vorbisChannel[8];  // for each WAVE channel, in mask order, the Vorbis channel it holds
};

// Vorbis I's orders: 3 L C R; 4 FL FR RL RR; 5 FL C FR RL RR; 6 FL C FR RL RR LFE;
// 7 FL C FR SL SR RC LFE; 8 FL C FR SL SR RL RR LFE.
constexpr Layout kLayouts[9] = {
    {0, {}},
    {kFrontCentre, {0}},
    {kFrontLeft | kFrontRight, {0, 1}},
    {kFrontLeft | kFrontRight | kFrontCentre, {0, 2, 1}},
    {kFrontLeft | kFrontRight | kBackLeft | kBackRight, {0, 1, 2, 3}},
    {kFrontLeft | kFrontRight | kFrontCentre | kBackLeft | kBackRight, {0, 2, 1, 3, 4}},
    {kFrontLeft | kFrontRight | kFrontCentre | kLowFrequency | kBackLeft | kBackRight, {0, 2, 1, 5, 3, 4}},
    {kFrontLeft | kFrontRight | kFrontCentre | kLowFrequency | kBackCentre | kSideLeft | kSideRight, {0, 2, 1, 6, 5, 3, 4}},
    {kFrontLeft | kFrontRight | kFrontCentre | kLowFrequency | kBackLeft | kBackRight | kSideLeft | kSideRight,
     {0, 2, 1, 7, 5, 6, 3, 4}},
};

}  // namespace

uint32_t waveChannelMask(int channels) { return channels >= 1 && channels <= 8 ? kLayouts[channels].mask : 0; }

void vorbisToWaveOrder(unsigned char* frames, int channels, size_t count) {
  if (channels < 3 || channels > 8) return;
  const Layout& layout = kLayouts[channels];
  const size_t frameBytes = static_cast<size_t>(channels) * 2;
  unsigned char vorbis[16];
  for (size_t frame = 0; frame < count; ++frame, frames += frameBytes) {
    std::memcpy(vorbis, frames, frameBytes);
    for (int c = 0; c < channels; ++c) std::memcpy(frames + 2 * c, vorbis + 2 * layout.vorbisChannel[c], 2);
  }
}
