#include "apps/cdxhost/damage_report.h"

#include <algorithm>
#include <cstdio>
#include <vector>

#include "apps/cdxhost/number_text.h"
#include "apps/cdxhost/saturating_math.h"

namespace {

// Who tells what the end page's cut of a link did: a problem (its index), or these.
constexpr int kUnexplainedOwns = -1, kNoneOwns = -2;

struct LinkEnd {
  int64_t net = 0;  // how far the end page's cut was off: audio cut off when above 0, padding left on below
  int owner = kNoneOwns;
  bool unexplainedInIt = false;  // the link's jumps where the pages show no problem are part of it
};

class Report {
 public:
  explicit Report(const DecodeReportInput& in)
      : in_(in), timeline_(*in.timeline), survey_(in.timeline->survey), account_(*in.account) {
    judgeLinkEnds();
  }

  bool print() {
    startShortfall();
    for (size_t p = 0; p < survey_.problems.size(); ++p) problem(p);
    for (size_t link = 0; link < account_.unexplained.size(); ++link) unexplained(static_cast<int>(link));
    for (size_t link = 0; link < linkEnds_.size(); ++link) endOfLink(static_cast<int>(link));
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
    const LinkEnd& end = linkEnds_[static_cast<size_t>(problem.link)];
    const bool tellsTheEnd = end.owner == static_cast<int>(index) && end.net != 0;
    if (problem.kind == StreamProblem::Kind::Undecodable) {
      undecodable(problem.link, jumps.net);
      return;
    }
    if (start < account_.firstPosition && !startsInside && !jumped && !tellsTheEnd) return;  // before the part decoded
    const StreamLink& link = survey_.links[static_cast<size_t>(problem.link)];
    // Every page from the problem on came after the end page's predecessor, so the decoder's own
    // count of the samples, by which it cuts the end padding off the end page's audio, was out of
    // line with the positions when the end page came.
    const bool holdsTheEnd = link.ended && (problem.resumeAt < 0 || problem.resumeAt >= link.end);
    if (problem.kind == StreamProblem::Kind::Positions) {
      std::string how = "the stream's positions ";
      if (problem.absurdPositions > 0)
        how += "are out of all reason";
      else if (jumps.largestAhead > 0 && jumps.largestBack > 0)
        how += "jump " + countText(jumps.largestAhead, "sample", "samples") + " ahead and back";
      else if (jumps.largestAhead > 0)
        how += "jump " + countText(jumps.largestAhead, "sample", "samples") + " ahead";
      else if (jumps.largestBack > 0)
        how += "go " + countText(jumps.largestBack, "sample", "samples") + " back";
      else
        how += "do not match the audio of the pages there";
      if (tellsTheEnd) {
        say("at " + at(start) + ": " + how + ", and the end page's position then " + endCut(end.net, problem.link));
        return;
      }
      // A stream whose end page never came: the decoder cannot cut the padding off its last audio.
      if (!link.ended && problem.resumeAt < 0 && jumps.net < 0) {
        say("at " + at(start) + ": " + how + ", and with no end page the " + samples(-jumps.net, problem.link) +
            " past its last position are kept");
        whole_ = false;
        padding_ = addSaturated(padding_, -jumps.net);
        return;
      }
      say("at " + at(start) + ": " + how + "; no audio is missing there");
      return;
    }
    const bool fromAskedStart = startsInside && in_.seeked && in_.askedStart > start;
    const int64_t lost = addSaturated(jumps.net > 0 ? jumps.net : 0, startsInside ? account_.seekShortfall : 0);
    // Audio beyond the positions where no page appears twice: the end padding left on the end
    // page's audio, which came right after a gap or out of order.
    const bool paddingLeft = jumps.net < 0 && problem.repeatedPages == 0 && holdsTheEnd;
    const int64_t repeated = jumps.net < 0 && !paddingLeft ? -jumps.net : 0;
    const int64_t padding = paddingLeft ? -jumps.net : 0;
    // Decoding the end page right after a gap, the decoder cannot tell its padding from its audio:
    // it writes both, and the count of what was lost is short by that padding.
    const bool endPageAfterGap = link.ended && problem.resumeAt >= link.end && problem.missingPages + problem.damagedPages > 0;
    const bool lostAtLeast = lost > 0 && endPageAfterGap && account_.lastPosition > std::max(start, account_.firstPosition);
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
    if (padding > 0) effects.push_back(samples(padding, problem.link) + " of end padding kept");
    if (lost > 0) effects.push_back((lostAtLeast ? "at least " : "") + samples(lost, problem.link) + " lost");
    const std::string where = fromAskedStart ? at(in_.askedStart) + " (where decoding was asked to start)" : at(start);
    if (effects.empty()) {
      say("at " + where + ": " + joined(causes, ", ") + ", but no audio was lost there");
      return;
    }
    say("at " + where + ": " + joined(effects, " and ") + ": " + joined(causes, ", "));
    whole_ = false;
    lost_ = addSaturated(lost_, lost);
    lostAtLeast_ = lostAtLeast_ || lostAtLeast;
    repeated_ = addSaturated(repeated_, repeated);
    padding_ = addSaturated(padding_, padding);
    outOfOrder_ = addSaturated(outOfOrder_, outOfOrder);
  }

