// The decoder: an Ogg Vorbis file read back as 16-bit PCM, with seeking, lengths and comments.
#pragma once

#include <cstdint>
#include <cstdio>

#define OV_EXCLUDE_STATIC_CALLBACKS
#include <vorbis/vorbisfile.h>

#include "vorbisplug/codec_interface.h"
#include "vorbisplug/decoder_chain.h"

struct VorbisDecoder {
  OggVorbis_File file;  // the first link's library, which the queries use
  int sampleFormat;
  FILE* stream;
  int link;  // every query reads the first logical bitstream
  // The library's error that ended the stream, 0 while it decodes. After an error other than a
  // hole its state is half built: one more read or seek into it can divide by zero.
  int failure;
  // The file's links as they are read (decoder_chain.h). Where the stream ends with links that
  // cannot be decoded, reading to that end sets linkRefused.
  DecoderChain chain;
  bool linkRefused;

  static VorbisDecoder* openFile(const char* path, int sampleFormat, int* err);
  static CodecFormat* getFormat(VorbisDecoder* decoder);
  static int getComment(VorbisDecoder* decoder, int tag, char* out, int capacity);
  static int close(VorbisDecoder* decoder);
  static int seekPcm(VorbisDecoder* decoder, int64_t sample);
  static int seekTime(VorbisDecoder* decoder, double seconds);
  static int64_t pcmTotal(VorbisDecoder* decoder);
  static double timeTotal(VorbisDecoder* decoder);
  static int64_t pcmTell(VorbisDecoder* decoder);
  static int read(VorbisDecoder* decoder, void* buffer, int capacity);
};
