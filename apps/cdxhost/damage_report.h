// What cdxhost tells after decoding a stream whose pages were not all whole: each place where
// audio was lost, played twice or out of order, with its figures and where the good audio stops;
// links the decoder cannot decode, and why; links of other codecs; an end that never came; links
// of a chained stream that the WAVE file cannot hold as they are.
// Positions that jump while no audio is missing are told as such and are no failure.
#pragma once

#include <cstdint>
#include <string>

#include "apps/cdxhost/stream_decode.h"

struct DecodeReportInput {
  std::string input, output;
  const StreamTimeline* timeline = nullptr;
  const DecodeAccount* account = nullptr;
  int outputChannels = 0;
  int outputRate = 0;
  bool seeked = false;
  int64_t askedStart = 0;  // the position decoding was asked to start from; 0 without a seek
};

// Prints the report on stderr; true when the WAVE file holds the stream's audio as it is.
bool reportDecode(const DecodeReportInput& in);
