#include "apps/cdxhost/stream_decode.h"

#include <algorithm>
#include <limits>

#include "apps/cdxhost/channel_mix.h"
#include "apps/cdxhost/channel_order.h"
#include "apps/cdxhost/saturating_math.h"
#include "apps/cdxhost/wav_file.h"

namespace {

// Bytes asked of the decoder per read: large, so that reading costs next to nothing beside
// decoding; reads are cut short only where the survey found something.
constexpr int kReadBytes = 256 * 1024;
constexpr int64_t kNoTarget = std::numeric_limits<int64_t>::max();
// Over pages whose positions are out of line, reads this small see a jump ahead apart from the
// jump back that may follow it a page later; they span a page or two at most.
constexpr int64_t kCloseReadFrames = 1024;
constexpr int64_t kLargestPosition = int64_t{1} << 62;

}  // namespace

void PositionJumps::add(int64_t jump) {
  net = addSaturated(net, jump);
  largestAhead = std::max(largestAhead, jump);
  largestBack = std::max(largestBack, -jump);
}

StreamTimeline::StreamTimeline(const StreamSurvey& stream, int64_t samples)
    : survey(stream), firstDecoded(stream.firstDecoded()) {
  // The decoder finds where the positions start from the first page of audio in the file: where
  // that page is not the first one of the stream (the first is missing, damaged or out of order),
  // or its position is out of all reason, its figure is no lead-in.
  // Nor is there one where the end page's position is damaged: the decoder's length rests on it.
  bool firstAudioInOrder = true;
  for (const StreamProblem& problem : survey.problems)
    if (problem.link == firstDecoded && problem.at == 0 &&
        (problem.kind == StreamProblem::Kind::Pages || problem.absurdPositions > 0))
      firstAudioInOrder = false;
  if (firstDecoded >= 0) {
    const StreamLink& first = survey.links[static_cast<size_t>(firstDecoded)];
    const bool endPlaced = !first.ended || first.endPageAt >= 0;
    if (firstAudioInOrder && endPlaced && samples >= 0 && samples <= first.end) firstLinkBegin = first.end - samples;
  }
  for (size_t link = 0; link < survey.links.size(); ++link)
    if (survey.links[link].decodable()) lastDecoded = static_cast<int>(link);
  linkStarts.push_back(0);
  for (size_t link = 0; link < survey.links.size(); ++link) {
    const StreamLink& info = survey.links[link];
    int64_t span = std::max<int64_t>(info.end, 0);
    if (static_cast<int>(link) > firstDecoded && info.decodable()) span = std::max<int64_t>(span - info.leadIn, 0);
    if (static_cast<int>(link) == firstDecoded) decoderStart = linkStarts.back();
    linkStarts.push_back(addSaturated(linkStarts.back(), span));
  }
  secondsBefore.push_back(0);
  for (size_t link = 0; link < survey.links.size(); ++link)
    secondsBefore.push_back(secondsBefore.back() + linkSeconds(static_cast<int>(link)));
}

double StreamTimeline::linkSeconds(int link) const {
  const int rate = survey.links[static_cast<size_t>(link)].format.rate;
  return rate > 0 ? static_cast<double>(linkLength(link)) / rate : 0;
}

int64_t StreamTimeline::streamLength() const {
  int64_t length = 0;
  for (size_t link = 0; link < survey.links.size(); ++link) length = addSaturated(length, linkLength(static_cast<int>(link)));
  return length;
}

int64_t StreamTimeline::linkAudioEnd(int link) const {
  const StreamLink& info = survey.links[static_cast<size_t>(link)];
  return info.endPageAt > info.end ? position(link, info.endPageAt) : linkEnd(link);
}

int64_t StreamTimeline::position(int link, int64_t granule) const {
  const StreamLink& info = survey.links[static_cast<size_t>(link)];
  if (link > firstDecoded && info.decodable()) granule = std::max<int64_t>(granule - info.leadIn, 0);
  return addSaturated(linkStart(link), granule);
}

