// A stream's Vorbis header packets put to libvorbis itself, gathered from the stream's pages
// through libogg as the decoding library gathers them: whether the library will take a link is
// asked of the library's own code, not guessed.
#pragma once

#include <ogg/ogg.h>
#include <vorbis/codec.h>

#include <cstdint>
#include <vector>

class VorbisHeadersCheck {
 public:
  explicit VorbisHeadersCheck(uint32_t serial);
  ~VorbisHeadersCheck();
  VorbisHeadersCheck(const VorbisHeadersCheck&) = delete;
  VorbisHeadersCheck& operator=(const VorbisHeadersCheck&) = delete;

  // The stream's next page, its bytes as the library reads them. False once a header packet is
  // refused or lost (a hole before the three came); a page the stream cannot take is passed over,
  // as the library passes it over.
  bool take(std::vector<unsigned char>& page);
  int taken() const { return taken_; }  // header packets libvorbis took, at most 3
  bool complete() const { return taken_ == 3; }

 private:
  ogg_stream_state stream_;
  vorbis_info info_;
  vorbis_comment comments_;
  int taken_ = 0;
  bool refused_ = false;
};

// Whether a start page begins a Vorbis stream: libvorbis takes its first packet as an
// identification header.
bool beginsVorbisStream(uint32_t serial, std::vector<unsigned char>& page);
