// The in-memory encoder: interleaved 16-bit PCM in, Ogg Vorbis bytes out.
#pragma once

#include <ogg/ogg.h>
#include <vorbis/codec.h>

#include "vorbisplug/codec_interface.h"

struct VorbisEncoder {
  ogg_stream_state stream;
  ogg_page page;
  ogg_packet packet;
  vorbis_comment comments;
  vorbis_dsp_state dsp;
  vorbis_block block;
  CodecFormat* format;
  vorbis_info info;
  int flags;
  int copyOffset;

  enum Flag : int {
    UNDRAINED = 0x01,        // PCM submitted, its output not yet read out
    FLUSH_MODE = 0x02,       // header pages: flush after each page
    HEADERS_PENDING = 0x04,  // comments may still be added
    ENDED = 0x08,            // end-of-stream page handed out
    END_SUBMITTED = 0x10,    // the end of the input was given; no more PCM is taken
    HEADER_PART = 0x20,      // current page header not fully handed out
    BODY_PART = 0x40,        // current page body not fully handed out
    PACKET_IN = 0x80,        // current block's packet is in the stream
  };

  static VorbisEncoder* open(const CodecFormat* format, int* err);
  static int close(VorbisEncoder* encoder);
  static int addComment(VorbisEncoder* encoder, int tag, const char* text);
  static int getBufferSize(VorbisEncoder* encoder, int* size, int* out);
  static int writePcm(VorbisEncoder* encoder, const void* samples, int bytes);
  static int readOutput(VorbisEncoder* encoder, void* out, int capacity);

 private:
  static bool makeHeaders(VorbisEncoder* encoder);
};
