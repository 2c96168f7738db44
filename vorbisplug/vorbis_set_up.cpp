#include "vorbisplug/vorbis_set_up.h"

#include <cstring>

#include "vorbisplug/ogg_page_index.h"

namespace {

// libvorbis takes a packet it reads from: it does not change it.
ogg_packet asPacket(const std::vector<unsigned char>& bytes, long number) {
  ogg_packet packet{};
  packet.packet = const_cast<unsigned char*>(bytes.data());
  packet.bytes = static_cast<long>(bytes.size());
  packet.b_o_s = number == 0;
  packet.packetno = number;
  return packet;
}

}  // namespace

HeaderPackets::HeaderPackets(uint32_t serial) { ogg_stream_init(&stream_, static_cast<int>(serial)); }

HeaderPackets::~HeaderPackets() { ogg_stream_clear(&stream_); }

bool HeaderPackets::take(ogg_page& page) {
  if (lost_ || complete()) return false;
  if (ogg_stream_pagein(&stream_, &page) != 0) return true;
  while (count_ < 3) {
    ogg_packet packet;
    const int result = ogg_stream_packetout(&stream_, &packet);
    if (result == 0) break;
    if (result < 0) {
      lost_ = true;
      return false;
    }
    packets_[count_++].assign(packet.packet, packet.packet + packet.bytes);
  }
  return !complete();
}

VorbisSetUp::VorbisSetUp() { vorbis_info_init(&info_); }

VorbisSetUp::~VorbisSetUp() { clear(); }

void VorbisSetUp::clear() {
  if (decoding_) {
    vorbis_block_clear(&block_);
    vorbis_dsp_clear(&dsp_);
    decoding_ = false;
  }
  vorbis_info_clear(&info_);
  vorbis_info_init(&info_);
  taken_ = false;
  identification_.clear();
  setUp_.clear();
}

bool VorbisSetUp::take(const HeaderPackets& headers) {
  if (!headers.complete()) return false;
  // The comments are checked for every link: the library refuses a link whose comments it cannot read.
  vorbis_info scratch;
  vorbis_comment comments;
  vorbis_info_init(&scratch);
  vorbis_comment_init(&comments);
  ogg_packet identification = asPacket(headers.packet(0), 0), commentPacket = asPacket(headers.packet(1), 1);
  const bool commentsRead = vorbis_synthesis_headerin(&scratch, &comments, &identification) == 0 &&
                            vorbis_synthesis_headerin(&scratch, &comments, &commentPacket) == 0;
  vorbis_info_clear(&scratch);
  if (!commentsRead) {
    vorbis_comment_clear(&comments);
    return false;
  }
  if (taken_ && identification_ == headers.packet(0) && setUp_ == headers.packet(2)) {
    vorbis_comment_clear(&comments);
    return true;
  }
  clear();
  vorbis_comment_clear(&comments);
  vorbis_comment_init(&comments);
  bool accepted = true;
  for (int index = 0; index < 3 && accepted; ++index) {
    ogg_packet packet = asPacket(headers.packet(index), index);
    accepted = vorbis_synthesis_headerin(&info_, &comments, &packet) == 0;
  }
  vorbis_comment_clear(&comments);
  if (!accepted) {
    clear();
    return false;
  }
  taken_ = true;
  identification_ = headers.packet(0);
  setUp_ = headers.packet(2);
  return true;
}

bool VorbisSetUp::restart(vorbis_dsp_state*& dsp, vorbis_block*& block) {
  if (!taken_) return false;
  if (!decoding_) {
    if (vorbis_synthesis_init(&dsp_, &info_) != 0) return false;
    vorbis_block_init(&dsp_, &block_);
    decoding_ = true;
  } else if (vorbis_synthesis_restart(&dsp_) != 0) {
    return false;
  }
  dsp = &dsp_;
  block = &block_;
  return true;
}

bool beginsVorbisStream(std::vector<unsigned char>& bytes) {
  ogg_page page = asOggPage(bytes);
  HeaderPackets headers(static_cast<uint32_t>(ogg_page_serialno(&page)));
  headers.take(page);
  if (headers.count() == 0) return false;
  vorbis_info info;
  vorbis_comment comments;
  vorbis_info_init(&info);
  vorbis_comment_init(&comments);
  ogg_packet identification = asPacket(headers.packet(0), 0);
  const bool vorbis = vorbis_synthesis_headerin(&info, &comments, &identification) == 0;
  vorbis_comment_clear(&comments);
  vorbis_info_clear(&info);
  return vorbis;
}

bool beginsCommentHeader(const std::vector<unsigned char>& page) {
  static constexpr unsigned char kCommentHeader[] = {3, 'v', 'o', 'r', 'b', 'i', 's'};
  if (page.size() < 27 || (page[5] & 1) != 0) return false;  // a packet that goes on from a page before
  const size_t body = 27u + page[26];
  return page.size() >= body + sizeof kCommentHeader && std::memcmp(page.data() + body, kCommentHeader, sizeof kCommentHeader) == 0;
}
