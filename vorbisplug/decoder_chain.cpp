/*
 * Plays a chained Ogg Vorbis file link by link through libvorbisfile, keeping one sample count
 * across all links. prepare indexes the pages and finds the links, and openFirst opens the first
 * link the library takes. read, info and tell go to whichever source is active: the first link's
 * handle, a later link's handle over a LinkView, or the plain reader. next moves on to the
 * following decodable link, and seek and seekTime find the link a position lies in. Links after
 * the first are examined lazily by look, and each link's base is the sum of the played lengths
 * before it; prepare must run before openFirst, and openFirst before the rest.
 */
#include "vorbisplug/decoder_chain.h"

#include <algorithm>
#include <climits>
#include <new>
#include <optional>

#include "vorbisplug/decoded_links.h"
#include "vorbisplug/lead_in_count.h"

namespace {

// Positions beyond this (thousands of years of audio) are taken for damage, as are negative ones.
constexpr int64_t kLargestPosition = int64_t{1} << 62;

// Pages with no position (granule -1) fail, as do negative or implausibly large positions; callers
// use this to skip such pages.
bool positioned(const IndexedPage& page) { return page.granule >= 0 && page.granule <= kLargestPosition; }

// Adapters from the library's callback signatures to a LinkView; the close slot stays null.
size_t readView(void* into, size_t size, size_t count, void* view) {
  return static_cast<LinkView*>(view)->read(into, size, count);
}

int seekView(void* view, ogg_int64_t offset, int whence) { return static_cast<LinkView*>(view)->seek(offset, whence); }

long tellView(void* view) { return static_cast<long>(static_cast<LinkView*>(view)->tell()); }

// The library never closes the file: the decoder does.
constexpr ov_callbacks kViewCallbacks = {readView, seekView, nullptr, tellView};

size_t readStream(void* into, size_t size, size_t count, void* stream) {
  return std::fread(into, size, count, static_cast<FILE*>(stream));
}

int seekStream(void* stream, ogg_int64_t offset, int whence) {
  // Offsets outside the range of long fail with -1 instead of being cut down to a wrong offset.
  if (offset > LONG_MAX || offset < LONG_MIN) return -1;
  return std::fseek(static_cast<FILE*>(stream), static_cast<long>(offset), whence);
}

long tellStream(void* stream) { return std::ftell(static_cast<FILE*>(stream)); }

constexpr ov_callbacks kStreamCallbacks = {readStream, seekStream, nullptr, tellStream};

}  // namespace

// Returns whether the file was indexed. On any failure, running out of memory included, the page
// and link lists are replaced by empty ones, so later calls take the unprepared path. Either way
// the stream's error flags are cleared and it is rewound, so openFirst starts from byte 0.
bool DecoderChain::prepare(FILE* stream) {
  stream_ = stream;
  file_ = fileno(stream);
  prepared_ = false;
  pages_.clear();
  links_.clear();
  if (std::fseek(stream, 0, SEEK_SET) != 0) return false;
  try {
    if (indexPages(stream, pages_) && fseeko(stream, 0, SEEK_END) == 0 && (fileEnd_ = ftello(stream)) >= 0) {
      std::vector<unsigned char> bytes;
      LinkPageTests tests;
      // Both tests share one byte buffer and one ogg_page, and each reads its page afresh.
      auto read = [&](size_t page, ogg_page& ogg) {
        if (!readPage(file_, pages_[page], bytes)) return false;
        ogg = asOggPage(bytes);
        return true;
      };
      ogg_page ogg;
      tests.startOf = [&](size_t page) { return read(page, ogg) ? startPageOf(ogg) : StartPage::Other; };
      tests.beginsComments = [&](size_t page) { return read(page, ogg) && beginsCommentHeader(ogg); };
      const std::vector<DecodedLink> found = findDecodedLinks(pages_, tests);
      for (size_t index = 0; index < found.size(); ++index) {
        Link link;
        link.first = found[index].firstPage;
        // A link's pages run up to the next link's first page; the last link's pages run to the
        // end of the index.
        link.next = index + 1 < found.size() ? found[index + 1].firstPage : pages_.size();
        link.serial = found[index].serial;
        link.startMissing = found[index].startMissing;
        links_.push_back(link);
      }
      prepared_ = true;
    }
  } catch (const std::bad_alloc&) {
    pages_.clear();
    links_.clear();
  }
  if (!prepared_) {
    pages_ = {};
    links_ = {};
  }
  std::clearerr(stream);
  std::fseek(stream, 0, SEEK_SET);
  return prepared_;
}

