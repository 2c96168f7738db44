#include "vorbisplug/decoded_links.h"

std::vector<DecodedLink> findDecodedLinks(const std::vector<IndexedPage>& pages,
                                          const std::function<bool(size_t page)>& beginsVorbis, size_t most) {
  std::vector<DecodedLink> links;
  bool linkEnded = true;
  bool groupStarting = false;  // only start pages since the group's first
  bool groupHasLink = false;
  size_t groupStart = 0;
  bool strayWaiting = false;   // a start page inside the link, not yet told a stray or a link
  bool strayVorbis = false;
  size_t stray = 0;
  auto startLink = [&](size_t first, const IndexedPage& page) {
    links.push_back({first, page.serial});
    linkEnded = page.ends;
  };
  for (size_t index = 0; index < pages.size() && links.size() < most; ++index) {
    const IndexedPage& page = pages[index];
    if (page.begins) {
      if (!groupStarting && linkEnded) {
        groupStarting = true;
        groupHasLink = false;
        groupStart = index;
        strayWaiting = false;
      }
      if (groupStarting) {
        if (!groupHasLink && beginsVorbis(index)) {
          startLink(groupStart, page);
          groupHasLink = true;
        }
      } else if (page.serial == links.back().serial) {
        linkEnded = linkEnded || page.ends;  // its own start page again
      } else {
        strayWaiting = true;
        strayVorbis = beginsVorbis(index);
        stray = index;
      }
      continue;
    }
    groupStarting = false;
    if (strayWaiting && page.serial == pages[stray].serial) {
      if (strayVorbis && page.sequence == pages[stray].sequence + 1) {
        strayWaiting = false;
        startLink(stray, pages[stray]);
        linkEnded = linkEnded || page.ends;
      }
      continue;
    }
    if (links.empty() || page.serial != links.back().serial) continue;  // a stream left out
    strayWaiting = false;
    linkEnded = linkEnded || page.ends;
  }
  return links;
}
