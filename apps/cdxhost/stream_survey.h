// What the page layer of an Ogg Vorbis file says about its audio, found apart from the decoder:
// the links of a chained file, each the first Vorbis stream of its group of streams as the decoder
// takes it (the plug-in's rules, decoded_links.h), with the format and comments each declares and
// whether the decoder can decode it; links of other codecs; and every place where the pages are not
// as a whole stream has them: pages missing or damaged, repeated, out of order, positions that no
// audio can account for, an end that never came.
//
// Positions are granule positions within a link, which is where the decoder places its samples;
// the decoder's own figures (how much it really lost there) come from the decode itself.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "apps/cdxhost/vorbis_headers.h"

struct StreamLink {
  // Whether the decoder can decode it, and what keeps it from that.
  enum class Decoding { Whole, StartMissing, IdentificationRefused, HeadersLost, CommentsRefused, SetUpRefused };

  uint32_t serial = 0;
  int number = 0;  // its place among the file's links, from 1; links of other codecs are counted
  Decoding decoding = Decoding::Whole;
  VorbisIdentification format;
  bool formatKnown = true;  // false: its identification was lost; the format is a neighbour's
  // Granule position of the link's last page in the file that carries one: its length in
  // samples as the decoder counts it, for a link whose positions start at 0.
  int64_t end = 0;
  // Samples its positions claim before its first sample (a capture of a live stream), counted as
  // the decoder counts them.
  int64_t leadIn = 0;
  bool ended = false;  // its end-of-stream page was read
  // The position of its end-of-stream page, wherever that page stands (-1: none came with a usable
  // one): where its audio ends. Only pages out of order make it differ from end.
  int64_t endPageAt = -1;
  bool holdsAudio = false;  // a page of audio came after its headers
  VorbisComments comments;
  bool commentsRead = false;
  std::vector<VorbisIdentification> otherTracks;  // Vorbis streams beside it, which the decoder leaves out

  bool decodable() const { return decoding == Decoding::Whole; }
};

// A link of another codec in a chain, which the decoder leaves out.
struct OtherCodecLink {
  int number = 0;
  std::string codec;      // its name, or empty when it is not known
  size_t before = 0;      // the Vorbis link it stands before (links.size() for none)
  double seconds = -1;    // its length where its positions tell it, or -1
};

struct StreamProblem {
  // Pages: pages missing, damaged, repeated or out of order; Positions: positions no audio can
  // account for; Undecodable: a whole link the decoder cannot decode (every problem of its pages
  // is part of it).
  enum class Kind { Pages, Positions, Undecodable };
  Kind kind = Kind::Pages;
  int link = 0;
  int64_t at = 0;         // the audio before this granule position is whole
  int64_t resumeAt = -1;  // the first page in order after it; -1 when none came before the link's end
  int64_t spanEnd = 0;    // the furthest position among the pages that came out of order
  int missingPages = 0;   // left out, with no bytes in their place
  int damagedPages = 0;   // their place holds bytes that are no page
  int repeatedPages = 0;
  int pagesOutOfOrder = 0;
  int strayStartPages = 0;  // start pages of another stream inside this one, where it had not ended
  int absurdPositions = 0;  // pages in order whose positions are out of all reason
};

struct StreamSurvey {
  std::vector<StreamLink> links;  // the Vorbis links
  std::vector<OtherCodecLink> otherCodecs;
  std::vector<StreamProblem> problems;  // in file order, which is the order of the audio
  uint64_t trailingBytes = 0;           // bytes after the last page that are no page
  bool endsInsideAPage = false;         // ... and they begin a page the file is too short to hold

  int linkCount() const { return static_cast<int>(links.size() + otherCodecs.size()); }
  // The first link the decoder decodes (its positions start there), or -1.
  int firstDecoded() const;
};

// What keeps the decoder from a link, in words.
const char* undecodableReason(StreamLink::Decoding decoding);

// Reads the file's pages. False when the file cannot be read.
bool surveyStream(const std::string& path, StreamSurvey& survey);
