/*
 * Averages each frame's 16-bit little-endian samples and writes the mean to every output channel.
 */
#include "apps/cdxhost/channel_mix.h"

void mixChannels(const unsigned char* in, int inChannels, unsigned char* out, int outChannels, size_t frames) {
  for (size_t frame = 0; frame < frames; ++frame) {
    int32_t sum = 0;
    for (int c = 0; c < inChannels; ++c, in += 2) sum += static_cast<int16_t>(in[0] | in[1] << 8);
    // Division truncates toward zero, so samples 3 and -4 give -1/2, which is 0.
    const auto mixed = static_cast<uint16_t>(static_cast<int16_t>(sum / inChannels));
    for (int c = 0; c < outChannels; ++c, out += 2) {
      out[0] = static_cast<unsigned char>(mixed & 0xff);
      out[1] = static_cast<unsigned char>(mixed >> 8);
    }
  }
}
