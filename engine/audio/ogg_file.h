#pragma once
#include <cstdio>

// The library's own static callback tables are unused here and would only trip the warnings.
#define OV_EXCLUDE_STATIC_CALLBACKS
#include <vorbis/vorbisfile.h>

// Read, seek and tell through a FILE* opened by the caller; no close, the caller closes it.
extern const ov_callbacks oggFileCallbacks;