  // The name a link goes by in what is said.
  std::string linkName(int number) const {
    return survey_.linkCount() > 1 ? "link " + std::to_string(number) + " of the chained stream" : "the stream";
  }

  // A whole link the decoder passed over, and what its pages show of why.
  void undecodable(int index, int64_t lost) {
    const StreamLink& link = survey_.links[static_cast<size_t>(index)];
    const std::string why = undecodableReason(link.decoding);
    // Without its identification the link's rate is not known, nor its length in seconds.
    const std::string count = link.formatKnown ? samples(lost, index) : countText(lost, "sample", "samples");
    say("from " + at(timeline_.linkStart(index)) + ": " + linkName(link.number) + " cannot be decoded: " + why + "; " +
        (lost > 0 ? count + " lost" : std::string("it holds no audio")));
    whole_ = false;
    lost_ = addSaturated(lost_, lost);
  }

  // What the end page's position did to the end of the link's audio, off by `net` samples: it cut
  // audio off, or left padding on.
  std::string endCut(int64_t net, int link) {
    whole_ = false;
    if (net > 0) {
      lost_ = addSaturated(lost_, net);
      return "cuts " + samples(net, link) + " off the end: lost";
    }
    padding_ = addSaturated(padding_, -net);
    return "leaves " + samples(-net, link) + " of end padding on: kept";
  }

  void startShortfall() {
    if (account_.seekShortfall > 0 && account_.startProblem < 0) {
      const std::string lost = samples(account_.seekShortfall, timeline_.linkAt(in_.askedStart)) + " lost: ";
      if (in_.seeked)
        say("at " + at(in_.askedStart) + " (where decoding was asked to start): " + lost + "the audio there could not be decoded");
      else
        say("at " + at(in_.askedStart) + ": " + lost + "the decoder began past the stream's start");
      whole_ = false;
      lost_ = addSaturated(lost_, account_.seekShortfall);
    }
    if (account_.endClaimedBeyondAudio > 0)
      say("at " + at(account_.lastPosition) + ": the stream's last position claims " +
          countText(account_.endClaimedBeyondAudio, "sample", "samples") +
          " more than its pages hold; no audio is missing there");
  }

  void unexplained(int link) {
    const UnexplainedJumps& unexplained = account_.unexplained[static_cast<size_t>(link)];
    const PositionJumps& jumps = unexplained.jumps;
    if (jumps.largestAhead == 0 && jumps.largestBack == 0) return;
    const std::string where = "between " + at(unexplained.from) + " and " + at(unexplained.to);
    const int linkOrNone = link < static_cast<int>(survey_.links.size()) ? link : -1;
    const LinkEnd* end = linkOrNone >= 0 ? &linkEnds_[static_cast<size_t>(link)] : nullptr;
    // Jumps that are part of an end cut a problem tells are told with it.
    if (end != nullptr && end->owner >= 0 && end->unexplainedInIt && end->net != 0) return;
    if (end != nullptr && end->owner == kUnexplainedOwns && end->net != 0) {
      say(where + ": the stream's positions " +
          (jumps.largestBack > 0 && jumps.largestAhead == 0 ? "go " + countText(jumps.largestBack, "sample", "samples") + " back"
                                                            : std::string("jump")) +
          ", but no page is missing there, and the end page's position then " + endCut(end->net, link));
    } else if (jumps.net > 0 && !(end != nullptr && end->unexplainedInIt)) {
      say(where + ": " + samples(jumps.net, linkOrNone) + " lost: audio data there could not be decoded");
      whole_ = false;
      lost_ = addSaturated(lost_, jumps.net);
    } else if (jumps.net < 0 && linkOrNone >= 0 && !survey_.links[static_cast<size_t>(link)].ended) {
      // A link whose end page never came: the decoder cannot cut the padding off its last audio.
      say(where + ": the stream's positions go " + countText(-jumps.net, "sample", "samples") +
          " back, and with no end page the " + samples(-jumps.net, link) + " past its last position are kept");
      whole_ = false;
      padding_ = addSaturated(padding_, -jumps.net);
    } else {
      say(where + ": the stream's positions jump, but no page is missing there; no audio is missing");
    }
  }

