/*
 * Gathers each link's header packets through libogg (StreamStart) and puts them to libvorbis
 * (VorbisSetUp). VorbisSetUp::take checks a complete set and keeps the parsed info, reusing it
 * when the next link brings byte-identical identification and set-up packets. restart hands out a
 * synthesis state that is built once and only restarted for later links.
 */
#include "vorbisplug/vorbis_set_up.h"

#include <cstring>


namespace {

// libvorbis takes a packet it reads from: it does not change it.
ogg_packet asPacket(const std::vector<unsigned char>& bytes, long number) {
  // The packet points into the vector, so it is valid only while bytes lives unchanged. Packet 0
  // is flagged as beginning of stream.
  ogg_packet packet{};
  packet.packet = const_cast<unsigned char*>(bytes.data());
  packet.bytes = static_cast<long>(bytes.size());
  packet.b_o_s = number == 0;
  packet.packetno = number;
  return packet;
}

}  // namespace

StreamStart::StreamStart(uint32_t serial) { ogg_stream_init(&stream_, static_cast<int>(serial)); }

StreamStart::~StreamStart() { ogg_stream_clear(&stream_); }

void StreamStart::take(ogg_page& page) {
  // Once a header is lost, later pages are ignored, so complete() never becomes true.
  if (lost_ || ogg_stream_pagein(&stream_, &page) != 0) return;
  while (count_ < 3) {
    ogg_packet packet;
    const int result = ogg_stream_packetout(&stream_, &packet);
    if (result == 0) break;
    if (result < 0) {
      lost_ = true;
      return;
    }
    // The packet points into libogg's buffer, so its bytes are copied out.
    packets_[count_++].assign(packet.packet, packet.packet + packet.bytes);
  }
}

bool StreamStart::nextAudioPacket(ogg_packet& packet) {
  if (!complete()) return false;
  // A negative result marks a hole: that packet is skipped and the next one is tried.
  for (int result; (result = ogg_stream_packetout(&stream_, &packet)) != 0;)
    if (result > 0) return true;
  return false;
}

VorbisSetUp::VorbisSetUp() { vorbis_info_init(&info_); }

VorbisSetUp::~VorbisSetUp() { release(); }

void VorbisSetUp::release() {
  if (decoding_) {
    vorbis_block_clear(&block_);
    vorbis_dsp_clear(&dsp_);
    decoding_ = false;
  }
  vorbis_info_clear(&info_);
}

void VorbisSetUp::clear() {
  release();
  vorbis_info_init(&info_);
  taken_ = false;
  identification_.clear();
  setUp_.clear();
}

bool VorbisSetUp::take(const StreamStart& headers) {
  refusal_ = Refusal::Identification;
  if (!headers.complete()) return false;
  // The identification and comments are checked for every link: the library refuses a link whose
  // comments it cannot read.
  vorbis_info scratch;
  vorbis_comment comments;
  vorbis_info_init(&scratch);
  vorbis_comment_init(&comments);
  ogg_packet identification = asPacket(headers.packet(0), 0), commentPacket = asPacket(headers.packet(1), 1);
  // This scratch pass tests only the first two packets; the set-up packet is tested when it is
  // actually taken below.
  if (vorbis_synthesis_headerin(&scratch, &comments, &identification) == 0)
    refusal_ = vorbis_synthesis_headerin(&scratch, &comments, &commentPacket) == 0 ? Refusal::None : Refusal::Comments;
  vorbis_info_clear(&scratch);
  if (refusal_ != Refusal::None) {
    vorbis_comment_clear(&comments);
    return false;
  }
  // The comments play no part in this comparison.
  if (taken_ && identification_ == headers.packet(0) && setUp_ == headers.packet(2)) {
    vorbis_comment_clear(&comments);
    return true;
  }
  clear();
  vorbis_comment_clear(&comments);
  // The scratch pass already filled comments, so they are emptied before the three packets are
  // read again.
  vorbis_comment_init(&comments);
  bool accepted = true;
  for (int index = 0; index < 3 && accepted; ++index) {
    ogg_packet packet = asPacket(headers.packet(index), index);
    accepted = vorbis_synthesis_headerin(&info_, &comments, &packet) == 0;
  }
  vorbis_comment_clear(&comments);
  if (!accepted) {
    clear();
    refusal_ = Refusal::SetUp;
    return false;
  }
  taken_ = true;
  identification_ = headers.packet(0);
  setUp_ = headers.packet(2);
  return true;
}

bool VorbisSetUp::restart(vorbis_dsp_state*& dsp, vorbis_block*& block) {
  if (!taken_) return false;
  // A new set-up's clear() releases the synthesis state, so the next call builds it afresh.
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

StartPage startPageOf(ogg_page& page) {
  static constexpr unsigned char kIdentificationHeader[] = {1, 'v', 'o', 'r', 'b', 'i', 's'};
  StreamStart headers(static_cast<uint32_t>(ogg_page_serialno(&page)));
  headers.take(page);
  // No packet completed on this page, so there is nothing to judge.
  if (headers.count() == 0) return StartPage::Other;
  vorbis_info info;
  vorbis_comment comments;
  vorbis_info_init(&info);
  vorbis_comment_init(&comments);
  ogg_packet identification = asPacket(headers.packet(0), 0);
  const bool vorbis = vorbis_synthesis_headerin(&info, &comments, &identification) == 0;
  vorbis_comment_clear(&comments);
  vorbis_info_clear(&info);
  if (vorbis) return StartPage::Vorbis;
  const std::vector<unsigned char>& first = headers.packet(0);
  return first.size() >= sizeof kIdentificationHeader &&
                 std::memcmp(first.data(), kIdentificationHeader, sizeof kIdentificationHeader) == 0
             ? StartPage::DamagedVorbis
             : StartPage::Other;
}

bool beginsCommentHeader(ogg_page& page) {
  static constexpr unsigned char kCommentHeader[] = {3, 'v', 'o', 'r', 'b', 'i', 's'};
  // A page whose first packet goes on from a page before begins no packet.
  return ogg_page_continued(&page) == 0 && page.body_len >= static_cast<long>(sizeof kCommentHeader) &&
         std::memcmp(page.body, kCommentHeader, sizeof kCommentHeader) == 0;
}
