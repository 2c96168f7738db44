// Vorbis and WAVE order the channels of one layout differently. Vorbis fixes the order for 1 to 8
// channels (3: L C R; 5.1: L C R Ls Rs LFE; ...); a WAVE file with more than two channels names its
// speakers with a channel mask and holds them in the order of the mask's bits (5.1: L R C LFE Ls
// Rs). Beyond 8 channels Vorbis leaves the order to the application: it is kept, and no speaker
// is named.
#pragma once

#include <cstddef>
#include <cstdint>

// The WAVE channel mask of a Vorbis layout; 0 for more than 8 channels.
uint32_t waveChannelMask(int channels);
// 16-bit interleaved frames from Vorbis order to WAVE order, in place.
void vorbisToWaveOrder(unsigned char* frames, int channels, size_t count);
