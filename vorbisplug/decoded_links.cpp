/*
 * Walks the indexed pages once, in file order, building the links, and asks the tests only about
 * start pages and possible comment headers. Across pages it keeps whether the played stream has
 * ended, an open group of consecutive start pages, one pending stray start page, and the streams
 * begun and still running.
 */
#include "vorbisplug/decoded_links.h"

#include <cstdint>
#include <unordered_set>

std::vector<DecodedLink> findDecodedLinks(const std::vector<IndexedPage>& pages, const LinkPageTests& tests) {
  std::vector<DecodedLink> links;
  // Starting true lets the first start page open a group.
  bool linkEnded = true;
  bool groupStarting = false;  // only start pages since the group's first
  bool groupHasLink = false;
  size_t groupStart = 0;
  size_t groupDamaged = SIZE_MAX;  // the group's first stream that says it is Vorbis but is refused
  bool strayWaiting = false;   // a start page inside the link, not yet told a stray or a link
  bool strayVorbis = false;
  size_t stray = 0;
  std::unordered_set<uint32_t> begun;    // streams whose start page came
  std::unordered_set<uint32_t> running;  // ... and whose end page has not
  auto startLink = [&](size_t first, const IndexedPage& page, bool startMissing) {
    links.push_back({first, page.serial, startMissing});
    linkEnded = page.ends;
  };
  auto noteStream = [&](const IndexedPage& page) {
    if (page.begins) begun.insert(page.serial);
    if (page.ends)
      running.erase(page.serial);
    else if (page.begins)
      running.insert(page.serial);
  };
  auto endGroup = [&] {
    // A group with no accepted Vorbis stream but a damaged one still makes a link at the group's
    // first page, so its audio is counted.
    if (groupStarting && !groupHasLink && groupDamaged != SIZE_MAX) startLink(groupStart, pages[groupDamaged], false);
    groupStarting = false;
  };
  for (size_t index = 0; index < pages.size(); ++index) {
    const IndexedPage& page = pages[index];
    if (page.begins) {
      // A new group opens only once the played stream has ended; before that, a start page lies
      // inside the link.
      if (!groupStarting && linkEnded) {
        groupStarting = true;
        groupHasLink = false;
        groupStart = index;
        groupDamaged = SIZE_MAX;
        strayWaiting = false;
      }
      if (groupStarting) {
        if (!groupHasLink) {
          const StartPage start = tests.startOf(index);
          if (start == StartPage::Vorbis) {
            startLink(groupStart, page, false);
            groupHasLink = true;
          } else if (start == StartPage::DamagedVorbis && groupDamaged == SIZE_MAX) {
            groupDamaged = index;
          }
        }
      } else if (page.serial == links.back().serial) {
        linkEnded = linkEnded || page.ends;  // its own start page again
      } else {
        strayWaiting = true;
        strayVorbis = tests.startOf(index) == StartPage::Vorbis;
        stray = index;
      }
      noteStream(page);
      continue;
    }
    endGroup();
    if (strayWaiting && page.serial == pages[stray].serial) {
      // The stray becomes the next link only if it is Vorbis and this is its very next page, which
      // comes before the link's own stream goes on.
      if (strayVorbis && page.sequence == pages[stray].sequence + 1) {
        strayWaiting = false;
        startLink(stray, pages[stray], false);
        linkEnded = linkEnded || page.ends;
      }
      noteStream(page);
      continue;
    }
    // A page of a stream that is not running after the link ended: its stream never began, or the
    // played stream restarts at a comment header.
    const bool startLost = linkEnded && running.count(page.serial) == 0 &&
                           (begun.count(page.serial) == 0 ||
                            (!links.empty() && page.serial == links.back().serial && tests.beginsComments(index)));
    if (startLost) {
      strayWaiting = false;
      begun.insert(page.serial);
      if (!page.ends) running.insert(page.serial);
      startLink(index, page, true);
      continue;
    }
    noteStream(page);
    // Pages of left-out streams change nothing but the begun and running sets.
    if (links.empty() || page.serial != links.back().serial) continue;  // a stream left out
    strayWaiting = false;
    linkEnded = linkEnded || page.ends;
  }
  endGroup();
  return links;
}