int StreamTimeline::linkAt(int64_t position) const {
  const int links = static_cast<int>(survey.links.size());
  if (links == 0) return -1;
  // The first link that ends after the position; the last takes whatever lies beyond.
  const auto ends = linkStarts.begin() + 1;
  return static_cast<int>(std::upper_bound(ends, linkStarts.end() - 1, position) - ends);
}

double StreamTimeline::seconds(int64_t position) const {
  const int link = linkAt(position);
  if (link < 0) return 0;
  // What plays before: the earlier links' lengths, the first link's lead-in left out.
  const int64_t into = position - linkStart(link) - (link == firstDecoded ? firstLinkBegin : 0);
  const int rate = survey.links[static_cast<size_t>(link)].format.rate;
  return secondsBefore[static_cast<size_t>(link)] + (rate > 0 ? static_cast<double>(std::max<int64_t>(into, 0)) / rate : 0);
}

int64_t StreamTimeline::fromDecoder(int64_t decoderPosition) const {
  const bool laterLink = firstDecoded >= 0 && decoderPosition >= linkSpan(firstDecoded) &&
                         firstDecoded + 1 < static_cast<int>(survey.links.size());
  return addSaturated(addSaturated(decoderPosition, decoderStart), laterLink ? firstLinkBegin : 0);
}

int64_t StreamTimeline::positionOfTime(double seconds) const {
  // As the decoder turns a time into its position: link by link from the first it decodes, each
  // its length as played at its rate (the last rate it knows for a link it cannot decode).
  if (firstDecoded < 0) return -1;
  double time = 0;
  int64_t decoderPosition = 0;
  int rate = survey.links[static_cast<size_t>(firstDecoded)].format.rate;
  for (int link = firstDecoded; link < static_cast<int>(survey.links.size()); ++link) {
    const StreamLink& info = survey.links[static_cast<size_t>(link)];
    if (info.decodable() && info.format.rate > 0) rate = info.format.rate;
    const int64_t played = linkSpan(link);
    const double length = static_cast<double>(played) / rate;
    if (seconds < time + length) {
      const double position = static_cast<double>(decoderPosition) + (seconds - time) * rate;
      return position < 0x1p62 ? fromDecoder(static_cast<int64_t>(position)) : -1;
    }
    time += length;
    decoderPosition = addSaturated(decoderPosition, played);
  }
  return -1;
}

namespace {

class Decode {
 public:
  Decode(const CodecInterface& codec, VorbisDecoder* decoder, const StreamTimeline& timeline, int outputChannels,
         WavWriter& wav)
      : codec_(codec), decoder_(decoder), timeline_(timeline), survey_(timeline.survey),
        outputChannels_(outputChannels), wav_(wav) {
    account_.problems.resize(survey_.problems.size());
    account_.linkStartUnclear.resize(survey_.links.size());
    account_.unexplained.resize(std::max<size_t>(survey_.links.size(), 1));
    for (const StreamProblem& problem : survey_.problems) {
      starts_.push_back(timeline_.position(problem.link, problem.at));
      resumes_.push_back(problem.resumeAt >= 0 ? timeline_.position(problem.link, problem.resumeAt)
                                               : timeline_.linkAudioEnd(problem.link));
      if (problem.kind != StreamProblem::Kind::Positions || problem.absurdPositions == 0) continue;
      // From a position out of all reason on, the decoder's own count is no count until a page in
      // order sets it again; an end page does not, and past the last link nothing does.
      const StreamLink& link = survey_.links[static_cast<size_t>(problem.link)];
      const bool resumesAtTheEnd = problem.resumeAt < 0 || (link.ended && problem.resumeAt == link.endPageAt);
      const bool lastLink = problem.link + 1 == static_cast<int>(survey_.links.size());
      distrusted_.push_back({starts_.back(), !resumesAtTheEnd ? resumes_.back()
                                             : lastLink       ? kNoTarget
                                                              : timeline_.linkEnd(problem.link)});
    }
  }

