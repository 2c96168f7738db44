#pragma once
// What a watching friend would see of a display list: a mask of the 512 x 384 drawing space that
// records are added to from the last drawn backwards, so that a record which draws nothing there,
// or only under opaque records drawn after it, can be left out of the stream.

#include <cstdint>

struct t_sprite;

constexpr int STREAM_SPACE_WIDTH = 512;
constexpr int STREAM_SPACE_HEIGHT = 384;

// Both take a sprite whose quad is up to date (updateQuad() called since it last changed).
struct t_streamCover {
    // One bit per pixel: set where a record drawn later covers the pixel with opaque texels.
    uint64_t rows[STREAM_SPACE_HEIGHT][STREAM_SPACE_WIDTH / 64];

    void clear();
    // The sprite as the receiver draws it would change no pixel: it lies outside the drawing
    // space, has no area, or every pixel it touches is covered already.
    bool hides(const t_sprite& sprite) const;
    // Covers the pixels lying wholly inside the sprite when the receiver draws it opaque there: an
    // unrotated rectangle, or an unrotated image whose texels are all opaque, filtered to the
    // nearest texel, of a bank that keeps no pixels (and so is never edited or animated).
    void add(const t_sprite& sprite);
};
