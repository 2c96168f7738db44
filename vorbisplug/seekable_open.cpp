#include "vorbisplug/seekable_open.h"

#include <vorbis/codec.h>

#include <algorithm>

namespace {

// The library's step when it looks through the file, and the most bytes it passes over between
// two pages of a link's headers.
constexpr int64_t kChunk = 65536;
// Each page hidden and each earlier end costs one more walk through the links.
constexpr int kMostWalks = 64;

bool holds(const std::vector<uint32_t>& serials, uint32_t serial) {
  return std::find(serials.begin(), serials.end(), serial) != serials.end();
}

struct Refusal {
  size_t page = 0;          // the page where the library would read the refused link's headers
  bool insideLink = false;  // pages of the link before it come after it
};

struct LinkHeaders {
  bool taken = false;
  std::vector<uint32_t> serials;  // of the group's start pages
  uint32_t vorbisSerial = 0;      // the group's first Vorbis stream
  int64_t end = 0;                // where the library's reading stands after them
};

// The pages of a file up to viewEnd, as the library meets them.
class SeekableOpen {
 public:
  SeekableOpen(FILE* stream, const std::vector<IndexedPage>& pages, const LinkSerials& serials, int64_t viewEnd)
      : stream_(stream), pages_(pages), serials_(serials), viewEnd_(viewEnd) {
    while (visible_ < pages_.size() && pages_[visible_].end() <= viewEnd_) ++visible_;
  }

  // The first link the library refuses, if any.
  bool refuses(Refusal& refusal) {
    LinkHeaders link = readHeaders(0);
    if (!link.taken) return false;
    // The file's last page tells whether the links go on: a link that holds its serial is the last.
    uint32_t endSerial = link.vorbisSerial;
    const int64_t end = lastPage(link.serials, endSerial);
    int64_t searched = link.end;
    int64_t previous = -1;
    while (!holds(link.serials, endSerial)) {
      const int64_t next = nextLink(searched, end, link.serials);
      const std::vector<uint32_t> before = link.serials;
      // A library going round in circles would see no more either.
      if (next <= previous || !(link = readHeaders(next)).taken) {
        refusal.page = pageFrom(next);
        refusal.insideLink = false;
        for (size_t index = refusal.page + 1; index < visible_ && !refusal.insideLink; ++index)
          refusal.insideLink = holds(before, pages_[index].serial);
        return refusal.page < visible_;
      }
      previous = next;
      searched = afterFirstPosition(link.end, link.vorbisSerial);
    }
    return false;
  }

 private:
  // The first page at or after an offset, as the library finds it reading on from there.
  size_t pageFrom(int64_t offset) const {
    return static_cast<size_t>(
        std::lower_bound(pages_.begin(), pages_.begin() + static_cast<long>(visible_), offset,
                         [](const IndexedPage& page, int64_t at) { return page.offset < at; }) -
        pages_.begin());
  }

  // A link's headers from its first page on: the start pages of its group (their serials must
  // differ), then the three header packets of the group's first Vorbis stream, from the pages
  // that follow, none further than kChunk bytes from the one before.
  LinkHeaders readHeaders(int64_t from) {
    LinkHeaders link;
    HeaderPackets packets(*this);
    int64_t position = from;
    auto nextPage = [&](size_t& index) {
      index = pageFrom(position);
      if (index == visible_ || pages_[index].offset >= position + kChunk) return false;
      position = pages_[index].end();
      return true;
    };
    size_t index = 0;
    if (!nextPage(index)) return link;
    bool vorbisFound = false;
    while (pages_[index].begins) {
      const IndexedPage& page = pages_[index];
      if (holds(link.serials, page.serial)) return link;
      link.serials.push_back(page.serial);
      if (!vorbisFound) {
        const int identified = packets.identification(page);
        if (identified < 0) return link;
        vorbisFound = identified > 0;
        link.vorbisSerial = page.serial;
      }
      if (!nextPage(index)) return link;
      if (vorbisFound && pages_[index].serial == link.vorbisSerial) {
        if (!packets.pageIn(pages_[index])) return link;
        break;
      }
    }
    if (!vorbisFound) return link;
    bool startPagesAgain = false;
    for (int headers = 1; headers < 3;) {
      const int result = packets.nextHeader();
      if (result < 0) return link;
      if (result > 0) {
        ++headers;
        continue;
      }
      // The stream's next page; start pages of a second group before it mean it never came.
      for (;;) {
        if (!nextPage(index)) return link;
        const IndexedPage& page = pages_[index];
        if (page.serial == link.vorbisSerial) {
          if (!packets.pageIn(page)) return link;
          break;
        }
        if (page.begins) {
          if (startPagesAgain) return link;
          startPagesAgain = true;
        }
      }
    }
    link.taken = true;
    link.end = position;
    return link;
  }

  // Where the library stands after it looked for the link's first position: past the first page
  // of its Vorbis stream that carries one, or past a start page.
  int64_t afterFirstPosition(int64_t from, uint32_t vorbisSerial) const {
    for (size_t index = pageFrom(from); index < visible_; ++index) {
      const IndexedPage& page = pages_[index];
      if (page.begins || (page.serial == vorbisSerial && page.granule != -1)) return page.end();
    }
    return visible_ > 0 ? pages_[visible_ - 1].end() : 0;
  }

