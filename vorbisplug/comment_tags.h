// Vorbis comment field names by tag index, shared by the encoder and the decoder.
#pragma once

// Null for an index outside 0..TAG_COUNT-1.
const char* commentTagName(int index);
