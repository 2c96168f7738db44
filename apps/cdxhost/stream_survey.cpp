#include "apps/cdxhost/stream_survey.h"

#include <algorithm>
#include <climits>
#include <memory>
#include <unordered_set>

#include "apps/cdxhost/ogg_page_reader.h"
#include "apps/cdxhost/other_codecs.h"
#include "vorbisplug/lead_in_count.h"
#include "vorbisplug/vorbis_set_up.h"

namespace {

// The header packets come first; the first audio packet only primes the decoder.
constexpr int64_t kHeaderPackets = 3;
constexpr int64_t kFirstSoundingPacket = kHeaderPackets + 1;
// Comments beyond this are not read (a picture can be stored in one); the audio still is.
constexpr size_t kLargestCommentPacket = 16u << 20;
// Positions beyond this (thousands of years of audio) are taken for damage, as are negative ones.
constexpr int64_t kLargestPosition = int64_t{1} << 62;
// Gaps still waiting for late pages; an older one is forgotten beyond this.
constexpr size_t kGapsKept = 4096;

// Sequence numbers missing so far, and the problem that counts them.
struct Gap {
  uint32_t first, last;
  int problem;
  bool damaged;
  int64_t openedAfter;  // pages in order before it opened
  bool overtakersCounted;
};

// The walk through the pages of the current link.
struct LinkWalk {
  int link = -1;
  uint32_t serial = 0;
  uint32_t highestSequence = 0;
  int64_t lastGranule = 0;      // of the last page in order that carries one
  int64_t soundingPackets = 0;  // packets that give samples, ended since that page
  int64_t packetsEnded = 0;     // all packets of the link so far
  bool positionsCheckable = false;
  int openProblem = -1;        // no page in order has followed it yet
  bool undecodable = false;    // openProblem is the link's own, for good
  int64_t pagesInOrder = 0;
  uint64_t damagedBytes = 0;   // bytes that are no page since this link's previous page
  std::vector<Gap> gaps;
  // The comment packet, gathered from the link's first pages.
  bool gatheringComments = false;
  std::vector<unsigned char> commentPacket;
  // Its start as the decoder takes it: the header packets, then the packets up to the first
  // position, while every page comes in order.
  std::unique_ptr<StreamStart> start;
  std::unique_ptr<LeadInCount> leadIn;
  bool headersTaken = false;
  bool startInOrder = true;
};

// The page as libogg takes it: the reader's bytes, header and all.
ogg_page asOggPage(const OggPage& page) {
  ogg_page ogg;
  ogg.header = const_cast<unsigned char*>(page.lacing) - 27;
  ogg.header_len = 27 + page.lacingCount;
  ogg.body = const_cast<unsigned char*>(page.body);
  ogg.body_len = static_cast<long>(page.bodySize);
  return ogg;
}

class Surveyor {
 public:
  explicit Surveyor(StreamSurvey& survey) : survey_(survey) {}

  void take(OggPage page, uint64_t skippedBytes) {
    walk_.damagedBytes += skippedBytes;
    // A position out of all reason is no position: the page is taken as one that carries none.
    absurdPosition_ = page.granule < -1 || page.granule > kLargestPosition;
    if (absurdPosition_) page.granule = -1;
    if (page.beginsStream) {
      takeStartPage(page);
      return;
    }
    endGroup();
    if (stray_.waiting && page.serial == stray_.serial) {
      // The stream of a start page inside a link goes on: it is the next link, and the link
      // before it lost its end.
      if (stray_.vorbis && page.sequence == stray_.page.page.sequence + 1) {
        stray_.waiting = false;
        startLink(stray_.page.page, stray_.format, StreamLink::Decoding::Whole);
        takeLinkPage(page);
        walk_.damagedBytes = 0;
      }
      noteStream(page);
      return;
    }
    ogg_page ogg = asOggPage(page);
    const bool startLost = linkEnded() && running_.count(page.serial) == 0 &&
                           (begun_.count(page.serial) == 0 ||
                            (walk_.link >= 0 && page.serial == walk_.serial && beginsCommentHeader(ogg)));
    if (startLost) {
      stray_.waiting = false;
      begun_.insert(page.serial);
      if (!page.endsStream) running_.insert(page.serial);
      startLink(page, neighbourFormat(), StreamLink::Decoding::StartMissing);
      walk_.damagedBytes = 0;
      return;
    }
    noteStream(page);
    if (other_.tracking && page.serial == other_.serial && page.granule >= 0) other_.lastGranule = page.granule;
    if (walk_.link < 0 || page.serial != walk_.serial) return;  // another stream's page
    if (stray_.waiting) {
      // The link goes on past another stream's start page: the page is a stray.
      stray_.waiting = false;
      ++survey_.problems[problemHere(StreamProblem::Kind::Pages)].strayStartPages;
    }
    takeLinkPage(page);
    walk_.damagedBytes = 0;
  }

