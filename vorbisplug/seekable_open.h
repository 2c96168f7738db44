// What libvorbisfile 1.3.7 reads when it opens a file for seeking, walked over the file's page
// index before the library opens it. The library finds the links of a chained file one after
// another: from where a link's headers end it bisects for a page of a serial the link did not
// start with, and reads the next link's headers there. A link whose headers it refuses there
// makes the whole open fail, and the library then leaks what it gathered of the links before (a
// list of serials, set-ups). So the decoder lets the library see the file only up to the first
// link it would refuse, and the library opens what comes before; a page inside a link that the
// library would take for the start of the next one is hidden from it.
#pragma once

#include <cstdint>
#include <cstdio>
#include <vector>

#include "vorbisplug/link_serials.h"
#include "vorbisplug/ogg_page_index.h"

struct HiddenPage {
  int64_t offset, size;
};

// What the library may see of the file for it to take every link it finds.
struct SeekableView {
  int64_t end = -1;  // a refused link's first page; -1 for the whole file
  // Pages inside a link where the library would look for the next link (a stray start page of
  // another stream, a page of another stream), hidden from it so that it finds the real one. Each
  // is hidden whole: a page's body can hold what reads as a page once its header is gone.
  std::vector<HiddenPage> hiddenPages;  // in file order
};

// The view of a file of fileSize bytes. With the first link refused, the open fails cleanly: the
// view is the whole file. A file that needs more than a few dozen pages hidden or ends found ends
// where its first link is first interrupted.
SeekableView seekableView(FILE* stream, const std::vector<IndexedPage>& pages, const LinkSerials& serials,
                          int64_t fileSize);
