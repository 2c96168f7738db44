// A link's Vorbis set-up, taken by libvorbis itself from the link's three header packets, which are
// gathered from its pages through libogg as the decoding library gathers them: whether the library
// will take a link is asked of the library's own code, not guessed. The set-up is kept while the
// links that follow bring the same identification and set-up headers (a chain of one encoder's
// files), so that libvorbis is not set up anew for each: that costs more than a short link's audio.
#pragma once

#include <ogg/ogg.h>
#include <vorbis/codec.h>

#include <cstddef>
#include <cstdint>
#include <vector>

#include "vorbisplug/decoded_links.h"

// A stream's start as libogg gathers it from the stream's pages, given in order: its three header
// packets, then its packets of audio.
class StreamStart {
 public:
  explicit StreamStart(uint32_t serial);
  ~StreamStart();
  StreamStart(const StreamStart&) = delete;
  StreamStart& operator=(const StreamStart&) = delete;

  // The stream's next page; a page the stream cannot take is passed over, as the library passes
  // it over.
  void take(ogg_page& page);
  bool complete() const { return count_ == 3; }
  // A header packet was lost: a hole came before the three.
  bool lost() const { return lost_; }
  int count() const { return count_; }
  // Identification, comments, set-up.
  const std::vector<unsigned char>& packet(int index) const { return packets_[index]; }
  // The next packet of audio the pages taken so far complete (one they lost is passed over).
  bool nextAudioPacket(ogg_packet& packet);

 private:
  ogg_stream_state stream_;
  std::vector<unsigned char> packets_[3];
  int count_ = 0;
  bool lost_ = false;
};

class VorbisSetUp {
 public:
  VorbisSetUp();
  ~VorbisSetUp();
  VorbisSetUp(const VorbisSetUp&) = delete;
  VorbisSetUp& operator=(const VorbisSetUp&) = delete;

  // Which header libvorbis refused.
  enum class Refusal { None, Identification, Comments, SetUp };

  // Takes a link's complete headers; false when libvorbis refuses one of them (the decoding library
  // then refuses the link), and nothing is kept.
  bool take(const StreamStart& headers);
  Refusal refusal() const { return refusal_; }
  const vorbis_info& info() const { return info_; }
  // The synthesis state on the set-up, ready for a link's first packet of audio; built on first use.
  // False when libvorbis cannot decode with the set-up.
  bool restart(vorbis_dsp_state*& dsp, vorbis_block*& block);

 private:
  void release();
  void clear();  // to a set-up that took nothing

  vorbis_info info_;
  bool taken_ = false;
  Refusal refusal_ = Refusal::None;
  std::vector<unsigned char> identification_, setUp_;
  vorbis_dsp_state dsp_;
  vorbis_block block_;
  bool decoding_ = false;
};

// What stream a start page begins: Vorbis where libvorbis takes its first packet as an
// identification header; damaged Vorbis where that packet only says it is one.
StartPage startPageOf(ogg_page& page);
// Whether a page begins with a Vorbis comment header packet (the second page of a stream).
bool beginsCommentHeader(ogg_page& page);
