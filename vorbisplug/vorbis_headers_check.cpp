/*
 * Asks libvorbis whether a stream's header packets are acceptable, feeding the stream's pages
 * through libogg one by one until three packets are taken or one is refused. beginsVorbisStream
 * tests a single start page with a throwaway check.
 */
#include "vorbisplug/vorbis_headers_check.h"

#include "vorbisplug/ogg_page_index.h"

VorbisHeadersCheck::VorbisHeadersCheck(uint32_t serial) {
  ogg_stream_init(&stream_, static_cast<int>(serial));
  vorbis_info_init(&info_);
  vorbis_comment_init(&comments_);
}

VorbisHeadersCheck::~VorbisHeadersCheck() {
  ogg_stream_clear(&stream_);
  vorbis_comment_clear(&comments_);
  vorbis_info_clear(&info_);
}

bool VorbisHeadersCheck::take(std::vector<unsigned char>& bytes) {
  if (refused_) return false;
  ogg_page page = asOggPage(bytes);
  // A page libogg will not take, such as one of another serial, is passed over rather than
  // refused.
  if (ogg_stream_pagein(&stream_, &page) != 0) return true;
  while (taken_ < 3) {
    ogg_packet packet;
    const int result = ogg_stream_packetout(&stream_, &packet);
    if (result == 0) break;
    if (result < 0 || vorbis_synthesis_headerin(&info_, &comments_, &packet) != 0) {
      refused_ = true;
      return false;
    }
    ++taken_;
  }
  return true;
}

bool beginsVorbisStream(uint32_t serial, std::vector<unsigned char>& page) {
  VorbisHeadersCheck check(serial);
  check.take(page);
  return check.taken() > 0;
}