// A link's byte region ends where the next link's first page starts, or at the end of the file for
// the last link.
int64_t DecoderChain::regionEnd(size_t index) const {
  return index + 1 < links_.size() ? pages_[links_[index + 1].first].offset : fileEnd_;
}

// Sums the completed packets of the link's own stream until the three header packets are done. If
// they never are, lastHeader is clamped to the link's last page. Example: pages 0 and 1 end 1 and
// 2 packets, so lastHeader is 1; if page 2 has granule -1 and page 3 a position, startEnd is 3.
// startEnd stays at lastHeader when no audio page carries a position.
void DecoderChain::findStart(Link& link) const {
  // Its header pages, then its pages of audio up to the first that carries a position.
  unsigned packets = 0;
  size_t page = link.first;
  for (; page < link.next; ++page) {
    if (pages_[page].serial != link.serial) continue;
    packets += pages_[page].packetsEnded;
    if (packets >= 3) break;
  }
  link.lastHeader = std::min(page, link.next - 1);
  link.startEnd = link.lastHeader;
  for (page = link.lastHeader + 1; page < link.next; ++page) {
    if (pages_[page].serial == link.serial && positioned(pages_[page])) {
      link.startEnd = page;
      break;
    }
  }
}

void DecoderChain::planView(LinkView& view, size_t index) {
  Link& link = links_[index];
  findStart(link);
  // findStart has to run first: the view is planned around startEnd.
  view.plan(file_, pages_, link.first, link.startEnd, link.next, link.serial, regionEnd(index));
}

bool DecoderChain::openFirst(OggVorbis_File& first) {
  first_ = &first;
  source_ = Source::First;
  // Unprepared: the library reads the whole file itself.
  if (!prepared_) return ov_open_callbacks(stream_, &first, nullptr, 0, kStreamCallbacks) == 0;
  // The library refuses a first link whose headers are damaged by itself, cleanly.
  for (size_t index = 0; index < links_.size(); ++index) {
    // Links whose start page was lost are passed over. Links before the one the library opens stay
    // Unknown and are never looked at, because next and seek only scan past firstLink_.
    if (links_[index].startMissing) continue;
    planView(firstView_, index);
    if (ov_open_callbacks(&firstView_, &first, nullptr, 0, kViewCallbacks) != 0) continue;
    Link& link = links_[index];
    firstLink_ = current_ = index;
    // The library takes what its first position claims beyond the packets before it for a lead-in;
    // where the start's pages did not all come, it is audio lost, and the link is as long as its
    // positions. So it is where its end page's position, which the library's length rests on, is
    // damaged.
    firstPlayed_ = startInOrder(link) && endPlaced(link) ? std::max<int64_t>(ov_pcm_total(&first, 0), 0)
                                                         : lastPosition(link);
    link.kind = Kind::Decodable;
    link.base = 0;
    link.played = firstPlayed_;
    // The rate is kept for seekTime, which turns times into positions link by link.
    link.rate = ov_info(&first, 0)->rate;
    return true;
  }
  return false;
}

// Scans backwards for the last positioned page of the link's own stream; a link with none counts
// as 0 samples.
int64_t DecoderChain::lastPosition(const Link& link) const {
  for (size_t page = link.next; page-- > link.first;)
    if (pages_[page].serial == link.serial && positioned(pages_[page])) return pages_[page].granule;
  return 0;
}

