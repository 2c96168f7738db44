// What the page layer of an Ogg Vorbis file says about its audio, found apart from the decoder:
// the links of a chained file, each the first Vorbis stream of its group of streams as the decoder
// takes it, with the format and comments each declares, and every place
// where the pages are not as a whole stream has them: pages missing or damaged, repeated, out of
// order, positions that no audio can account for, an end that never came.
//
// Positions are granule positions within a link, which is where the decoder places its samples;
// the decoder's own figures (how much it really lost there) come from the decode itself.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "apps/cdxhost/vorbis_headers.h"

struct StreamLink {
  uint32_t serial = 0;
  VorbisIdentification format;
  // Granule position of the link's last page in the file that carries one: its length in
  // samples as the decoder counts it, for a link whose positions start at 0.
  int64_t end = 0;
  bool ended = false;  // its end-of-stream page was read
  // The position of its end-of-stream page, wherever that page stands (-1: none came with a usable
  // one): where its audio ends. Only pages out of order make it differ from end.
  int64_t endPageAt = -1;
  // Where its pages lie in the file: from its start page to the end of its end-of-stream page.
  uint64_t firstByte = 0, endByte = 0;
  VorbisComments comments;
  bool commentsRead = false;
  std::vector<VorbisIdentification> otherTracks;  // Vorbis streams beside it, which the decoder leaves out
};

struct StreamProblem {
  enum class Kind { Pages, Positions };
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
  std::vector<StreamLink> links;
  std::vector<StreamProblem> problems;  // in file order, which is the order of the audio
  uint64_t trailingBytes = 0;           // bytes after the last page that are no page
  bool endsInsideAPage = false;         // ... and they begin a page the file is too short to hold
};

enum class SurveyDepth { Headers, WholeFile };

// Reads the file's pages (only as far as the first link's comments with Headers; every link's
// with WholeFile). False with a message when the file cannot be read.
bool surveyStream(const std::string& path, SurveyDepth depth, StreamSurvey& survey, std::string& error);
