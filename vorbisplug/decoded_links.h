// The links of an Ogg file and, in each, the Vorbis stream the decoder plays, told apart as
// cdxhost's survey of the pages tells them, so that what the host accounts for is what the decoder
// plays. Start pages in a row open a group of streams side by side; the group's first Vorbis
// stream is played (or, where libvorbis takes none, the first that says it is Vorbis, which then
// cannot be decoded), the others (more tracks, other codecs) are left out. A group that begins after
// the played stream ended is the next link of a chain. A start page of another stream inside a
// link is a stray, unless that stream is Vorbis and goes on with its next page before the link's
// own stream does: then the link lost its end, and the next link begins at that start page.
// After the played stream ended, the pages of a stream whose start page never came (or of the
// played stream again, from a page that begins a Vorbis comment header) are a link whose start page
// was lost: it cannot be decoded, but its positions tell how much audio it held.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <vector>

#include "vorbisplug/ogg_page_index.h"

struct DecodedLink {
  size_t firstPage;   // the first start page of its group, its start page found inside a link, or
                      // its first page where its start page was lost
  uint32_t serial;    // of the Vorbis stream played
  bool startMissing;  // its start page was lost
};

enum class StartPage { Other, Vorbis, DamagedVorbis };

struct LinkPageTests {
  // What stream the start page of that index begins: one whose identification header libvorbis
  // takes, one whose first packet says Vorbis but is refused, or another.
  std::function<StartPage(size_t page)> startOf;
  // Whether the page of that index begins with a Vorbis comment header packet.
  std::function<bool(size_t page)> beginsComments;
};

// The links in file order.
std::vector<DecodedLink> findDecodedLinks(const std::vector<IndexedPage>& pages, const LinkPageTests& tests);
