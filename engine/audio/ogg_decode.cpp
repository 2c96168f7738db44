/*
 * Decodes a whole Ogg Vorbis file into one tracked block of 16-bit PCM. The status records which
 * stage stopped it: opening, the Ogg parse, the stream info or the size check. The size is
 * computed and checked before any memory is taken.
 */
#include "engine/audio/ogg_decode.h"

#include <algorithm>
#include <climits>
#include <cstdio>

#include "engine/audio/ogg_file.h"
#include "engine/memory/memory.h"
#include "sys/sound/sound_device.h"

void DecodedOgg::release() {
  memFree(samples);
  samples = nullptr;
}

void decodeOggFile(const char* path, DecodedOgg& out, const std::atomic<bool>* stop) {
  // Any block left from an earlier decode is freed first, so the same record can be reused.
  out.release();
  out.status = DecodedOgg::kNotOpened;
  out.failure = nullptr;
  FILE* file = std::fopen(path, "rb");
  if (!file) return;
  OggVorbis_File decoder;
  if (ov_open_callbacks(file, &decoder, nullptr, 0, oggFileCallbacks) != 0) {
    out.status = DecodedOgg::kNotOgg;
    std::fclose(file);
    return;
  }
  const vorbis_info* info = ov_info(&decoder, -1);
  if (!info) {
    out.status = DecodedOgg::kNoInfo;
  } else {
    out.format = PcmFormat{info->channels, static_cast<int>(info->rate), 16};
    // For example, 44100 frames in stereo give 44100 × 2 × 2 = 176400 bytes.
    out.bytes = static_cast<int64_t>(ov_pcm_total(&decoder, -1)) * info->channels * 2;
    // Sizes come from the file: anything the device would refuse is refused before memory is
    // taken for it.
    if ((out.format.channels != 1 && out.format.channels != 2) || out.bytes <= 0 ||
        out.bytes > SoundDevice::kMaxBufferBytes) {
      out.status = DecodedOgg::kUnplayable;
    } else {
      try {
        // A throwing allocator is caught and its exception kept in failure; samples then stays
        // null.
        out.samples = static_cast<char*>(memAlloc(static_cast<int>(out.bytes), "wav sample data", 1));
      } catch (...) {
        out.failure = std::current_exception();
      }
      // With no block, got starts at bytes, so the read loop is skipped and failure tells why
      // samples is null.
      int64_t got = out.samples ? 0 : out.bytes;
      int bitstream = 0;
      while (got < out.bytes) {
        if (stop && stop->load(std::memory_order_relaxed)) break;
        // ov_read takes an int length, hence the clamp; its arguments ask for signed 16-bit
        // little-endian words.
        long n = ov_read(&decoder, out.samples + got,
                         static_cast<int>(std::min<int64_t>(out.bytes - got, INT_MAX)), 0, 2, 1, &bitstream);
        if (n <= 0) break;  // the end, or damaged data: the rest stays silent
        got += n;
      }
      out.status = DecodedOgg::kDecoded;
    }
  }
  // The callback table has no close, so ov_clear leaves the FILE open and it is closed here.
  ov_clear(&decoder);
  std::fclose(file);
}
