// Frames of one channel count written as another: the WAVE file has one, a chained stream's
// links may each have their own. One channel goes to every channel; more channels are averaged.
#pragma once

#include <cstddef>
#include <cstdint>

// 16-bit little-endian interleaved frames, from inChannels to outChannels.
void mixChannels(const unsigned char* in, int inChannels, unsigned char* out, int outChannels, size_t frames);
