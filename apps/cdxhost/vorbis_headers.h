// The two Vorbis header packets cdxhost reads itself, from the file's bytes: the identification
// (what the file says of its format) and the comments. Every length in them is checked.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

struct VorbisIdentification {
  int channels = 0;
  int rate = 0;
  int32_t nominalBitrate = 0;  // bits per second; 0 or less when the file does not give one
  int shortBlock = 0;          // the two block sizes, in samples
  int longBlock = 0;
};

struct VorbisComments {
  std::string vendor;
  std::vector<std::string> comments;  // FIELD=value texts (or bare texts), as stored
};

bool parseIdentification(const unsigned char* packet, size_t size, VorbisIdentification& out);
bool parseComments(const unsigned char* packet, size_t size, VorbisComments& out);