  DecodeAccount run(int64_t askedStart) {
    const int64_t firstTell = codec_.decoderPcmTell(decoder_);
    // Before the first page of a captured first link the decoder counts from 0: on the timeline
    // that is where the link's audio starts, and so is the start asked of it.
    countingLeadIn_ = timeline_.firstLinkBegin > 0 && firstTell >= 0 && firstTell < timeline_.firstLinkBegin;
    if (countingLeadIn_) askedStart = addSaturated(askedStart, timeline_.firstLinkBegin);
    lastTell_ = firstTell;
    int link = std::max(timeline_.firstDecoded, 0);
    int64_t position = placedTell(timeline_.decoderStart, 0, link);
    account_.firstPosition = position;
    // Links before the first one the decoder decodes are lost whole, where decoding starts at the
    // stream's start.
    const int64_t startFrom = std::max(askedStart, timeline_.decoderStart);
    if (askedStart < timeline_.decoderStart) chargeUndecodable(askedStart, timeline_.decoderStart);
    account_.startProblem = problemAround(startFrom);
    if (position > startFrom) account_.seekShortfall = position - startFrom;
    // Problems before the start are past; the one the start lies in, if any, owns what follows.
    size_t next = 0;
    while (next < starts_.size() && starts_[next] <= position) ++next;
    int owner = problemAround(position);
    const int links = static_cast<int>(survey_.links.size());
    for (int i = 0; i < links; ++i) largestFrameBytes_ = std::max(largestFrameBytes_, channelsOf(i) * 2);
    buffer_.resize(kReadBytes);
    for (;;) {
      for (; next < starts_.size() && starts_[next] <= position; ++next) owner = static_cast<int>(next);
      while (link + 1 < links && position >= timeline_.linkEnd(link)) ++link;
      // The link whose audio a read gives from here: links the decoder cannot decode are passed over.
      const int reading = linkDecodedFrom(link);
      if (reading != link) {
        const int64_t start = timeline_.linkStart(reading);
        if (position < start) {
          chargeUndecodable(position, start);
          position = start;
          owner = problemAround(position);
          for (; next < starts_.size() && starts_[next] <= position; ++next) owner = static_cast<int>(next);
        }
        link = reading;
      }
      const bool linkFollows = link >= 0 && link + 1 < links;
      int64_t target = next < starts_.size() ? starts_[next] : kNoTarget;
      if (linkFollows) target = std::min(target, timeline_.linkEnd(link));
      const int frameBytes = channelsOf(link) * 2;
      int64_t want = std::min<int64_t>(kReadBytes / frameBytes, target - position);
      if (owner >= 0 && survey_.problems[static_cast<size_t>(owner)].kind == StreamProblem::Kind::Positions &&
          position < resumes_[static_cast<size_t>(owner)])
        want = std::min(want, kCloseReadFrames);
      // Never less than a frame of any link: the decoder gives nothing for less than one of its
      // own, which would look like the end; the position tells what the read really held.
      const int asked = std::max(static_cast<int>(want) * frameBytes, largestFrameBytes_);
      const int got = codec_.decoderRead(decoder_, buffer_.data(), asked);
      if (got <= 0) break;
      const int64_t after = placedTell(position, static_cast<int64_t>(got) / frameBytes, link);
      size_t ownBytes = static_cast<size_t>(got);
      size_t nextLinkBytes = 0;
      int nextLink = link;
      if (linkFollows && after > timeline_.linkEnd(link)) {
        // The read ran on into the next link the decoder decodes: the decoder's position tells how far.
        nextLink = linkDecodedFrom(link + 1);
        const int64_t nextFrameBytes = channelsOf(nextLink) * 2;
        const int64_t framesIntoNext = after - timeline_.linkStart(nextLink);
        if (nextLink > link && framesIntoNext >= 0 && framesIntoNext <= got / nextFrameBytes &&
            timeline_.linkAt(after - 1) == nextLink && (got - framesIntoNext * nextFrameBytes) % frameBytes == 0) {
          nextLinkBytes = static_cast<size_t>(framesIntoNext * nextFrameBytes);
          ownBytes -= nextLinkBytes;
        } else {
          account_.linkStartUnclear[static_cast<size_t>(link + 1)] = true;
          nextLink = link;
        }
      }
      if (ownBytes % static_cast<size_t>(frameBytes) != 0) {
        if (linkFollows) account_.linkStartUnclear[static_cast<size_t>(link + 1)] = true;
        ownBytes -= ownBytes % static_cast<size_t>(frameBytes);
      }
      const int64_t frames = static_cast<int64_t>(ownBytes) / frameBytes;
      if (nextLinkBytes > 0) {
        charge(owner, timeline_.linkEnd(link) - position - frames, position, after);
        chargeUndecodable(timeline_.linkEnd(link), timeline_.linkStart(nextLink));
        write(buffer_.data(), ownBytes, link);
        link = nextLink;
        write(buffer_.data() + ownBytes, nextLinkBytes, link);
      } else {
        charge(owner, after - position - frames, position, after);
        write(buffer_.data(), ownBytes, link);
      }
      position = after;
      if (account_.writeFailed) break;
    }
    account_.lastPosition = placedTell(position, 0, link);
    if (account_.writeFailed) return account_;
    // Links the decoder cannot decode at the end of the stream: it stops before them.
    const int lastDecoded = std::max(timeline_.lastDecoded, 0);
    if (lastDecoded + 1 < links) chargeUndecodable(timeline_.linkStart(lastDecoded + 1), timeline_.linkEnd(links - 1));
    const int64_t end = links > 0 ? timeline_.linkAudioEnd(lastDecoded) : account_.lastPosition;
    // A decoder that failed answers even an impossible seek with its failure; a working one
    // refuses that seek and is left as it was (or tells it ended at links it could not decode).
    const int probe = codec_.decoderSeekPcm(decoder_, -1);
    if (probe != DECODER_SEEK_INVALID && probe != DECODER_ENDED_AT_REFUSED_LINK) {
      account_.decoderFailed = true;
      account_.lostAfterFailure = std::max<int64_t>(end - account_.lastPosition, 0);
      return account_;
    }
    // The decoder does not place the samples of a last page by its position: audio lost after
    // the last position it took from a page shows only here. Where no problem is open there,
    // every page after the last one was whole and in order, and it is the last position that
    // claims too much.
    if (account_.lastPosition < end) {
      const int open = problemAround(account_.lastPosition);
      if (open >= 0)
        charge(open, end - account_.lastPosition, account_.lastPosition, end);
      else
        account_.endClaimedBeyondAudio = end - account_.lastPosition;
    }
    // Audio past the end page's position: the end padding, which the decoder cuts off by its own
    // count of the samples, and that count was out of line with the positions.
    if (account_.lastPosition > end) {
      // Or pages that came after the end page (an end page twice) hold it.
      int owner = problemAround(end - 1);
      for (size_t p = 0; p < starts_.size() && owner < 0; ++p)
        if (starts_[p] == end && survey_.problems[p].kind == StreamProblem::Kind::Pages) owner = static_cast<int>(p);
      charge(owner, end - account_.lastPosition, end, account_.lastPosition);
    }
    return account_;
  }

