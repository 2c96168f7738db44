#pragma once
// The 256 x 256 pictures that user content edits in place inside image banks (hero picture,
// character selection, custom tileset, background slots, preview scratch pictures). Pixels are
// 32-bit values in the banks' upload order (bytes red, green, blue, alpha).

#include <cstdint>

struct t_idb;
struct t_texture;

constexpr int PICTURE_SIZE = 256;
constexpr int PICTURE_PIXELS = PICTURE_SIZE * PICTURE_SIZE;
constexpr int PICTURE_BYTES = PICTURE_PIXELS * 4;

// The texture when the bank holds it as a 256 x 256 RGBA picture with its pixels in memory, else
// null (bank not loaded, or not the shape the editors rely on).
t_texture* bankPictureTexture(t_idb& bank, int texture);
uint32_t* bankPicture(t_idb& bank, int texture);
// Sends the picture's pixels to its GL texture again, keeping them in memory.
void uploadBankPicture(t_idb& bank, int texture);

// Bytes 0 and 2 of a pixel exchanged (red and blue).
inline uint32_t swapRedBlueOf(uint32_t v) { return (v & 0xFF00FF00u) | ((v >> 16) & 0xFFu) | ((v & 0xFFu) << 16); }

// Resets a characters-bank scratch texture from its clean copy taken at start-up, with red and
// blue exchanged into the order the PNG writer reads (red in bits 16..23). Null when the bank
// does not hold the picture.
uint32_t* resetPreviewPicture(int texture);

// Exports the scratch texture as PNG and writes it unpacked to the Cloud under cloudName;
// cloudName on success, null on failure.
const char* writePreviewPicture(int texture, const char* cloudName);