  void finish() {
    endGroup();
    finishLink();
    finishOther();
    // A link whose identification was lost takes the format of the link after it where none came before.
    for (size_t link = survey_.links.size(); link-- > 0;)
      if (!survey_.links[link].formatKnown && survey_.links[link].format.rate == 0 && link + 1 < survey_.links.size())
        survey_.links[link].format = survey_.links[link + 1].format;
  }

 private:
  // A start page keeps its bytes while it waits to be told a stray or the start of a link.
  struct StoredPage {
    std::vector<unsigned char> bytes;
    OggPage page;
    void store(const OggPage& from) {
      const unsigned char* header = from.lacing - 27;
      bytes.assign(header, from.body + from.bodySize);
      page = from;
      page.lacing = bytes.data() + 27;
      page.body = page.lacing + page.lacingCount;
    }
  };
  struct StrayStart {
    bool waiting = false;
    uint32_t serial = 0;
    bool vorbis = false;
    VorbisIdentification format;
    StoredPage page;
  };
  // The start pages of a group that holds no Vorbis stream the decoder takes (so far).
  struct GroupStart {
    bool damaged = false;  // a stream that says it is Vorbis but is refused
    StoredPage damagedPage;
    VorbisIdentification damagedFormat;
    bool other = false;    // the group's first start page
    StoredPage otherPage;
  };
  // The link of another codec being read, for its length.
  struct OtherWalk {
    bool tracking = false;
    uint32_t serial = 0;
    OtherCodecStart start;
    int64_t lastGranule = -1;
  };

  bool linkEnded() const { return walk_.link < 0 || survey_.links[static_cast<size_t>(walk_.link)].ended; }

  void noteStream(const OggPage& page) {
    if (page.beginsStream) begun_.insert(page.serial);
    if (page.endsStream)
      running_.erase(page.serial);
    else if (page.beginsStream)
      running_.insert(page.serial);
  }

  VorbisIdentification neighbourFormat() const {
    return survey_.links.empty() ? VorbisIdentification{} : survey_.links.back().format;
  }

  // Start pages open a group of streams that play side by side; the decoder takes the group's
  // first Vorbis stream. A group that begins after the link's end is the next link of a chain,
  // whatever its serial number.
  void takeStartPage(const OggPage& page) {
    ogg_page ogg = asOggPage(page);
    const StartPage start = startPageOf(ogg);
    VorbisIdentification format;
    const bool vorbis = start == StartPage::Vorbis && identification(page, format);
    if (!groupStarting_ && linkEnded()) {
      groupStarting_ = true;
      groupHasLink_ = false;
      group_ = GroupStart{};
      stray_.waiting = false;
    }
    if (groupStarting_) {
      if (!groupHasLink_ && vorbis) {
        startLink(page, format, StreamLink::Decoding::Whole);
        groupHasLink_ = true;
      } else if (!groupHasLink_ && start == StartPage::DamagedVorbis && !group_.damaged) {
        group_.damaged = true;
        group_.damagedPage.store(page);
        identification(page, group_.damagedFormat);
      } else if (!groupHasLink_ && !group_.other) {
        group_.other = true;
        group_.otherPage.store(page);
      } else if (groupHasLink_ && vorbis && page.serial != walk_.serial) {
        survey_.links[static_cast<size_t>(walk_.link)].otherTracks.push_back(format);
      }
      noteStream(page);
      return;
    }
    if (page.serial == walk_.serial) {
      takeLinkPage(page);  // its own start page again
      walk_.damagedBytes = 0;
      noteStream(page);
      return;
    }
    stray_.waiting = true;
    stray_.serial = page.serial;
    stray_.vorbis = vorbis;
    stray_.format = format;
    stray_.page.store(page);
    noteStream(page);
  }

