/*
 * Maps a tag index to its Vorbis comment field name, giving null outside the table.
 */
#include "vorbisplug/comment_tags.h"

#include "vorbisplug/codec_interface.h"

namespace {
constexpr const char* kTagNames[TAG_COUNT] = {
    "ALBUM", "AUTHOR", "COPYRIGHT", "DATE", "DESCRIPTION", "GENRE",
    "LOCATION", "ORGANIZATION", "TITLE", "URL", "VERSION", "SOFTWARE"};
}

const char* commentTagName(int index) {
  return index >= 0 && index < TAG_COUNT ? kTagNames[index] : nullptr;
}