 private:
  // The decoder's position on the timeline after a read of `frames` from `position` in `link`,
  // unless a damaged page put it out of all reason (negative, or past thousands of years): then
  // where the audio it gave puts it. The decoder's positions start at the first link it decodes.
  // After a captured first link it counts the later links on from that link's played length, its
  // lead-in left out; within the link it counts from 0 until the first page's position, and from
  // there on gives the positions as they stand.
  int64_t placedTell(int64_t position, int64_t frames, int link) {
    const int64_t tell = codec_.decoderPcmTell(decoder_);
    const int64_t fallback = addSaturated(position, frames);
    const int64_t counted = addSaturated(lastTell_, frames);
    lastTell_ = tell;
    for (const Span& span : distrusted_)
      if (position >= span.from && position < span.to) return fallback;
    const bool sane = tell >= 0 && tell <= kLargestPosition;
    // A position that is no count from 0 came from a page.
    if (countingLeadIn_ && (!sane || tell != counted)) countingLeadIn_ = false;
    if (!sane) return fallback;
    const int64_t placed = addSaturated(tell, timeline_.decoderStart);
    const int64_t leadIn = timeline_.firstLinkBegin;
    if (leadIn == 0) return placed;
    const int64_t afterLeadIn = addSaturated(placed, leadIn);
    if (link > timeline_.firstDecoded || countingLeadIn_) return afterLeadIn;
    // A read that ran on into the second link: its count follows the first link's played length.
    const auto off = [fallback](int64_t at) {
      const auto a = static_cast<uint64_t>(at), b = static_cast<uint64_t>(fallback);
      return at > fallback ? a - b : b - a;
    };
    if (afterLeadIn > timeline_.linkEnd(timeline_.firstDecoded) && off(afterLeadIn) < off(placed)) return afterLeadIn;
    return placed;
  }

