/*
 * Encodes interleaved little-endian 16-bit PCM held in memory into Ogg Vorbis bytes through
 * libvorbis and libogg. open sets up a variable-bit-rate encoder from a format record. Comments
 * may be added until the first writePcm or readOutput call builds the three header packets. After
 * that, writePcm and readOutput alternate: each write submits one batch of frames, or with zero
 * bytes the end of input. The flags word then refuses the next write until readOutput has drained
 * the pages that batch produced, resuming a page that a small buffer cut short at copyOffset.
 */
#include "vorbisplug/vorbis_encoder.h"

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <ctime>

#include <vorbis/vorbisenc.h>

#include "vorbisplug/comment_tags.h"
#include "vorbisplug/sample_format.h"
#include "vorbisplug/stream_serial.h"

namespace {

void setError(int* err, int code) {
  if (err != nullptr) *err = code;
}

// Vorbis carries 1 to 255 channels; libvorbis's own checks do not catch a quality that is not
// a number, so such records are refused here before they reach its set-up tables.
bool encodableFormat(const CodecFormat* format) {
  return format->channels >= 1 && format->channels <= 255 && format->rate >= 1 &&
         std::isfinite(format->quality);
}

}  // namespace

// Every failure releases what was set up before it and reports a code through err. The encoder
// keeps and later frees its own clone of the format.
VorbisEncoder* VorbisEncoder::open(const CodecFormat* format, int* err) {
  setError(err, CODEC_OK);
  if (!CodecFormat::isOwn(format)) {
    setError(err, CODEC_ERR_FOREIGN_FORMAT);
    return nullptr;
  }
  if (format->sampleFormat != SAMPLE_FORMAT_DEFAULT && format->sampleFormat != SAMPLE_FORMAT_PCM16) {
    setError(err, CODEC_ERR_SAMPLE_FORMAT);
    return nullptr;
  }
  // calloc zeroes the whole record, including the Ogg stream that makeHeaders initialises later.
  auto* encoder = static_cast<VorbisEncoder*>(std::calloc(1, sizeof(VorbisEncoder)));
  if (encoder == nullptr) {
    setError(err, CODEC_ERR_NO_MEMORY);
    return nullptr;
  }
  encoder->format = CodecFormat::clone(format);
  if (encoder->format == nullptr) {
    std::free(encoder);
    setError(err, CODEC_ERR_NO_MEMORY);
    return nullptr;
  }
  // The default sample format becomes PCM16 explicitly, so writePcm's bytesPerSample sees a real
  // format.
  encoder->format->sampleFormat = SAMPLE_FORMAT_PCM16;

  vorbis_comment_init(&encoder->comments);
  vorbis_info_init(&encoder->info);
  // A rate, channel count or quality that libvorbis has no set-up for is the same kind of
  // refusal as an unsupported sample format.
  if (!encodableFormat(format) ||
      vorbis_encode_init_vbr(&encoder->info, format->channels, format->rate, format->quality) != 0 ||
      vorbis_analysis_init(&encoder->dsp, &encoder->info) != 0) {
    vorbis_comment_clear(&encoder->comments);
    vorbis_info_clear(&encoder->info);
    CodecFormat::free(encoder->format);
    std::free(encoder);
    setError(err, CODEC_ERR_SAMPLE_FORMAT);
    return nullptr;
  }
  vorbis_block_init(&encoder->dsp, &encoder->block);
  encoder->copyOffset = 0;
  // Headers are built lazily, so addComment can still add to the comment packet.
  encoder->flags = HEADERS_PENDING;
  return encoder;
}

int VorbisEncoder::close(VorbisEncoder* encoder) {
  if (encoder == nullptr) return 0;
  ogg_stream_clear(&encoder->stream);
  vorbis_block_clear(&encoder->block);
  vorbis_dsp_clear(&encoder->dsp);
  vorbis_comment_clear(&encoder->comments);
  vorbis_info_clear(&encoder->info);
  CodecFormat::free(encoder->format);
  std::free(encoder);
  return 0;
}