bool DecoderChain::startInOrder(const Link& link) const {
  // Only a start whose pages all came, in order, can hold a lead-in: where one is missing (or a
  // position is out of all reason), what the first position claims beyond the packets before it is
  // audio lost with it.
  bool firstPage = true;
  uint32_t sequence = 0;
  // Only the link's own pages up to startEnd are checked. Sequence numbers must rise by one, and a
  // page may either carry no position or carry a plausible one.
  for (size_t page = link.first; page <= link.startEnd; ++page) {
    const IndexedPage& at = pages_[page];
    if (at.serial != link.serial) continue;
    if ((!firstPage && at.sequence != sequence + 1) || (at.granule != -1 && !positioned(at))) return false;
    sequence = at.sequence;
    firstPage = false;
  }
  return true;
}

// The last end page of the stream decides; a link with no end page counts as placed.
bool DecoderChain::endPlaced(const Link& link) const {
  for (size_t page = link.next; page-- > link.first;)
    if (pages_[page].serial == link.serial && pages_[page].ends) return positioned(pages_[page]);
  return true;
}

// Feeds the link's pages to the stream start until all its headers are in, then sets up the
// decoder from them. If a lead-in is wanted and the start came in order, it keeps counting audio
// packets through the startEnd page. Returns false if a page cannot be read, the start is lost,
// the set-up refuses the headers, or the headers never complete.
bool DecoderChain::takeHeaders(const Link& link, VorbisSetUp& setUp, int64_t* leadIn) {
  StreamStart start(link.serial);
  std::optional<LeadInCount> count;
  bool inOrder = leadIn != nullptr && startInOrder(link);
  std::vector<unsigned char> bytes;
  for (size_t page = link.first; page < link.next; ++page) {
    const IndexedPage& at = pages_[page];
    if (at.serial != link.serial) continue;
    if (!readPage(file_, at, bytes)) return false;
    ogg_page ogg = asOggPage(bytes);
    start.take(ogg);
    if (start.lost()) return false;
    if (!start.complete()) continue;
    if (!count) {
      if (!setUp.take(start)) return false;
      // With no lead-in to count, the page that completes the headers is the last one read.
      if (!inOrder) break;
      count.emplace(setUp.info());
    }
    for (ogg_packet packet; start.nextAudioPacket(packet);) count->packet(packet);
    if (page == link.startEnd) break;
  }
  // The lead-in is 0 when it was not counted.
  if (leadIn != nullptr) *leadIn = count && inOrder ? count->leadIn(pages_[link.startEnd].granule) : 0;
  return start.complete();
}

// A plain link holds only its own stream's pages, back to back in the file, with sequence numbers
// 0, 1, 2 and so on. Only its first page begins and only its last ends. Exactly three header
// packets must end by lastHeader, and every later page must carry a position. At least one page of
// audio is needed. Only such links go to the plain reader.
bool DecoderChain::isPlain(const Link& link) const {
  int64_t expected = pages_[link.first].offset;
  unsigned packets = 0;
  for (size_t page = link.first; page < link.next; ++page) {
    const IndexedPage& at = pages_[page];
    if (at.serial != link.serial || at.offset != expected || at.sequence != page - link.first ||
        at.begins != (page == link.first) || at.ends != (page + 1 == link.next))
      return false;
    if (page <= link.lastHeader)
      packets += at.packetsEnded;
    else if (at.granule == -1)
      return false;
    expected = at.end();
  }
  return packets == 3 && pages_[link.lastHeader].lastPacketEnds && link.lastHeader + 1 < link.next;
}

