// The links of a file as the decoder plays them, one after the other (decoded_links.h), each read
// by a library of its own that lasts only while the link plays, on a view of that link alone
// (link_view.h), or by the plain-link decoder (plain_link_decoder.h): what a link costs does not
// stay after it, however many links a file holds.
//
// Positions: the first link's are the library's own. A later link's run on from where the link
// before it ends (its length as played) and count from its first sample, as the library counts a
// later link of a chain; a link whose first pages of audio are lost has that loss in its
// positions. A link that cannot be decoded (its headers refused or lost) is passed over, and its
// positions, as its pages give them, with it: the decoder's position jumps by the audio it held.
// At the end of the stream the position stays where the decoded audio ended. Links before the
// first one the library takes have no positions, and a link with nothing to play has none either.
// A file that cannot seek (a pipe) is read by the library itself, as it stands.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <vector>

#define OV_EXCLUDE_STATIC_CALLBACKS
#include <vorbis/vorbisfile.h>

#include "vorbisplug/link_view.h"
#include "vorbisplug/ogg_page_index.h"
#include "vorbisplug/plain_link_decoder.h"
#include "vorbisplug/vorbis_set_up.h"

class DecoderChain {
 public:
  DecoderChain() = default;
  ~DecoderChain() { close(); }
  DecoderChain(const DecoderChain&) = delete;
  DecoderChain& operator=(const DecoderChain&) = delete;

  // Finds the file's links, reading it once from its start. False when it cannot be read through
  // or cannot go back to its start: then openFirst opens the library on the stream as it stands.
  bool prepare(FILE* stream);
  // Opens first (which the decoder keeps for its queries) on the first link the library takes.
  bool openFirst(OggVorbis_File& first);

  // The link being read, null at the end of the stream.
  const vorbis_info* info();
  // As ov_read on the link being read: bytes of 16-bit signed little-endian samples, 0 at its end,
  // or a negative error.
  long read(char* out, int capacity);
  // On to the next link that can be decoded; false at the end of the stream.
  bool next();
  // Whether the stream ended with links that could not be decoded.
  bool endedAtUndecodableLink() const { return endedAtUndecodable_; }

  int64_t tell();
  // As ov_pcm_seek and ov_time_seek over the positions above.
  int seek(int64_t position);
  int seekTime(double seconds);
  void close();

 private:
  enum class Kind { Unknown, Decodable, Silent, Undecodable };
  struct Link {
    size_t first = 0, next = 0;  // its pages
    uint32_t serial = 0;
    bool startMissing = false;
    Kind kind = Kind::Unknown;
    bool plain = false;
    size_t lastHeader = 0;  // the page its third header ends on
    size_t startEnd = 0;    // its first page of audio with a position
    int64_t leadIn = 0;
    int64_t played = 0;     // its length in positions
    int64_t base = -1;      // the position of its first sample
    long rate = 0;
  };
  enum class Source { First, Later, Plain, Ended };

  void look(size_t index);
  // Gives setUp the link's headers (false when the library would refuse them) and, where asked,
  // counts the link's lead-in.
  bool takeHeaders(const Link& link, VorbisSetUp& setUp, int64_t* leadIn);
  void findStart(Link& link) const;
  bool startInOrder(const Link& link) const;
  bool endPlaced(const Link& link) const;  // its end page, if it came, carries a usable position
  bool isPlain(const Link& link) const;
  int64_t lastPosition(const Link& link) const;
  int64_t regionEnd(size_t index) const;
  void planView(LinkView& view, size_t index);
  bool startAt(size_t index);  // at the link's first sample
  bool openLater(size_t index);
  void stopSource();
  int64_t endOf(size_t index) const;  // the position after its last sample

  FILE* stream_ = nullptr;
  int file_ = -1;
  bool prepared_ = false;
  int64_t fileEnd_ = 0;
  std::vector<IndexedPage> pages_;
  std::vector<Link> links_;
  size_t firstLink_ = 0, current_ = 0;
  Source source_ = Source::First;
  OggVorbis_File* first_ = nullptr;
  int64_t firstPlayed_ = 0;
  LinkView firstView_, laterView_;
  OggVorbis_File later_{};
  bool laterOpen_ = false;
  // Set-ups of the link looked at last and of the plain link playing: looking at the links ahead
  // (to seek) leaves the one playing as it is.
  VorbisSetUp looking_, playing_;
  PlainLinkDecoder plain_;
  int64_t endTell_ = 0;
  bool endedAtUndecodable_ = false;
};