// Builds the three header packets from the comments gathered so far and queues them in a new Ogg
// stream whose serial comes from the current time. It then flushes the first header page into
// page. HEADER_PART and BODY_PART mark that page as waiting to be copied. PACKET_IN keeps
// readOutput from pulling an audio block, and FLUSH_MODE makes it flush the remaining header
// pages. Both failure returns come before HEADERS_PENDING is cleared, so the next call tries
// again.
bool VorbisEncoder::makeHeaders(VorbisEncoder* encoder) {
  ogg_packet identification, comment, setup;
  if (vorbis_analysis_headerout(&encoder->dsp, &encoder->comments, &identification, &comment,
                                &setup) != 0)
    return false;
  if (ogg_stream_init(&encoder->stream, streamSerialFor(static_cast<int64_t>(std::time(nullptr)))) != 0)
    return false;
  ogg_stream_packetin(&encoder->stream, &identification);
  ogg_stream_packetin(&encoder->stream, &comment);
  ogg_stream_packetin(&encoder->stream, &setup);
  // From here on addComment refuses, because the comment packet is already built.
  encoder->flags &= ~HEADERS_PENDING;
  ogg_stream_flush(&encoder->stream, &encoder->page);
  encoder->copyOffset = 0;
  encoder->flags |= PACKET_IN | BODY_PART | HEADER_PART | FLUSH_MODE;
  return true;
}

// Returns 1 only when the comment list grew, so an unnamed tag or a call after the headers were
// built gives 0.
int VorbisEncoder::addComment(VorbisEncoder* encoder, int tag, const char* text) {
  if (encoder == nullptr || text == nullptr || !(encoder->flags & HEADERS_PENDING)) return 0;
  const int before = encoder->comments.comments;
  if (tag == TAG_WHOLE_COMMENT) {
    vorbis_comment_add(&encoder->comments, text);
  } else if (const char* name = commentTagName(tag)) {
    vorbis_comment_add_tag(&encoder->comments, name, text);
  }
  return encoder->comments.comments > before ? 1 : 0;
}

// A requested size of 0 becomes 16384, and any other size is kept. The result is also written to
// out when out is given. The encoder itself is not consulted.
int VorbisEncoder::getBufferSize(VorbisEncoder* encoder, int* size, int* out) {
  if (size == nullptr) return -1;
  if (*size == 0) *size = 16384;
  if (out != nullptr) *out = *size;
  return *size;
}

int VorbisEncoder::writePcm(VorbisEncoder* encoder, const void* samples, int bytes) {
  if (encoder == nullptr || bytes < 0 || (bytes > 0 && samples == nullptr)) return -1;
  const int channels = encoder->format->channels;
  const int frameBytes = bytesPerSample(encoder->format->sampleFormat) * channels;
  // Building the headers here closes the comment list even before any output is read.
  if ((encoder->flags & HEADERS_PENDING) && !makeHeaders(encoder)) return -1;
  // One batch at a time: the previous batch's pages must be drained first, and no PCM is taken
  // after the end of input.
  if (encoder->flags & (UNDRAINED | END_SUBMITTED)) return -1;
  // Only whole frames are taken. With two channels of two-byte samples a frame is 4 bytes, so 10
  // bytes are refused and 12 bytes give 3 frames.
  if (bytes % frameBytes != 0) return -1;
  const int frames = bytes / frameBytes;

  if (frames > 0) {
    float** planes = vorbis_analysis_buffer(&encoder->dsp, frames);
    const auto* in = static_cast<const unsigned char*>(samples);
    constexpr float kScale = 1.0f / 32768.0f;
    for (int frame = 0; frame < frames; ++frame) {
      for (int channel = 0; channel < channels; ++channel) {
        // Little-endian signed: bytes 0x00 0x80 give -32768, which scales to -1.0, and 0xFF 0x7F
        // give 32767, just under 1.0. Each frame's interleaved channels go into libvorbis's
        // separate planes.
        const int16_t sample = static_cast<int16_t>(in[0] | (in[1] << 8));
        planes[channel][frame] = sample * kScale;
        in += 2;
      }
    }
  } else {
    // Zero frames passed to vorbis_analysis_wrote tell libvorbis the input has ended, so it
    // finishes the stream with an end-of-stream page.
    encoder->flags |= END_SUBMITTED;
  }
  if (vorbis_analysis_wrote(&encoder->dsp, frames) < 0) return -1;
  // This is set even for the end marker, so readOutput runs until the final pages are out.
  encoder->flags |= UNDRAINED;
  return bytes;
}

