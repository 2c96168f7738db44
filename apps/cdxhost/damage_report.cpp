#include "apps/cdxhost/damage_report.h"

#include <cstdio>
#include <vector>

#include "apps/cdxhost/number_text.h"
#include "apps/cdxhost/saturating_math.h"

namespace {

class Report {
 public:
  explicit Report(const DecodeReportInput& in)
      : in_(in), timeline_(*in.timeline), survey_(in.timeline->survey), account_(*in.account) {}

  bool print() {
    for (size_t p = 0; p < survey_.problems.size(); ++p) problem(p);
    unexplained();
    decoderFailure();
    links();
    streamEnd();
    if (whole_) return true;
    summary();
    return false;
  }

 private:
  void say(const std::string& text) { std::fprintf(stderr, "cdxhost: %s: %s\n", in_.input.c_str(), text.c_str()); }
  std::string at(int64_t position) const { return fixedText(timeline_.seconds(position), 3) + " s"; }
  std::string samples(int64_t count, int link) const {
    const double rate = link >= 0 ? survey_.links[static_cast<size_t>(link)].format.rate : in_.outputRate;
    return countText(count, "sample", "samples") + " (" + fixedText(static_cast<double>(count) / rate, 3) + " s)";
  }

  void problem(size_t index) {
    const StreamProblem& problem = survey_.problems[index];
    const PositionJumps& jumps = account_.problems[index];
    const int64_t start = timeline_.position(problem.link, problem.at);
    const bool startsInside = account_.startProblem == static_cast<int>(index);
    const bool jumped = jumps.largestAhead > 0 || jumps.largestBack > 0;
    if (start < account_.firstPosition && !startsInside && !jumped) return;  // before the part decoded
    if (problem.kind == StreamProblem::Kind::Positions) {
      std::string how = "the stream's positions ";
      if (jumps.largestAhead > 0 && jumps.largestBack > 0)
        how += "jump " + countText(jumps.largestAhead, "sample", "samples") + " ahead and back";
      else if (jumps.largestAhead > 0)
        how += "jump " + countText(jumps.largestAhead, "sample", "samples") + " ahead";
      else if (jumps.largestBack > 0)
        how += "go " + countText(jumps.largestBack, "sample", "samples") + " back";
      else
        how += "do not match the audio of the pages there";
      // Ahead, and never back before the end page: the decoder takes the end page's position as
      // the end and cuts off as many samples as the positions ran ahead.
      const StreamLink& link = survey_.links[static_cast<size_t>(problem.link)];
      const bool runsToTheEnd = link.ended && (problem.resumeAt < 0 || problem.resumeAt >= link.end);
      if (runsToTheEnd && jumps.net > 0 && account_.lastPosition >= timeline_.linkEnd(problem.link)) {
        say("at " + at(start) + ": " + how + ", and the end page's position then cuts " + samples(jumps.net, problem.link) +
            " off the end: lost");
        whole_ = false;
        lost_ = addSaturated(lost_, jumps.net);
        return;
      }
      say("at " + at(start) + ": " + how + "; no audio is missing there");
      return;
    }
    const bool fromAskedStart = startsInside && in_.seeked && in_.askedStart > start;
    const int64_t lost = addSaturated(jumps.net > 0 ? jumps.net : 0, startsInside ? account_.seekShortfall : 0);
    const int64_t repeated = jumps.net < 0 ? -jumps.net : 0;
    const int64_t outOfOrder = problem.pagesOutOfOrder > 0 ? problem.spanEnd - problem.at : 0;
    std::vector<std::string> causes;
    if (problem.missingPages > 0) causes.push_back(countText(problem.missingPages, "page", "pages") + " missing");
    if (problem.damagedPages > 0) causes.push_back(countText(problem.damagedPages, "page", "pages") + " damaged");
    if (problem.repeatedPages > 0)
      causes.push_back(problem.repeatedPages == 1 ? "1 page appears twice"
                                                   : std::to_string(problem.repeatedPages) + " pages appear twice");
    if (problem.pagesOutOfOrder > 0) causes.push_back(countText(problem.pagesOutOfOrder, "page", "pages") + " out of order");
    if (problem.strayStartPages > 0)
      causes.push_back(problem.strayStartPages == 1 ? "a start page of another stream stands inside it"
                                                     : std::to_string(problem.strayStartPages) +
                                                           " start pages of other streams stand inside it");
    std::vector<std::string> effects;
    if (outOfOrder > 0) effects.push_back(samples(outOfOrder, problem.link) + " out of order");
    if (repeated > 0) effects.push_back(samples(repeated, problem.link) + " played twice");
    if (lost > 0) effects.push_back(samples(lost, problem.link) + " lost");
    const std::string where = fromAskedStart ? at(in_.askedStart) + " (where decoding was asked to start)" : at(start);
    if (effects.empty()) {
      say("at " + where + ": " + joined(causes, ", ") + ", but no audio was lost there");
      return;
    }
    say("at " + where + ": " + joined(effects, " and ") + ": " + joined(causes, ", "));
    whole_ = false;
    lost_ = addSaturated(lost_, lost);
    repeated_ = addSaturated(repeated_, repeated);
    outOfOrder_ = addSaturated(outOfOrder_, outOfOrder);
  }

