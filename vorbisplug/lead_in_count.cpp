/*
 * Each packet after the first adds a quarter of its block plus the previous one: blocks 256 then
 * 2048 add 576.
 */
#include "vorbisplug/lead_in_count.h"

void LeadInCount::packet(ogg_packet& packet) {
  const long block = vorbis_packet_blocksize(const_cast<vorbis_info*>(&info_), &packet);
  if (block < 0) return;
  if (lastBlock_ != -1) samples_ += (lastBlock_ + block) >> 2;
  lastBlock_ = block;
}