// Copies as much pending Ogg output as fits in capacity and returns the count. PACKET_IN and
// FLUSH_MODE skip pulling a new block, while HEADER_PART, BODY_PART and copyOffset say where in
// the current page to carry on. Once the end-of-stream page is out, ENDED makes every later call
// return 0.
int VorbisEncoder::readOutput(VorbisEncoder* encoder, void* out, int capacity) {
  if (encoder == nullptr || capacity < 0 || (out == nullptr && capacity > 0)) return 0;
  if ((encoder->flags & HEADERS_PENDING) && !makeHeaders(encoder)) return 0;
  int& flags = encoder->flags;
  // Nothing is pending between a drained batch and the next write.
  if (!(flags & (UNDRAINED | FLUSH_MODE)) || (flags & ENDED)) return 0;

  auto* dst = static_cast<unsigned char*>(out);
  int copied = 0;
  // Copies what is left of one page part from copyOffset; true when the part is complete.
  auto copyPart = [&](const unsigned char* part, long length) {
    // Example: a 28-byte page header with 20 bytes of room copies 20 and leaves copyOffset at 20;
    // the next call copies the last 8.
    const long want = length - encoder->copyOffset;
    const long room = capacity - copied;
    const long count = want < room ? want : room;
    if (count > 0) std::memcpy(dst + copied, part + encoder->copyOffset, static_cast<size_t>(count));
    copied += static_cast<int>(count);
    encoder->copyOffset += static_cast<int>(count);
    return encoder->copyOffset == length;
  };

  for (;;) {
    if (!(flags & (PACKET_IN | FLUSH_MODE))) {
      // Any return other than 1 means libvorbis needs more PCM before another block, which ends
      // this batch's output.
      if (vorbis_analysis_blockout(&encoder->dsp, &encoder->block) != 1) break;
      vorbis_analysis(&encoder->block, &encoder->packet);
      ogg_stream_packetin(&encoder->stream, &encoder->packet);
      flags |= PACKET_IN;
    }
    for (;;) {
      if (!(flags & (HEADER_PART | BODY_PART))) {
        // pageout yields a page only once enough packets fill one, so a batch may produce no
        // bytes, and its packets wait in the stream.
        if (ogg_stream_pageout(&encoder->stream, &encoder->page) == 0) break;
        flags |= HEADER_PART | BODY_PART;
        encoder->copyOffset = 0;
      }
      if (flags & HEADER_PART) {
        // Out of room: the part stays pending, and the next call carries on from copyOffset.
        if (!copyPart(encoder->page.header, encoder->page.header_len)) {
          flags |= HEADER_PART | BODY_PART;
          return copied;
        }
        flags &= ~HEADER_PART;
        encoder->copyOffset = 0;
      }
      if (!copyPart(encoder->page.body, encoder->page.body_len)) {
        flags |= BODY_PART;
        return copied;
      }
      encoder->copyOffset = 0;
      // Each header page goes out on a call of its own.
      if ((flags & FLUSH_MODE) && ogg_stream_flush(&encoder->stream, &encoder->page) != 0) {
        flags |= HEADER_PART | BODY_PART;
        return copied;
      }
      flags &= ~BODY_PART;
    }
    // This block's pages are out, so the next pass pulls a new block. Header flushing ends here
    // too.
    flags &= ~(PACKET_IN | FLUSH_MODE);
    // page still holds the last page handed out, so the end-of-stream page stops the output for
    // good.
    if (ogg_page_eos(&encoder->page)) {
      flags |= ENDED;
      break;
    }
  }
  // Draining is done, so writePcm may submit the next batch.
  flags &= ~(UNDRAINED | FLUSH_MODE);
  return copied;
}
