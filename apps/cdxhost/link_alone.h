// A link of a chained stream decoded on its own, apart from the rest of the file: how much audio
// the decoder finds in it where the positions in the chain do not let it place that audio.
#pragma once

#include <cstdint>
#include <string>

#include "apps/cdxhost/stream_survey.h"
#include "vorbisplug/codec_interface.h"

// The samples the decoder gives for the link's pages alone, or -1 when they cannot be decoded
// that way (the file cannot be read again, or the link is too large to hold in memory).
int64_t samplesOfLinkAlone(const CodecInterface& codec, const std::string& path, const StreamLink& link);