  void unexplained() {
    if (account_.seekShortfall > 0 && account_.startProblem < 0) {
      say("at " + at(in_.askedStart) + " (where decoding was asked to start): " +
          samples(account_.seekShortfall, timeline_.linkAt(in_.askedStart)) + " lost: the audio there could not be decoded");
      whole_ = false;
      lost_ = addSaturated(lost_, account_.seekShortfall);
    }
    if (account_.endClaimedBeyondAudio > 0)
      say("at " + at(account_.lastPosition) + ": the stream's last position claims " +
          countText(account_.endClaimedBeyondAudio, "sample", "samples") +
          " more than its pages hold; no audio is missing there");
    const PositionJumps& jumps = account_.unexplained;
    if (jumps.largestAhead == 0 && jumps.largestBack == 0) return;
    const std::string where = "between " + at(account_.unexplainedFrom) + " and " + at(account_.unexplainedTo);
    if (jumps.net > 0) {
      say(where + ": " + samples(jumps.net, timeline_.linkAt(account_.unexplainedFrom)) +
          " lost: audio data there could not be decoded");
      whole_ = false;
      lost_ = addSaturated(lost_, jumps.net);
    } else {
      say(where + ": the stream's positions jump, but no page is missing there; no audio is missing");
    }
  }

  void decoderFailure() {
    if (!account_.decoderFailed) return;
    const int links = static_cast<int>(survey_.links.size());
    const int link = timeline_.linkAt(account_.lastPosition);
    std::string what = "the decoder failed on the stream's data";
    if (link >= 0 && account_.lastPosition == timeline_.linkStart(link)) {
      const std::string part = links > 1 ? "link " + std::to_string(link + 1) + " of the chained stream" : "the stream";
      what = part + " cannot be decoded: " +
             (survey_.links[static_cast<size_t>(link)].commentsRead ? "the decoder rejects its set-up header"
                                                                     : "its comment header is damaged");
    }
    const int64_t lost = account_.lostAfterFailure;
    say("from " + at(account_.lastPosition) + ": " + what + "; " +
        (lost > 0 ? samples(lost, link) + " lost" : std::string("the audio after that is lost")));
    whole_ = false;
    lost_ = addSaturated(lost_, lost);
  }

  void links() {
    const int links = static_cast<int>(survey_.links.size());
    for (int link = 0; link < links; ++link) {
      const StreamLink& info = survey_.links[static_cast<size_t>(link)];
      const int64_t start = timeline_.linkStart(link), end = timeline_.linkEnd(link);
      const bool decoded = end > account_.firstPosition || (link == links - 1);
      if (!decoded) continue;
      const std::string part = links > 1 ? "link " + std::to_string(link + 1) + " of the chained stream" : "the stream";
      if (!info.otherTracks.empty() && (link == 0 || start >= account_.firstPosition))
        say((link == 0 ? std::string("it holds ") : "from " + at(start) + ": " + part + " holds ") +
            std::to_string(info.otherTracks.size() + 1) + " Vorbis tracks side by side; " + in_.output +
            " has the first, and the " + (info.otherTracks.size() == 1 ? "other was" : "others were") + " left out");
      if (link > 0 && start >= account_.firstPosition && account_.linkStartUnclear[static_cast<size_t>(link)]) {
        say("at " + at(start) + ": " + part + " begins inside damaged data; the samples written there may be garbled");
        whole_ = false;
      }
      if (info.format.channels != in_.outputChannels)
        say("from " + at(std::max(start, account_.firstPosition)) + ": " + part + " has " +
            countText(info.format.channels, "channel", "channels") + "; " + in_.output + " has it mixed to " +
            std::to_string(in_.outputChannels));
      if (info.format.rate != in_.outputRate) {
        say("from " + at(std::max(start, account_.firstPosition)) + ": " + part + " is " +
            std::to_string(info.format.rate) + " Hz, but " + in_.output + " is " + std::to_string(in_.outputRate) +
            " Hz: that part plays at the wrong speed");
        whole_ = false;
      }
      if (link < links - 1 && !info.ended) {
        say("at " + at(end) + ": " + part + " stops without its end; its audio after that is missing");
        whole_ = false;
        endMissing_ = true;
      }
    }
  }

  void streamEnd() {
    if (survey_.links.empty() || survey_.links.back().ended) return;
    const std::string stops = "the stream stops at " + at(timeline_.linkEnd(static_cast<int>(survey_.links.size()) - 1));
    if (survey_.trailingBytes > 0 && survey_.endsInsideAPage)
      say(stops + ", inside a page: the file is cut short; the audio after that is missing");
    else if (survey_.trailingBytes > 0)
      say(stops + ": the " + countText(static_cast<int64_t>(survey_.trailingBytes), "byte", "bytes") +
          " after its last whole page are damaged; the audio after that is missing");
    else
      say(stops + " without its end-of-stream page: the file is cut short; the audio after that is missing");
    whole_ = false;
    endMissing_ = true;
  }

  void summary() {
    const int64_t stream = addSaturated(addSaturated(account_.frames, lost_), -repeated_);
    std::vector<std::string> parts;
    if (lost_ > 0) parts.push_back(std::to_string(lost_) + " lost");
    if (repeated_ > 0) parts.push_back(std::to_string(repeated_) + " played twice");
    if (outOfOrder_ > 0) parts.push_back(std::to_string(outOfOrder_) + " out of order");
    std::string text = in_.output + " holds " + countText(account_.frames, "sample", "samples") + "; the stream has " +
                       std::to_string(stream) + (endMissing_ ? " and an unknown number more" : "");
    if (!parts.empty()) text += ": " + joined(parts, ", ");
    say(text);
  }

  static std::string joined(const std::vector<std::string>& parts, const char* separator) {
    std::string text;
    for (size_t i = 0; i < parts.size(); ++i) text += (i > 0 ? separator : "") + parts[i];
    return text;
  }

  const DecodeReportInput& in_;
  const StreamTimeline& timeline_;
  const StreamSurvey& survey_;
  const DecodeAccount& account_;
  bool whole_ = true;
  bool endMissing_ = false;
  int64_t lost_ = 0, repeated_ = 0, outOfOrder_ = 0;
};

}  // namespace

bool reportDecode(const DecodeReportInput& in) { return Report(in).print(); }
