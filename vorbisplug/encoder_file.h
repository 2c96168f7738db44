// The file encoder: a VorbisEncoder whose output goes straight into a file.
#pragma once

#include <cstdint>

#include "vorbisplug/codec_interface.h"

struct EncoderFile {
  VorbisEncoder* encoder;  // first, so the handle can stand for a pointer to the encoder pointer
  int fd;
  int chunkSize;
  int bufferSize;
  unsigned char* buffer;
  bool writeFailed;  // a write fell short at some point; the file is incomplete

  static EncoderFile* create(const char* path, const CodecFormat* format, int* err);
  static int close(EncoderFile* file);
  static int addComment(EncoderFile* file, int tag, const char* text);
  static int64_t tell(EncoderFile* file);
  static int write(EncoderFile* file, const void* samples, int bytes);

 private:
  static bool drain(EncoderFile* file);
};
