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

StreamTimeline::StreamTimeline(const StreamSurvey& stream, int64_t firstLinkSamples) : survey(stream) {
  // The decoder finds where the positions start from the first page of audio in the file: where
  // that page is not the first one of the stream (the first is missing, damaged or out of order),
  // its figure is no lead-in.
  bool firstAudioInOrder = true;
  for (const StreamProblem& problem : survey.problems)
    if (problem.link == 0 && problem.at == 0 && problem.kind == StreamProblem::Kind::Pages) firstAudioInOrder = false;
  if (!survey.links.empty() && firstAudioInOrder && firstLinkSamples >= 0 && firstLinkSamples <= survey.links[0].end)
    firstLinkBegin = survey.links[0].end - firstLinkSamples;
  linkStarts.push_back(0);
  for (const StreamLink& link : survey.links) linkStarts.push_back(addSaturated(linkStarts.back(), std::max<int64_t>(link.end, 0)));
}

double StreamTimeline::linkSeconds(int link) const {
  return static_cast<double>(linkLength(link)) / survey.links[static_cast<size_t>(link)].format.rate;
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

int64_t StreamTimeline::position(int link, int64_t granule) const { return addSaturated(linkStart(link), granule); }

int StreamTimeline::linkAt(int64_t position) const {
  const int links = static_cast<int>(survey.links.size());
  if (links == 0) return -1;
  for (int link = 0; link < links - 1; ++link)
    if (position < linkEnd(link)) return link;
  return links - 1;
}

double StreamTimeline::seconds(int64_t position) const {
  double seconds = 0;
  const int link = linkAt(position);
  if (link < 0) return 0;
  // What plays before: the earlier links' lengths, the first link's lead-in left out.
  for (int i = 0; i < link; ++i) seconds += linkSeconds(i);
  const int64_t into = position - linkStart(link) - (link == 0 ? firstLinkBegin : 0);
  return seconds + static_cast<double>(std::max<int64_t>(into, 0)) / survey.links[static_cast<size_t>(link)].format.rate;
}

int64_t StreamTimeline::positionOfTime(double seconds) const {
  double linkTime = 0;
  for (size_t link = 0; link < survey.links.size(); ++link) {
    const double rate = survey.links[link].format.rate;
    const double length = static_cast<double>(linkEnd(static_cast<int>(link)) - linkStart(static_cast<int>(link))) / rate;
    if (seconds < linkTime + length) {
      const double position = static_cast<double>(linkStarts[link]) + (seconds - linkTime) * rate;
      return position < 0x1p62 ? static_cast<int64_t>(position) : -1;
    }
    linkTime += length;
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
    }
  }

  DecodeAccount run(int64_t askedStart) {
    const int64_t firstTell = codec_.decoderPcmTell(decoder_);
    // Before the first page of a captured first link the decoder counts from 0: on the timeline
    // that is where the link's audio starts, and so is the start asked of it.
    countingLeadIn_ = timeline_.firstLinkBegin > 0 && firstTell >= 0 && firstTell < timeline_.firstLinkBegin;
    if (countingLeadIn_) askedStart = addSaturated(askedStart, timeline_.firstLinkBegin);
    lastTell_ = firstTell;
    int64_t position = countingLeadIn_ ? addSaturated(firstTell, timeline_.firstLinkBegin) : firstTell;
    account_.firstPosition = position;
    account_.startProblem = problemAround(askedStart);
    if (position > askedStart) account_.seekShortfall = position - askedStart;
    // Problems before the start are past; the one the start lies in, if any, owns what follows.
    size_t next = 0;
    while (next < starts_.size() && starts_[next] <= position) ++next;
    int owner = problemAround(position);
    int link = timeline_.linkAt(position);
    const int links = static_cast<int>(survey_.links.size());
    for (int i = 0; i < links; ++i) largestFrameBytes_ = std::max(largestFrameBytes_, channelsOf(i) * 2);
    buffer_.resize(kReadBytes);
    for (;;) {
      for (; next < starts_.size() && starts_[next] <= position; ++next) owner = static_cast<int>(next);
      const bool linkFollows = link >= 0 && link + 1 < links;
      if (linkFollows && position >= timeline_.linkEnd(link)) {
        ++link;
        continue;
      }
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
      if (linkFollows && after > timeline_.linkEnd(link)) {
        // The read ran on into the next link: the decoder's position tells how far.
        const int64_t nextFrameBytes = channelsOf(link + 1) * 2;
        const int64_t framesIntoNext = after - timeline_.linkEnd(link);
        if (framesIntoNext <= got / nextFrameBytes && (got - framesIntoNext * nextFrameBytes) % frameBytes == 0) {
          nextLinkBytes = static_cast<size_t>(framesIntoNext * nextFrameBytes);
          ownBytes -= nextLinkBytes;
        } else {
          account_.linkStartUnclear[static_cast<size_t>(link + 1)] = true;
        }
      }
      if (ownBytes % static_cast<size_t>(frameBytes) != 0) {
        if (linkFollows) account_.linkStartUnclear[static_cast<size_t>(link + 1)] = true;
        ownBytes -= ownBytes % static_cast<size_t>(frameBytes);
      }
      const int64_t frames = static_cast<int64_t>(ownBytes) / frameBytes;
      if (nextLinkBytes > 0) {
        charge(owner, timeline_.linkEnd(link) - position - frames, position, after);
        write(buffer_.data(), ownBytes, link);
        ++link;
        write(buffer_.data() + ownBytes, nextLinkBytes, link);
      } else {
        charge(owner, after - position - frames, position, after);
        write(buffer_.data(), ownBytes, link);
      }
      position = after;
      if (account_.writeFailed) break;
    }
    account_.lastPosition = placedTell(position, 0, link);
    const int64_t end = links > 0 ? timeline_.linkAudioEnd(links - 1) : account_.lastPosition;
    // A decoder that failed answers even an impossible seek with its failure; a working one
    // refuses that seek and is left as it was.
    if (!account_.writeFailed && codec_.decoderSeekPcm(decoder_, -1) != DECODER_SEEK_INVALID) {
      account_.decoderFailed = true;
      account_.lostAfterFailure = std::max<int64_t>(end - account_.lastPosition, 0);
      return account_;
    }
    if (account_.writeFailed) return account_;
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
    if (account_.lastPosition > end) charge(problemAround(end - 1), end - account_.lastPosition, end, account_.lastPosition);
    return account_;
  }

 private:
  // The decoder's position on the timeline after a read of `frames` from `position` in `link`,
  // unless a damaged page put it out of all reason (negative, or past thousands of years): then
  // where the audio it gave puts it. After a captured first link the decoder counts the later
  // links on from that link's played length, its lead-in left out; within the link it counts
  // from 0 until the first page's position, and from there on gives the positions as they stand.
  int64_t placedTell(int64_t position, int64_t frames, int link) {
    const int64_t tell = codec_.decoderPcmTell(decoder_);
    const int64_t fallback = addSaturated(position, frames);
    const int64_t counted = addSaturated(lastTell_, frames);
    lastTell_ = tell;
    const bool sane = tell >= 0 && tell <= kLargestPosition;
    // A position that is no count from 0 came from a page.
    if (countingLeadIn_ && (!sane || tell != counted)) countingLeadIn_ = false;
    if (!sane) return fallback;
    const int64_t leadIn = timeline_.firstLinkBegin;
    if (leadIn == 0) return tell;
    const int64_t afterLeadIn = addSaturated(tell, leadIn);
    if (link > 0 || countingLeadIn_) return afterLeadIn;
    // A read that ran on into the second link: its count follows the first link's played length.
    const auto off = [fallback](int64_t placed) {
      const auto a = static_cast<uint64_t>(placed), b = static_cast<uint64_t>(fallback);
      return placed > fallback ? a - b : b - a;
    };
    if (afterLeadIn > timeline_.linkEnd(0) && off(afterLeadIn) < off(tell)) return afterLeadIn;
    return tell;
  }

  // The problem whose damage a position lies in, or -1.
  int problemAround(int64_t position) const {
    int around = -1;
    for (size_t p = 0; p < starts_.size(); ++p)
      if (starts_[p] <= position && position < resumes_[p]) around = static_cast<int>(p);
    return around;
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
  std::vector<int64_t> starts_, resumes_;  // decoder positions of each problem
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
