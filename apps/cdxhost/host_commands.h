// What a user of the codec host can do: list formats, encode, decode and inspect files.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "apps/cdxhost/codec_plugin.h"

struct EncodeOptions {
  std::string input;
  std::string output;
  int preset = -1;          // a preset row, or -1 to choose by quality
  float quality = 0.4f;
  std::vector<std::string> comments;  // FIELD=value texts (or bare texts)
};

struct DecodeOptions {
  std::string input;
  std::string output;
  int64_t startSample = -1;  // -1: no seek by sample
  double startTime = -1;     // < 0: no seek by time
};

// Each returns the process exit status and reports problems on stderr.
int listFormats(const CodecInterface& codec);
int encodeWav(const CodecInterface& codec, const EncodeOptions& options);
int decodeOgg(const CodecInterface& codec, const DecodeOptions& options);
int showInfo(const CodecInterface& codec, const std::string& input);
