// Any bytes as the Ogg file cdxhost surveys before decoding: the survey reads what it can and
// gives links, problems and comments that hang together, never a crash or an endless loop.
#include <unistd.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <string>

#include "apps/cdxhost/printable_text.h"
#include "apps/cdxhost/stream_decode.h"
#include "apps/cdxhost/stream_survey.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const std::string path = "survey-input-" + std::to_string(getpid()) + ".ogg";
  FILE* f = std::fopen(path.c_str(), "wb");
  if (!f) return 0;
  std::fwrite(data, 1, size, f);
  std::fclose(f);
  StreamSurvey survey;
  if (!surveyStream(path, survey)) __builtin_trap();
  if (survey.trailingBytes > size) __builtin_trap();
  for (const StreamLink& link : survey.links) {
    if (link.end < 0 || link.leadIn < 0) __builtin_trap();
    // A link's format is its own or a neighbour's; only a file of no link with a format has none.
    if (link.formatKnown && (link.format.channels < 1 || link.format.rate < 1)) __builtin_trap();
    if (link.number < 1 || link.number > survey.linkCount()) __builtin_trap();
  }
  for (const StreamProblem& problem : survey.problems) {
    if (problem.link < 0 || problem.link >= static_cast<int>(survey.links.size())) __builtin_trap();
    if (problem.at < 0 || problem.spanEnd < problem.at || problem.repeatedPages < 0 || problem.pagesOutOfOrder < 0)
      __builtin_trap();
  }
  for (const StreamLink& link : survey.links)
    for (const std::string& comment : link.comments.comments)
      for (const char c : escapedForDisplay(comment))
        if (static_cast<unsigned char>(c) < 0x20) __builtin_trap();
  const StreamTimeline timeline(survey, size > 0 ? data[0] * 1000 : -1);
  if (!survey.links.empty() && !std::isfinite(timeline.seconds(timeline.linkEnd(static_cast<int>(survey.links.size()) - 1))))
    __builtin_trap();
  timeline.positionOfTime(1.5);
  return 0;
}