// Runs once per link. It defaults to Undecodable with its last position as its length, so audio
// that cannot be played is still counted in later bases.
void DecoderChain::look(size_t index) {
  Link& link = links_[index];
  if (link.kind != Kind::Unknown) return;
  link.kind = Kind::Undecodable;
  link.played = lastPosition(link);
  if (link.startMissing) return;
  findStart(link);
  int64_t leadIn = 0;
  if (!takeHeaders(link, looking_, &leadIn)) return;
  link.rate = looking_.info().rate;
  // findStart found no positioned audio page, so startEnd stayed at lastHeader.
  if (link.startEnd == link.lastHeader) {
    // Nothing to play: no page of its audio carries a position.
    link.kind = Kind::Silent;
    link.played = 0;
    return;
  }
  link.kind = Kind::Decodable;
  link.leadIn = leadIn;
  // Example: last position 44100 and lead-in 1024 give 43076 played; a lead-in larger than the
  // last position gives 0, not a negative length.
  link.played = std::max<int64_t>(link.played - link.leadIn, 0);
  link.plain = isPlain(link);
}

// The chain-wide sample position where that link's audio ends.
int64_t DecoderChain::endOf(size_t index) const { return links_[index].base + links_[index].played; }

bool DecoderChain::openLater(size_t index) {
  const Link& link = links_[index];
  planView(laterView_, index);
  // With a lead-in, each positioned audio page's position is patched down by it, floored at 0, so
  // the library counts the link from zero. Failing to add a patch fails the open.
  if (link.leadIn > 0) {
    for (size_t page = link.lastHeader + 1; page < link.next; ++page) {
      const IndexedPage& at = pages_[page];
      if (at.serial == link.serial && positioned(at) &&
          !laterView_.patches.add(file_, at, std::max<int64_t>(at.granule - link.leadIn, 0)))
        return false;
    }
  }
  // Opening refills later_, so the previous source must already be stopped.
  if (ov_open_callbacks(&laterView_, &later_, nullptr, 0, kViewCallbacks) != 0) return false;
  laterOpen_ = true;
  source_ = Source::Later;
  current_ = index;
  return true;
}

bool DecoderChain::startAt(size_t index) {
  const Link& link = links_[index];
  // The plain reader is tried first; a link that is not plain, or whose plain start fails, goes
  // through the library.
  if (link.plain && takeHeaders(link, playing_, nullptr) &&
      plain_.start(file_, pages_, link.lastHeader + 1, link.next, playing_, link.leadIn)) {
    source_ = Source::Plain;
    current_ = index;
    return true;
  }
  if (!openLater(index)) return false;
  // A link whose first page of audio carries no position leaves the library one sample before its start.
  if (ov_pcm_tell(&later_) != 0 && ov_pcm_seek(&later_, 0) != 0) {
    stopSource();
    return false;
  }
  return true;
}

// later_ is cleared only when it was opened, so this also runs when no later link is open.
void DecoderChain::stopSource() {
  if (laterOpen_) ov_clear(&later_);
  laterOpen_ = false;
  plain_.stop();
}

// Null once the chain has ended.
const vorbis_info* DecoderChain::info() {
  switch (source_) {
    case Source::First: return ov_info(first_, -1);
    case Source::Later: return ov_info(&later_, -1);
    case Source::Plain: return plain_.info();
    case Source::Ended: break;
  }
  return nullptr;
}

long DecoderChain::read(char* out, int capacity) {
  int link = 0;
  switch (source_) {
    // The library's arguments ask for little-endian, 16-bit, signed samples.
    case Source::First: return ov_read(first_, out, capacity, 0, 2, 1, &link);
    case Source::Later: return ov_read(&later_, out, capacity, 0, 2, 1, &link);
    case Source::Plain: return plain_.read(out, capacity);
    case Source::Ended: break;
  }
  return 0;
}

// Saves the current position first, so tell keeps answering after the end. The first link's end is
// firstPlayed_ because its base is 0. Links that are silent, undecodable or fail to start still
// add their lengths to the base. If the chain ends, endedAtUndecodable_ records whether any link
// passed over was not silent.
bool DecoderChain::next() {
  if (source_ == Source::Ended) return false;
  endTell_ = tell();
  if (!prepared_) {
    source_ = Source::Ended;
    return false;
  }
  int64_t base = current_ == firstLink_ ? firstPlayed_ : endOf(current_);
  stopSource();
  bool undecodable = false;
  for (size_t index = current_ + 1; index < links_.size(); ++index) {
    look(index);
    Link& link = links_[index];
    link.base = base;
    if (link.kind == Kind::Decodable && startAt(index)) {
      endedAtUndecodable_ = false;
      return true;
    }
    undecodable = undecodable || link.kind != Kind::Silent;
    base += link.played;
  }
  source_ = Source::Ended;
  endedAtUndecodable_ = undecodable;
  return false;
}

