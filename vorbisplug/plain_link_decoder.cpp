/*
 * Decodes one plain link by feeding its indexed pages, read with pread, into a libogg stream and
 * libvorbis synthesis on the set-up VorbisSetUp keeps. start resets both for the link's serial.
 * read pulls packets page by page and writes interleaved 16-bit little-endian samples. It tracks
 * the sample position from page granules minus the lead-in.
 */
#include "vorbisplug/plain_link_decoder.h"

#include <algorithm>
#include <cmath>

#if defined(__SSE2_MATH__)
#include <emmintrin.h>
#endif

namespace {

// A sample as libvorbisfile makes it 16 bits: scaled in single precision, rounded in double the way
// libvorbis rounds on this machine, then clipped.
inline int16_t pcm16(float sample) {
  const double scaled = sample * 32768.f;
#if defined(__SSE2_MATH__)
  // Converts with the current rounding mode, round-half-to-even by default, so 2.5 gives 2. The
  // fallback rounds halves up, giving 3.
  int value = _mm_cvtsd_si32(_mm_load_sd(&scaled));
#else
  int value = static_cast<int>(std::floor(scaled + .5));
#endif
  // Example: a sample of 1.0 scales to 32768 and is clipped to 32767.
  return static_cast<int16_t>(std::clamp(value, -32768, 32767));
}

}  // namespace

// Serial 0 here is replaced in start by the link's own serial.
PlainLinkDecoder::PlainLinkDecoder() { ogg_stream_init(&stream_, 0); }

PlainLinkDecoder::~PlainLinkDecoder() { ogg_stream_clear(&stream_); }

bool PlainLinkDecoder::start(int file, const std::vector<IndexedPage>& pages, size_t firstAudio, size_t next,
                             VorbisSetUp& setUp, int64_t leadIn) {
  // Cleared first, so a failed restart leaves read returning 0.
  info_ = nullptr;
  if (!setUp.restart(dsp_, block_)) return false;
  info_ = &setUp.info();
  file_ = file;
  pages_ = &pages;
  page_ = firstAudio;
  next_ = next;
  leadIn_ = leadIn;
  position_ = 0;
  // Resetting drops any packets left over from an earlier link.
  ogg_stream_reset_serialno(&stream_, static_cast<int>(pages[firstAudio].serial));
  return true;
}

bool PlainLinkDecoder::nextPage() {
  if (page_ >= next_ || !readPage(file_, (*pages_)[page_], bytes_)) return false;
  ++page_;
  ogg_page page = asOggPage(bytes_);
  // The pagein result is ignored, so a page the stream refuses is passed over.
  ogg_stream_pagein(&stream_, &page);
  return true;
}

long PlainLinkDecoder::read(char* out, int capacity) {
  if (info_ == nullptr) return 0;
  const int channels = info_->channels;
  for (;;) {
    float** pcm = nullptr;
    const int samples = vorbis_synthesis_pcmout(dsp_, &pcm);
    if (samples > 0) {
      // Example: 2 channels and a capacity of 4096 bytes allow at most 1024 frames; a capacity
      // below one frame returns an error.
      const int frames = std::min(samples, capacity / (2 * channels));
      if (frames <= 0) return OV_EINVAL;
      for (int channel = 0; channel < channels; ++channel) {
        for (int i = 0; i < frames; ++i) {
          const auto value = static_cast<uint16_t>(pcm16(pcm[channel][i]));
          // Frame i of channel c goes to byte 2 * (i * channels + c), low byte first.
          char* at = out + 2 * (static_cast<size_t>(i) * static_cast<size_t>(channels) + static_cast<size_t>(channel));
          at[0] = static_cast<char>(value & 0xff);
          at[1] = static_cast<char>(value >> 8);
        }
      }
      vorbis_synthesis_read(dsp_, frames);
      position_ += frames;
      return static_cast<long>(frames) * 2 * channels;
    }
    ogg_packet packet;
    const int result = ogg_stream_packetout(&stream_, &packet);
    if (result < 0) return OV_HOLE;
    if (result == 0) {
      // When the pages run out, info_ is cleared, so later reads return 0 at once.
      if (!nextPage()) {
        info_ = nullptr;
        return 0;
      }
      continue;
    }
    // A packet libvorbis cannot take as audio is passed over, as the library passes it over.
    if (vorbis_synthesis(block_, &packet) != 0) continue;
    vorbis_synthesis_blockin(dsp_, block_);
    // The page's position, as the library places a later link's samples by it.
    if (packet.granulepos != -1 && !packet.e_o_s)
      position_ = std::max<int64_t>(packet.granulepos - leadIn_, 0) - vorbis_synthesis_pcmout(dsp_, nullptr);
  }
}