  // The last page of the file, looked for backwards in steps of kChunk. The last page of the
  // preferred serial counts instead, when no page of a serial outside the link comes after it.
  int64_t lastPage(const std::vector<uint32_t>& linkSerials, uint32_t& preferred) const {
    int64_t start = viewEnd_;
    for (;;) {
      start = std::max<int64_t>(start - kChunk, 0);
      int64_t last = -1, preferredAt = -1;
      uint32_t lastSerial = 0;
      for (size_t index = pageFrom(start); index < visible_ && pages_[index].offset < viewEnd_; ++index) {
        const IndexedPage& page = pages_[index];
        last = page.offset;
        lastSerial = page.serial;
        if (page.serial == preferred) preferredAt = page.offset;
        if (!holds(linkSerials, page.serial)) preferredAt = -1;
      }
      if (preferredAt >= 0) return preferredAt;
      if (last >= 0 || start == 0) {
        preferred = lastSerial;
        return last;
      }
    }
  }

  // Where the next link begins: the library bisects between the link's audio and the file's last
  // page for the first page of another serial, and reads on from there once less than kChunk
  // bytes are left.
  int64_t nextLink(int64_t searched, int64_t end, const std::vector<uint32_t>& linkSerials) const {
    int64_t endSearched = end, next = end;
    while (searched < endSearched) {
      const int64_t at = endSearched - searched < kChunk ? searched : searched + (endSearched - searched) / 2;
      const size_t index = pageFrom(at);
      if (index == visible_ || !holds(linkSerials, pages_[index].serial)) {
        endSearched = at;
        if (index < visible_) next = pages_[index].offset;
      } else {
        searched = pages_[index].end();
      }
    }
    return next;
  }

  // The packets of one stream, through libogg, and the Vorbis headers in them, through libvorbis.
  class HeaderPackets {
   public:
    explicit HeaderPackets(const SeekableOpen& open) : open_(open) {
      ogg_stream_init(&stream_, 0);
      vorbis_info_init(&info_);
      vorbis_comment_init(&comments_);
    }
    ~HeaderPackets() {
      ogg_stream_clear(&stream_);
      vorbis_comment_clear(&comments_);
      vorbis_info_clear(&info_);
    }
    HeaderPackets(const HeaderPackets&) = delete;
    HeaderPackets& operator=(const HeaderPackets&) = delete;

    // A start page: 1 when it begins a Vorbis stream whose identification header is taken, 0
    // when it is no Vorbis stream, -1 when the header is refused or the page cannot be read.
    int identification(const IndexedPage& page) {
      ogg_stream_reset_serialno(&stream_, static_cast<int>(page.serial));
      if (!pageIn(page)) return -1;
      ogg_packet packet;
      if (ogg_stream_packetout(&stream_, &packet) <= 0 || !vorbis_synthesis_idheader(&packet)) return 0;
      return vorbis_synthesis_headerin(&info_, &comments_, &packet) == 0 ? 1 : -1;
    }
    // 1 for a header taken, 0 when the pages so far hold no more, -1 for a hole or a header refused.
    int nextHeader() {
      ogg_packet packet;
      const int result = ogg_stream_packetout(&stream_, &packet);
      if (result <= 0) return result;
      return vorbis_synthesis_headerin(&info_, &comments_, &packet) == 0 ? 1 : -1;
    }
    // False only when the page cannot be read; a page the stream refuses is passed over, as the
    // library passes it over.
    bool pageIn(const IndexedPage& indexed) {
      if (!readPage(open_.stream_, indexed, bytes_)) return false;
      open_.serials_.patch(indexed.offset, bytes_.data(), bytes_.size());
      ogg_page page;
      page.header = bytes_.data();
      page.header_len = 27 + bytes_[26];
      page.body = bytes_.data() + page.header_len;
      page.body_len = static_cast<long>(bytes_.size()) - page.header_len;
      ogg_stream_pagein(&stream_, &page);
      return true;
    }

   private:
    const SeekableOpen& open_;
    ogg_stream_state stream_;
    vorbis_info info_;
    vorbis_comment comments_;
    std::vector<unsigned char> bytes_;
  };

  FILE* stream_;
  const std::vector<IndexedPage>& pages_;
  const LinkSerials& serials_;
  const int64_t viewEnd_;
  size_t visible_ = 0;  // pages that end within the view
};

// Where the file must end for the library to take it for a single link: at the first page, after
// the start pages it begins with, of a stream they do not start.
int64_t endOfFirstLink(const std::vector<IndexedPage>& visible) {
  std::vector<uint32_t> group;
  size_t index = 0;
  for (; index < visible.size() && visible[index].begins; ++index) group.push_back(visible[index].serial);
  for (; index < visible.size(); ++index)
    if (!holds(group, visible[index].serial)) return visible[index].offset;
  return -1;
}

}  // namespace

SeekableView seekableView(FILE* stream, const std::vector<IndexedPage>& pages, const LinkSerials& serials,
                          int64_t fileSize) {
  // The library bisects elsewhere in a file that ends earlier or has pages hidden: the walk is
  // made again on each new view until it refuses nothing.
  SeekableView view;
  std::vector<IndexedPage> visible = pages;
  int64_t end = fileSize;
  for (int walks = 0;; ++walks) {
    Refusal refusal;
    if (!SeekableOpen(stream, visible, serials, end).refuses(refusal)) break;
    if (walks == kMostWalks) {
      // A file made to be walked without end: the library gets its first link alone.
      const int64_t firstLinkEnd = endOfFirstLink(visible);
      if (firstLinkEnd >= 0) view.end = firstLinkEnd;
      break;
    }
    const IndexedPage& refused = visible[refusal.page];
    if (refusal.insideLink) {
      view.hiddenPages.insert(std::lower_bound(view.hiddenPages.begin(), view.hiddenPages.end(), refused.offset,
                                               [](const HiddenPage& page, int64_t at) { return page.offset < at; }),
                              HiddenPage{refused.offset, refused.size});
      visible.erase(visible.begin() + static_cast<long>(refusal.page));
    } else {
      end = refused.offset;
      view.end = end;
    }
  }
  return view;
}
