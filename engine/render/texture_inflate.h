#pragma once
// Inflation of compressed texture records, in fixed 8 KiB pieces.

#include <cstddef>

class tv_file;

constexpr int inflatePiece = 8192;

// Inflates the next packedSize bytes of the file into a new tracked block of size bytes (the
// texture's pixels, named as t_texture::inflate names its output) and leaves the file after the
// packed data. Nothing is written past the block. A corrupt or mis-sized stream gives null, with
// *failure set to the message the real inflation ends the program with, and frees the block.
unsigned char* inflateTexturePixels(tv_file& file, int packedSize, int size, const char** failure);

// The same inflation, keeping nothing: null when the stream inflates to exactly size bytes, else
// the message. For textures whose pixels are only wanted later.
const char* checkTextureStream(tv_file& file, int packedSize, int size);

// Swaps red and blue in count pixels of 3 or 4 bytes (t_texture::swapRedBlue).
void swapRedBlueBytes(unsigned char* pixels, size_t count, int bytesPerPixel);