  // A cut no problem and no jump of the link's tells.
  void endOfLink(int link) {
    const LinkEnd& end = linkEnds_[static_cast<size_t>(link)];
    if (end.owner == kNoneOwns && end.net != 0)
      say("at " + at(timeline_.linkAudioEnd(link)) + ": the end page's position " + endCut(end.net, link));
  }

  // How far the end page's cut of each link decoded to its end was off, and who tells it. The
  // decoder cuts the end padding off the end page's audio by its own count of the samples, which
  // each page's position sets again; a jump of the positions that stays up to the end page shifts
  // that cut. In a link whose pages all came whole, once and in order, every jump the decoder
  // made that the next page did not put right is that shift. Where a problem with the pages holds
  // the end, that problem tells it.
  void judgeLinkEnds() {
    linkEnds_.resize(survey_.links.size());
    for (size_t link = 0; link < survey_.links.size(); ++link) {
      LinkEnd& end = linkEnds_[link];
      const StreamLink& info = survey_.links[link];
      const int index = static_cast<int>(link);
      bool lastLink = true;  // no link the decoder decodes follows
      for (size_t after = link + 1; after < survey_.links.size() && lastLink; ++after) lastLink = !survey_.links[after].decodable();
      if (!info.ended || !info.decodable() || account_.decoderFailed || account_.writeFailed ||
          account_.firstPosition >= timeline_.linkEnd(index) || (!lastLink && account_.lastPosition < timeline_.linkEnd(index)))
        continue;
      bool pagesWhole = true, pagesAtTheEnd = false;
      int64_t positionsNet = 0;
      int positionsAtTheEnd = -1;
      for (size_t p = 0; p < survey_.problems.size(); ++p) {
        const StreamProblem& problem = survey_.problems[p];
        if (problem.link != index) continue;
        const bool holdsTheEnd = problem.resumeAt < 0 || problem.resumeAt >= info.end;
        if (problem.kind == StreamProblem::Kind::Pages) {
          pagesWhole = false;
          pagesAtTheEnd = pagesAtTheEnd || holdsTheEnd;
          continue;
        }
        positionsNet = addSaturated(positionsNet, account_.problems[p].net);
        if (holdsTheEnd) positionsAtTheEnd = static_cast<int>(p);
      }
      if (pagesAtTheEnd) continue;
      if (!pagesWhole) {
        // Jumps elsewhere may be lost audio: only the problem at the end tells its own.
        if (positionsAtTheEnd >= 0) {
          end.owner = positionsAtTheEnd;
          end.net = account_.problems[static_cast<size_t>(positionsAtTheEnd)].net;
        }
        continue;
      }
      end.net = positionsNet;
      // Audio that could not be decoded loses samples before the end page: the decoder's count is
      // right again at the next page, and those jumps are told as a loss of their own.
      const UnexplainedJumps& unexplained = account_.unexplained[link];
      end.unexplainedInIt = unexplained.jumps.net <= 0 || unexplained.to >= timeline_.linkEnd(index);
      if (end.unexplainedInIt) end.net = addSaturated(end.net, unexplained.jumps.net);
      const bool unexplainedJumps = unexplained.jumps.largestAhead > 0 || unexplained.jumps.largestBack > 0;
      end.owner = positionsAtTheEnd >= 0                        ? positionsAtTheEnd
                  : unexplainedJumps && end.unexplainedInIt ? kUnexplainedOwns
                                                                : kNoneOwns;
    }
  }

