// What cdxhost tells after decoding a stream whose pages were not all whole: each place where
// audio was lost, played twice or out of order, with its figures and where the good audio stops;
// an end that never came; links of a chained stream that the WAVE file cannot hold as they are.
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
  int64_t askedStart = 0;  // the decoder position decoding was asked to start from; 0 without a seek
  // Samples of the first link of a chain that the decoder left out: its end page claims no audio
  // (a damaged position), and only its pages decoded alone give them; -1 where they could not be
  // decoded alone.
  int64_t firstLinkLeftOut = 0;
};

// Prints the report on stderr; true when the WAVE file holds the stream's audio as it is.
bool reportDecode(const DecodeReportInput& in);
