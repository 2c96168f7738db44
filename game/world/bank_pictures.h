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