  void decoderFailure() {
    if (!account_.decoderFailed) return;
    const int link = timeline_.linkAt(account_.lastPosition);
    std::string what = "the decoder failed on the stream's data";
    if (link >= 0 && account_.lastPosition == timeline_.linkStart(link)) {
      const StreamLink& info = survey_.links[static_cast<size_t>(link)];
      what = linkName(info.number) + " cannot be decoded: " +
             (info.commentsRead ? "the decoder rejects its set-up header" : "its comment header is damaged");
    }
    const int64_t lost = account_.lostAfterFailure;
    say("from " + at(account_.lastPosition) + ": " + what + "; " +
        (lost > 0 ? samples(lost, link) + " lost" : std::string("the audio after that is lost")));
    whole_ = false;
    lost_ = addSaturated(lost_, lost);
  }

  void links() {
    const int links = static_cast<int>(survey_.links.size());
    size_t other = 0;
    for (int link = 0; link < links; ++link) {
      for (; other < survey_.otherCodecs.size() && survey_.otherCodecs[other].before == static_cast<size_t>(link); ++other)
        otherCodecLink(survey_.otherCodecs[other]);
      const StreamLink& info = survey_.links[static_cast<size_t>(link)];
      const int64_t start = timeline_.linkStart(link), end = timeline_.linkEnd(link);
      const bool decoded = end > account_.firstPosition || (link == links - 1);
      if (!decoded || !info.decodable()) continue;
      const std::string part = linkName(info.number);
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
    for (; other < survey_.otherCodecs.size(); ++other) otherCodecLink(survey_.otherCodecs[other]);
  }

  void otherCodecLink(const OtherCodecLink& other) {
    const int links = static_cast<int>(survey_.links.size());
    const int64_t where = other.before < survey_.links.size() ? timeline_.linkStart(static_cast<int>(other.before))
                                                              : timeline_.linkEnd(links - 1);
    const std::string what = other.codec.empty() ? "of another codec" : other.codec + ", another codec";
    const std::string length = other.seconds >= 0 ? "its " + fixedText(other.seconds, 3) + " s are" : "its audio is";
    say("at " + at(where) + ": " + linkName(other.number) + " is " + what + ", which the decoder does not decode; " +
        length + " not in " + in_.output);
    whole_ = false;
    otherCodecLinks_ += 1;
    if (other.seconds >= 0) otherCodecSeconds_ += other.seconds;
  }

  void streamEnd() {
    if (survey_.links.empty() || survey_.links.back().ended) return;
    const StreamLink& last = survey_.links.back();
    // A stream that ends after its headers held no audio to lose (an encoder's file of no audio).
    if (last.decodable() && !last.holdsAudio && survey_.trailingBytes == 0) {
      say(linkName(last.number) + " holds no audio: it ends after its headers, without an end-of-stream page");
      return;
    }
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
    const int64_t stream = addSaturated(addSaturated(addSaturated(account_.frames, lost_), -repeated_), -padding_);
    std::vector<std::string> parts;
    if (lost_ > 0) parts.push_back((lostAtLeast_ ? "at least " : "") + std::to_string(lost_) + " lost");
    if (repeated_ > 0) parts.push_back(std::to_string(repeated_) + " played twice");
    if (padding_ > 0) parts.push_back(std::to_string(padding_) + " of end padding kept");
    if (outOfOrder_ > 0) parts.push_back(std::to_string(outOfOrder_) + " out of order");
    std::string text = in_.output + " holds " + countText(account_.frames, "sample", "samples") + "; the stream has " +
                       std::to_string(stream) + (endMissing_ ? " and an unknown number more" : "");
    if (otherCodecLinks_ > 0)
      text += std::string(" and ") + (otherCodecLinks_ == 1 ? "a link" : std::to_string(otherCodecLinks_) + " links") +
              " of another codec" + (otherCodecSeconds_ > 0 ? " (" + fixedText(otherCodecSeconds_, 3) + " s)" : "");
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
  int otherCodecLinks_ = 0;  // left out
  double otherCodecSeconds_ = 0;
  int64_t lost_ = 0, repeated_ = 0, padding_ = 0, outOfOrder_ = 0;
  std::vector<LinkEnd> linkEnds_;  // by link
  bool lostAtLeast_ = false;  // some count of lost audio is short by end padding that was kept
};

}  // namespace

bool reportDecode(const DecodeReportInput& in) { return Report(in).print(); }
