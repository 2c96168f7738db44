// A whole decode through the plug-in into a WAVE file, in large reads, keeping account of the
// decoder's position. The decoder places its samples by the pages' positions, so past a hole its
// position jumps by what was lost, and back over audio it repeats. Reads end where the page
// survey found a problem, so every jump is charged to the problem it comes from; links of a
// chained file with another channel count are mixed to the WAVE file's.
#pragma once

#include <algorithm>
#include <cstdint>
#include <vector>

#include "apps/cdxhost/stream_survey.h"
#include "vorbisplug/codec_interface.h"

struct WavWriter;

// How far the decoder's position moved beyond (or back behind) the audio it gave.
struct PositionJumps {
  int64_t net = 0;
  int64_t largestAhead = 0;
  int64_t largestBack = 0;

  void add(int64_t jump);
};

struct UnexplainedJumps {
  PositionJumps jumps;
  int64_t from = -1, to = -1;  // decoder positions of the reads they came in
};

struct DecodeAccount {
  int64_t frames = 0;          // written to the WAVE file
  int64_t firstPosition = 0;   // the decoder's position where decoding began
  int64_t lastPosition = 0;    // ... and where it ended
  std::vector<PositionJumps> problems;  // by survey problem
  // Jumps where the pages show no problem, by link: audio data that could not be decoded, or
  // positions out of line with the audio.
  std::vector<UnexplainedJumps> unexplained;
  // Samples the stream's last position claims beyond what its whole pages hold.
  int64_t endClaimedBeyondAudio = 0;
  // A seek that landed past where it was asked; the problem whose damage the asked start lies in.
  int64_t seekShortfall = 0;
  int startProblem = -1;
  std::vector<bool> linkStartUnclear;  // a link boundary inside damage: the split is a guess
  // The decoder failed on the stream at lastPosition and decoded nothing after it.
  bool decoderFailed = false;
  int64_t lostAfterFailure = 0;
  bool writeFailed = false;
};

// Positions of the survey's links and problems on one line: links follow one another, each from
// its first sample, and links of other codecs take no place. The decoder's positions start at the
// first link it decodes (links before it cannot be decoded and come first here). That link's
// positions may start anywhere (a capture of a live stream): they stand as they are, and the part
// before its first sample (its length is the decoder's) is a lead-in that holds no audio. The
// decoder counts such a link from 0 up to its first page's position and the later links on from
// its played length; the decode places its count here. A later link counts from its first sample,
// its own lead-in left out; a link that cannot be decoded takes the place its positions give it.
struct StreamTimeline {
  // firstLinkSamples: the decoder's length of the first link it decodes, or -1 for none.
  StreamTimeline(const StreamSurvey& survey, int64_t firstLinkSamples);
  int64_t linkStart(int link) const { return linkStarts[static_cast<size_t>(link)]; }
  int64_t linkEnd(int link) const { return linkStarts[static_cast<size_t>(link) + 1]; }
  // Where the link's audio ends, as its end-of-stream page gives it. The decoder counts a link to
  // its last page in the file; pages out of order can put another one after the end page.
  int64_t linkAudioEnd(int link) const;
  // The link's span of the decoder's positions, lead-in left out.
  int64_t linkSpan(int link) const { return linkEnd(link) - linkStart(link) - (link == firstDecoded ? firstLinkBegin : 0); }
  // Its audio. The decoder's count of a link runs on into the next link from its last position in
  // the file; only at the end of the last link it decodes does the end page put the end, out of
  // order or not.
  int64_t linkLength(int link) const {
    return linkSpan(link) + (link == lastDecoded ? std::max<int64_t>(linkAudioEnd(link) - linkEnd(link), 0) : 0);
  }
  double linkSeconds(int link) const;
  int64_t streamLength() const;  // of every link, lead-ins left out
  // The position of a granule position in a link.
  int64_t position(int link, int64_t granule) const;
  int linkAt(int64_t position) const;  // the link a position lies in
  double seconds(int64_t position) const;
  // The decoder's position on the line: in the first link it decodes, or past it.
  int64_t fromDecoder(int64_t decoderPosition) const;
  // Where a seek to this time lands, as the decoder computes it; -1 past the end.
  int64_t positionOfTime(double seconds) const;

  const StreamSurvey& survey;
  std::vector<int64_t> linkStarts;  // one more than there are links: the end
  std::vector<double> secondsBefore;  // what plays before each link
  int firstDecoded = -1;            // the first link the decoder decodes
  int lastDecoded = -1;             // ... and the last
  int64_t decoderStart = 0;         // where its positions start
  int64_t firstLinkBegin = 0;       // granule position of that link's first sample
};

// Decodes from the decoder's current position to the end. askedStart is where a seek asked to
// start (the current position when there was none).
DecodeAccount decodeStream(const CodecInterface& codec, VorbisDecoder* decoder, const StreamTimeline& timeline,
                           int outputChannels, int64_t askedStart, WavWriter& wav);
