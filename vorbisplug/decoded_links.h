// The links of an Ogg file and, in each, the Vorbis stream the decoder plays, told apart as
// cdxhost's survey of the pages tells them, so that what the host accounts for is what the decoder
// plays. Start pages in a row open a group of streams side by side; the group's first Vorbis
// stream is played, the others (more tracks, other codecs) are left out. A group that begins after
// the played stream ended is the next link of a chain. A start page of another stream inside a
// link is a stray, unless that stream is Vorbis and goes on with its next page before the link's
// own stream does: then the link lost its end, and the next link begins at that start page.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <vector>

#include "vorbisplug/ogg_page_index.h"

struct DecodedLink {
  size_t firstPage;  // the first start page of its group (or its start page found inside a link)
  uint32_t serial;   // of the Vorbis stream played
};

// The links in file order, no more than most of them. beginsVorbis tells whether the start page of
// that index begins a Vorbis stream.
std::vector<DecodedLink> findDecodedLinks(const std::vector<IndexedPage>& pages,
                                          const std::function<bool(size_t page)>& beginsVorbis, size_t most);