  // A group that ended without a Vorbis stream the decoder takes: a link the decoder cannot
  // decode, or a link of another codec.
  void endGroup() {
    if (!groupStarting_) return;
    groupStarting_ = false;
    if (groupHasLink_) return;
    if (group_.damaged) {
      const bool known = group_.damagedFormat.rate > 0;
      startLink(group_.damagedPage.page, known ? group_.damagedFormat : neighbourFormat(),
                StreamLink::Decoding::IdentificationRefused);
      survey_.links.back().formatKnown = known;
      return;
    }
    if (!group_.other) return;
    finishOther();
    OtherCodecLink link;
    link.number = ++linkCount_;
    link.before = survey_.links.size();
    survey_.otherCodecs.push_back(link);
    const OggPage& page = group_.otherPage.page;
    other_ = OtherWalk{true, page.serial, otherCodecStart(page.body, page.bodySize), -1};
    survey_.otherCodecs.back().codec = other_.start.name;
  }

  void finishOther() {
    if (!other_.tracking) return;
    if (other_.lastGranule >= 0) survey_.otherCodecs.back().seconds = other_.start.seconds(other_.lastGranule);
    other_.tracking = false;
  }

  static bool identification(const OggPage& page, VorbisIdentification& format) {
    size_t firstPacket = 0;
    int i = 0;
    for (; i < page.lacingCount; ++i) {
      firstPacket += page.lacing[i];
      if (page.lacing[i] < 255) break;
    }
    return i < page.lacingCount && parseIdentification(page.body, firstPacket, format);
  }

  void startLink(const OggPage& page, const VorbisIdentification& format, StreamLink::Decoding decoding) {
    finishLink();
    StreamLink link;
    link.format = format;
    link.formatKnown = decoding != StreamLink::Decoding::StartMissing;
    link.serial = page.serial;
    link.number = ++linkCount_;
    link.decoding = decoding;
    survey_.links.push_back(link);
    walk_ = LinkWalk{};
    walk_.link = static_cast<int>(survey_.links.size()) - 1;
    walk_.serial = page.serial;
    walk_.highestSequence = page.sequence;
    if (decoding == StreamLink::Decoding::Whole) {
      walk_.gatheringComments = true;
      walk_.start = std::make_unique<StreamStart>(page.serial);
      takeStart(page);
      gatherComments(page);
    } else {
      makeUndecodable(decoding);
    }
    walk_.packetsEnded = page.packetsEnded();
    noteEnd(page);
  }

  // A link that cannot be decoded stands as one problem: what its pages lack is part of it.
  void makeUndecodable(StreamLink::Decoding decoding) {
    survey_.links[static_cast<size_t>(walk_.link)].decoding = decoding;
    while (!survey_.problems.empty() && survey_.problems.back().link == walk_.link) survey_.problems.pop_back();
    StreamProblem problem;
    problem.kind = StreamProblem::Kind::Undecodable;
    problem.link = walk_.link;
    survey_.problems.push_back(problem);
    walk_.openProblem = static_cast<int>(survey_.problems.size()) - 1;
    walk_.undecodable = true;
    walk_.gaps.clear();
    walk_.start.reset();
    walk_.leadIn.reset();
  }

  void finishLink() {
    if (walk_.link >= 0 && walk_.start && !walk_.headersTaken) makeUndecodable(StreamLink::Decoding::HeadersLost);
  }

  // The link's headers as the decoder takes them, then its packets up to its first position.
  void takeStart(const OggPage& page) {
    if (!walk_.start) return;
    StreamLink& link = survey_.links[static_cast<size_t>(walk_.link)];
    ogg_page ogg = asOggPage(page);
    const bool afterHeaders = walk_.headersTaken;
    walk_.start->take(ogg);
    if (walk_.start->lost()) {
      makeUndecodable(StreamLink::Decoding::HeadersLost);
      return;
    }
    if (!walk_.start->complete()) return;
    if (!walk_.headersTaken) {
      walk_.headersTaken = true;
      if (!setUp_.take(*walk_.start)) {
        makeUndecodable(setUp_.refusal() == VorbisSetUp::Refusal::Comments ? StreamLink::Decoding::CommentsRefused
                        : setUp_.refusal() == VorbisSetUp::Refusal::SetUp ? StreamLink::Decoding::SetUpRefused
                                                                            : StreamLink::Decoding::IdentificationRefused);
        return;
      }
      if (walk_.startInOrder) walk_.leadIn = std::make_unique<LeadInCount>(setUp_.info());
    }
    link.holdsAudio = link.holdsAudio || afterHeaders;
    if (!walk_.leadIn) return;
    for (ogg_packet packet; walk_.start->nextAudioPacket(packet);) walk_.leadIn->packet(packet);
    if (afterHeaders && page.granule != -1) {
      link.leadIn = walk_.startInOrder ? walk_.leadIn->leadIn(page.granule) : 0;
      walk_.leadIn.reset();
      walk_.start.reset();
    }
  }