  // The problem whose damage a position lies in, or -1.
  int problemAround(int64_t position) const {
    int around = -1;
    for (size_t p = 0; p < starts_.size(); ++p)
      if (starts_[p] <= position && position < resumes_[p]) around = static_cast<int>(p);
    return around;
  }

  // The link whose audio the decoder gives from this one on: the first it can decode; the last it
  // decodes where none follows.
  int linkDecodedFrom(int link) const {
    const int links = static_cast<int>(survey_.links.size());
    for (int at = std::max(link, 0); at < links; ++at)
      if (survey_.links[static_cast<size_t>(at)].decodable()) return at;
    for (int at = std::min(link, links - 1); at >= 0; --at)
      if (survey_.links[static_cast<size_t>(at)].decodable()) return at;
    return link;
  }

  // The links the decoder cannot decode between two positions lose their audio there.
  void chargeUndecodable(int64_t from, int64_t to) {
    for (size_t p = 0; p < survey_.problems.size(); ++p) {
      if (survey_.problems[p].kind != StreamProblem::Kind::Undecodable) continue;
      const int link = survey_.problems[p].link;
      const int64_t start = std::max(timeline_.linkStart(link), from), end = std::min(timeline_.linkEnd(link), to);
      if (start < end) account_.problems[p].add(end - start);
    }
  }

  int channelsOf(int link) const {
    return link >= 0 ? survey_.links[static_cast<size_t>(link)].format.channels : outputChannels_;
  }

  void charge(int problem, int64_t jump, int64_t from, int64_t to) {
    if (jump == 0) return;
    if (problem >= 0) {
      account_.problems[static_cast<size_t>(problem)].add(jump);
      return;
    }
    UnexplainedJumps& unexplained = account_.unexplained[static_cast<size_t>(std::max(timeline_.linkAt(from), 0))];
    unexplained.jumps.add(jump);
    if (unexplained.from < 0) unexplained.from = from;
    unexplained.to = std::max(unexplained.to, to);
  }

  void write(unsigned char* pcm, size_t bytes, int link) {
    const int channels = channelsOf(link);
    const size_t frames = bytes / static_cast<size_t>(channels * 2);
    account_.frames += static_cast<int64_t>(frames);
    if (channels == outputChannels_) {
      vorbisToWaveOrder(pcm, channels, frames);
      account_.writeFailed = account_.writeFailed || !wav_.write(pcm, bytes);
      return;
    }
    mixed_.resize(frames * static_cast<size_t>(outputChannels_) * 2);
    mixChannels(pcm, channels, mixed_.data(), outputChannels_, frames);
    account_.writeFailed = account_.writeFailed || !wav_.write(mixed_.data(), mixed_.size());
  }

  const CodecInterface& codec_;
  VorbisDecoder* decoder_;
  const StreamTimeline& timeline_;
  const StreamSurvey& survey_;
  const int outputChannels_;
  WavWriter& wav_;
  DecodeAccount account_;
  std::vector<int64_t> starts_, resumes_;  // positions of each problem
  struct Span {
    int64_t from, to;
  };
  std::vector<Span> distrusted_;  // where the decoder's position is its count gone astray
  int largestFrameBytes_ = 0;
  int64_t lastTell_ = 0;          // the decoder's own position after the last read
  bool countingLeadIn_ = false;   // it counts a captured first link from 0 yet
  std::vector<unsigned char> buffer_, mixed_;
};

}  // namespace

DecodeAccount decodeStream(const CodecInterface& codec, VorbisDecoder* decoder, const StreamTimeline& timeline,
                           int outputChannels, int64_t askedStart, WavWriter& wav) {
  return Decode(codec, decoder, timeline, outputChannels, wav).run(askedStart);
}
