#include "apps/cdxhost/stream_survey.h"

#include <algorithm>
#include <climits>

#include "apps/cdxhost/ogg_page_reader.h"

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
  int64_t pagesInOrder = 0;
  uint64_t damagedBytes = 0;   // bytes that are no page since this link's previous page
  std::vector<Gap> gaps;
  // The comment packet, gathered from the link's first pages.
  bool gatheringComments = false;
  std::vector<unsigned char> commentPacket;
};

class Surveyor {
 public:
  Surveyor(StreamSurvey& survey, SurveyDepth depth) : survey_(survey), depth_(depth) {}

  // False once nothing more is wanted.
  bool take(OggPage page, uint64_t skippedBytes) {
    walk_.damagedBytes += skippedBytes;
    // A position out of all reason is no position: the page is taken as one that carries none.
    absurdPosition_ = page.granule < -1 || page.granule > kLargestPosition;
    if (absurdPosition_) page.granule = -1;
    if (page.beginsStream) {
      takeStartPage(page);
      return wantMore();
    }
    groupStarting_ = false;
    if (stray_.waiting && page.serial == stray_.serial) {
      // The stream of a start page inside a link goes on: it is the next link, and the link
      // before it lost its end.
      if (stray_.vorbis && page.sequence == stray_.page.page.sequence + 1) {
        stray_.waiting = false;
        startLink(stray_.page.page, stray_.format);
        takeLinkPage(page);
        walk_.damagedBytes = 0;
      }
      return wantMore();
    }
    if (walk_.link < 0 || page.serial != walk_.serial) return true;  // another stream's page
    if (stray_.waiting) {
      // The link goes on past another stream's start page: the page is a stray.
      stray_.waiting = false;
      ++survey_.problems[problemHere(StreamProblem::Kind::Pages)].strayStartPages;
    }
    takeLinkPage(page);
    walk_.damagedBytes = 0;
    return wantMore();
  }

 private:
  // A start page keeps its bytes while it waits to be told a stray or the start of a link.
  struct StoredPage {
    std::vector<unsigned char> lacing, body;
    OggPage page;
    void store(const OggPage& from) {
      lacing.assign(from.lacing, from.lacing + from.lacingCount);
      body.assign(from.body, from.body + from.bodySize);
      page = from;
      page.lacing = lacing.data();
      page.body = body.data();
    }
  };
  struct StrayStart {
    bool waiting = false;
    uint32_t serial = 0;
    bool vorbis = false;
    VorbisIdentification format;
    StoredPage page;
  };

  bool wantMore() const {
    return depth_ == SurveyDepth::WholeFile || walk_.link < 0 || (walk_.link == 0 && walk_.gatheringComments);
  }

  // Start pages open a group of streams that play side by side; the decoder takes the group's
  // first Vorbis stream. A group that begins after the link's end is the next link of a chain,
  // whatever its serial number.
  void takeStartPage(const OggPage& page) {
    VorbisIdentification format;
    const bool vorbis = identification(page, format);
    const bool linkOpen = walk_.link >= 0 && !survey_.links[walk_.link].ended;
    if (!groupStarting_ && !linkOpen) {
      groupStarting_ = true;
      groupHasLink_ = false;
      stray_.waiting = false;
    }
    if (groupStarting_) {
      if (!vorbis) return;
      if (!groupHasLink_) {
        startLink(page, format);
        groupHasLink_ = true;
      } else if (page.serial != walk_.serial) {
        survey_.links[walk_.link].otherTracks.push_back(format);
      }
      return;
    }
    if (page.serial == walk_.serial) {
      takeLinkPage(page);  // its own start page again
      walk_.damagedBytes = 0;
      return;
    }
    stray_.waiting = true;
    stray_.serial = page.serial;
    stray_.vorbis = vorbis;
    stray_.format = format;
    stray_.page.store(page);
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

  void startLink(const OggPage& page, const VorbisIdentification& format) {
    StreamLink link;
    link.format = format;
    link.serial = page.serial;
    link.firstByte = page.offset;
    survey_.links.push_back(link);
    walk_ = LinkWalk{};
    walk_.link = static_cast<int>(survey_.links.size()) - 1;
    walk_.serial = page.serial;
    walk_.highestSequence = page.sequence;
    walk_.gatheringComments = true;
    gatherComments(page);
    walk_.packetsEnded = page.packetsEnded();
    noteEnd(page);
  }

  void takeLinkPage(const OggPage& page) {
    const uint32_t sequence = page.sequence;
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
      if (kind == StreamProblem::Kind::Pages) open.kind = kind;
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
      link.endByte = page.offset + page.size();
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
  SurveyDepth depth_;
  LinkWalk walk_;
  bool groupStarting_ = false;  // only start pages since the group's first
  bool groupHasLink_ = false;
  StrayStart stray_;
  bool absurdPosition_ = false;  // the page being taken
};

}  // namespace

bool surveyStream(const std::string& path, SurveyDepth depth, StreamSurvey& survey, std::string& error) {
  survey = StreamSurvey{};
  OggPageReader reader;
  if (!reader.open(path, error)) return false;
  Surveyor surveyor(survey, depth);
  OggPage page;
  uint64_t skipped = 0;
  bool more = true;
  while (more && reader.next(page, skipped)) more = surveyor.take(page, skipped);
  if (reader.failed()) {
    error = path + ": cannot read the file";
    return false;
  }
  if (more) {
    survey.trailingBytes = reader.trailingBytes();
    survey.endsInsideAPage = reader.endsInsideAPage();
  }
  return true;
}