  void takeLinkPage(const OggPage& page) {
    const uint32_t sequence = page.sequence;
    walk_.startInOrder = walk_.startInOrder && sequence == walk_.highestSequence + 1 && !absurdPosition_;
    takeStart(page);
    if (sequence <= walk_.highestSequence) {
      takeLatePage(page);
      return;
    }
    if (sequence > walk_.highestSequence + 1) {
      const int problem = problemHere(StreamProblem::Kind::Pages);
      const bool damaged = walk_.damagedBytes > 0;
      int& pages = damaged ? survey_.problems[problem].damagedPages : survey_.problems[problem].missingPages;
      pages += static_cast<int>(std::min<uint32_t>(sequence - walk_.highestSequence - 1, INT_MAX - pages));
      if (walk_.gaps.size() == kGapsKept) walk_.gaps.erase(walk_.gaps.begin());
      walk_.gaps.push_back({walk_.highestSequence + 1, sequence - 1, problem, damaged, walk_.pagesInOrder, false});
      walk_.gatheringComments = false;
      stretch(problem, page.granule);
    }
    if (absurdPosition_) ++survey_.problems[problemHere(StreamProblem::Kind::Positions)].absurdPositions;
    walk_.highestSequence = sequence;
    ++walk_.pagesInOrder;
    gatherComments(page);
    const int64_t before = walk_.packetsEnded;
    walk_.packetsEnded += page.packetsEnded();
    walk_.soundingPackets += std::max<int64_t>(0, walk_.packetsEnded - std::max(before, kFirstSoundingPacket));
    if (page.granule != -1) {
      checkPositions(page);
      walk_.lastGranule = page.granule;
      walk_.soundingPackets = 0;
    }
    noteEnd(page);
  }

  // A page whose sequence number came before: one that a gap was waiting for, or a repeat.
  void takeLatePage(const OggPage& page) {
    for (size_t i = walk_.gaps.size(); i-- > 0;) {
      Gap& gap = walk_.gaps[i];
      if (page.sequence < gap.first || page.sequence > gap.last) continue;
      StreamProblem& problem = survey_.problems[gap.problem];
      --(gap.damaged ? problem.damagedPages : problem.missingPages);
      // Out of order: the late page and, once per gap, the pages that overtook it.
      problem.pagesOutOfOrder += 1 + (gap.overtakersCounted ? 0 : static_cast<int>(walk_.pagesInOrder - gap.openedAfter));
      gap.overtakersCounted = true;
      if (gap.problem == static_cast<int>(survey_.problems.size()) - 1) {
        walk_.openProblem = gap.problem;
        problem.resumeAt = -1;
      }
      stretch(gap.problem, page.granule);
      if (gap.first == gap.last) {
        walk_.gaps.erase(walk_.gaps.begin() + static_cast<long>(i));
      } else if (page.sequence == gap.first) {
        ++gap.first;
      } else if (page.sequence == gap.last) {
        --gap.last;
      } else {
        const Gap after{page.sequence + 1, gap.last, gap.problem, gap.damaged, gap.openedAfter, true};
        gap.last = page.sequence - 1;
        walk_.gaps.insert(walk_.gaps.begin() + static_cast<long>(i) + 1, after);
      }
      noteEnd(page);
      return;
    }
    ++survey_.problems[problemHere(StreamProblem::Kind::Pages)].repeatedPages;
    noteEnd(page);
  }

  // The problem at the current place: the open one, or a new one from the last whole page.
  int problemHere(StreamProblem::Kind kind) {
    if (walk_.openProblem >= 0) {
      StreamProblem& open = survey_.problems[walk_.openProblem];
      if (kind == StreamProblem::Kind::Pages && !walk_.undecodable) open.kind = kind;
      return walk_.openProblem;
    }
    StreamProblem problem;
    problem.kind = kind;
    problem.link = walk_.link;
    problem.at = walk_.lastGranule;
    problem.spanEnd = walk_.lastGranule;
    survey_.problems.push_back(problem);
    walk_.openProblem = static_cast<int>(survey_.problems.size()) - 1;
    // The page after a gap or a repeat starts from a position that its own packets do not reach.
    walk_.positionsCheckable = false;
    return walk_.openProblem;
  }

  void stretch(int problem, int64_t granule) {
    if (granule != -1) survey_.problems[problem].spanEnd = std::max(survey_.problems[problem].spanEnd, granule);
  }