int64_t DecoderChain::tell() {
  // Later links report local positions shifted by their base; negative answers are library errors
  // and pass through unchanged.
  auto later = [this](int64_t local) { return local >= 0 ? links_[current_].base + local : local; };
  switch (source_) {
    case Source::First: return ov_pcm_tell(first_);
    case Source::Later: return later(ov_pcm_tell(&later_));
    case Source::Plain: return later(plain_.tell());
    case Source::Ended: break;
  }
  return endTell_;
}

// Positions before firstPlayed_ go to the first link. Later positions are matched against each
// link's [base, base + played) span.
int DecoderChain::seek(int64_t position) {
  if (!prepared_) return ov_pcm_seek(first_, position);
  if (position < 0) return OV_EINVAL;
  size_t target = firstLink_;
  int64_t local = position;
  if (position >= firstPlayed_) {
    // The link the position lies in; one that cannot be decoded is passed over to the next.
    int64_t base = firstPlayed_;
    size_t lastDecodable = firstLink_;
    bool found = false;
    for (size_t index = firstLink_ + 1; index < links_.size() && !found; ++index) {
      look(index);
      Link& link = links_[index];
      link.base = base;
      if (link.kind == Kind::Decodable) {
        lastDecodable = index;
        // Example: with firstPlayed_ 1000 and a decodable second link of 500 samples, position
        // 1200 seeks to local 200 in the second link.
        if (position < base + link.played) {
          target = index;
          local = position - base;
          found = true;
        }
      } else if (position < base + link.played) {
        // A position inside a link that cannot be played moves to that link's end, so it lands at
        // the start of the next decodable link.
        position = base + link.played;
      }
      base += link.played;
    }
    if (!found) {
      // The end of the stream is a place to seek to.
      if (position > base) return OV_EINVAL;
      target = lastDecodable;
      local = target == firstLink_ ? firstPlayed_ : links_[target].played;
    }
  }
  stopSource();
  if (target == firstLink_) {
    source_ = Source::First;
    current_ = firstLink_;
    return ov_pcm_seek(first_, local);
  }
  // If the target cannot be opened, the decoder is left ended and answers OV_EREAD.
  if (!openLater(target)) {
    source_ = Source::Ended;
    return OV_EREAD;
  }
  return ov_pcm_seek(&later_, local);
}

// Adds up each link's seconds at its own rate; a link whose rate is unknown uses the last rate
// known. The time is then turned into a position inside the link that holds it, cut down to a
// whole sample. Example: a first link of 88200 samples at 44100 is 2 s, so 2.5 s in a 22050 Hz
// second link gives 88200 + 11025 = 99225.
int DecoderChain::seekTime(double seconds) {
  if (!prepared_) return ov_time_seek(first_, seconds);
  if (seconds < 0) return OV_EINVAL;
  // As the library turns a time into a position: the link whose time holds it, then its rate.
  double time = 0;
  int64_t position = 0;
  long rate = links_[firstLink_].rate;
  for (size_t index = firstLink_; index < links_.size(); ++index) {
    look(index);
    const Link& link = links_[index];
    if (link.rate > 0) rate = link.rate;
    const double length = static_cast<double>(link.played) / static_cast<double>(rate);
    if (seconds < time + length) return seek(static_cast<int64_t>(static_cast<double>(position) + (seconds - time) * rate));
    time += length;
    position += link.played;
  }
  // A time at or past the total length is invalid; unlike seek, the very end is not a target.
  return OV_EINVAL;
}

// Stops any later link or plain source; the first link's handle is not cleared here.
void DecoderChain::close() {
  stopSource();
  source_ = Source::Ended;
}