  // A page in order with a position: it ends an open problem about pages, and its position must
  // be one its packets can reach from the last. Each packet gives between half a short and half a
  // long block of samples; the last page of a stream may give fewer, the first may start late.
  void checkPositions(const OggPage& page) {
    if (walk_.undecodable) return;
    bool plausible = true;
    if (walk_.positionsCheckable) {
      const StreamLink& link = survey_.links[walk_.link];
      const int64_t advance = page.granule - walk_.lastGranule;
      const bool firstSounding = walk_.lastGranule == 0;
      plausible = advance <= walk_.soundingPackets * (link.format.longBlock / 2) &&
                  (firstSounding || page.endsStream || advance >= walk_.soundingPackets * (link.format.shortBlock / 2));
    }
    if (walk_.openProblem >= 0) {
      StreamProblem& open = survey_.problems[walk_.openProblem];
      if (open.kind == StreamProblem::Kind::Pages || plausible) {
        open.resumeAt = page.granule;
        walk_.openProblem = -1;
      }
    } else if (!plausible) {
      problemHere(StreamProblem::Kind::Positions);
    }
    walk_.positionsCheckable = walk_.packetsEnded > kHeaderPackets;  // a first position may start anywhere
  }

  void noteEnd(const OggPage& page) {
    StreamLink& link = survey_.links[walk_.link];
    if (page.granule != -1) link.end = page.granule;
    if (page.endsStream) {
      link.ended = true;
      link.endPageAt = page.granule;
    }
  }

  // Collects the link's second packet, as far as its pages come in order.
  void gatherComments(const OggPage& page) {
    if (!walk_.gatheringComments) return;
    int64_t packet = walk_.packetsEnded;
    size_t offset = 0;
    for (int i = 0; i < page.lacingCount && walk_.gatheringComments; ++i) {
      const unsigned size = page.lacing[i];
      if (packet == 1) {
        if (walk_.commentPacket.size() + size > kLargestCommentPacket) {
          walk_.gatheringComments = false;
          break;
        }
        walk_.commentPacket.insert(walk_.commentPacket.end(), page.body + offset, page.body + offset + size);
      }
      offset += size;
      if (size < 255) {
        if (packet == 1) {
          StreamLink& link = survey_.links[walk_.link];
          link.commentsRead = parseComments(walk_.commentPacket.data(), walk_.commentPacket.size(), link.comments);
          walk_.gatheringComments = false;
          walk_.commentPacket = {};
        }
        ++packet;
      }
    }
  }

  StreamSurvey& survey_;
  LinkWalk walk_;
  bool groupStarting_ = false;  // only start pages since the group's first
  bool groupHasLink_ = false;
  GroupStart group_;
  StrayStart stray_;
  OtherWalk other_;
  std::unordered_set<uint32_t> begun_;    // streams whose start page came
  std::unordered_set<uint32_t> running_;  // ... and whose end page has not
  VorbisSetUp setUp_;  // the last link's, kept for links with the same headers
  int linkCount_ = 0;
  bool absurdPosition_ = false;  // the page being taken
};

}  // namespace

int StreamSurvey::firstDecoded() const {
  for (size_t link = 0; link < links.size(); ++link)
    if (links[link].decodable()) return static_cast<int>(link);
  return -1;
}

const char* undecodableReason(StreamLink::Decoding decoding) {
  switch (decoding) {
    case StreamLink::Decoding::StartMissing: return "its start page is missing or damaged";
    case StreamLink::Decoding::IdentificationRefused: return "its identification header is damaged";
    case StreamLink::Decoding::HeadersLost: return "a page of its headers is missing or damaged";
    case StreamLink::Decoding::CommentsRefused: return "its comment header is damaged";
    case StreamLink::Decoding::SetUpRefused: return "the decoder rejects its set-up header";
    case StreamLink::Decoding::Whole: break;
  }
  return "";
}

bool surveyStream(const std::string& path, StreamSurvey& survey) {
  survey = StreamSurvey{};
  OggPageReader reader;
  std::string error;
  if (!reader.open(path, error)) return false;
  Surveyor surveyor(survey);
  OggPage page;
  uint64_t skipped = 0;
  while (reader.next(page, skipped)) surveyor.take(page, skipped);
  if (reader.failed()) return false;
  surveyor.finish();
  survey.trailingBytes = reader.trailingBytes();
  survey.endsInsideAPage = reader.endsInsideAPage();
  return true;
}
