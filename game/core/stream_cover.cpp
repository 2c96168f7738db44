// The cover mask of the display-list stream.
#include "game/core/stream_cover.h"

#include "engine/render/image_bank.h"
#include "engine/render/sprite.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace {

constexpr int WORDS = STREAM_SPACE_WIDTH / 64;

struct Bounds {
    float x0, y0, x1, y1;
};

// The quad's extent in the drawing space (rotated quads included), of a sprite whose corners
// and drawn image are up to date.
Bounds boundsOf(const t_sprite& s)
{
    Bounds b{s.cornerX[0], s.cornerY[0], s.cornerX[0], s.cornerY[0]};
    for (int i = 1; i < 4; i++) {
        b.x0 = std::min(b.x0, s.cornerX[i]);
        b.x1 = std::max(b.x1, s.cornerX[i]);
        b.y0 = std::min(b.y0, s.cornerY[i]);
        b.y1 = std::max(b.y1, s.cornerY[i]);
    }
    return b;
}

int clampTo(float v, int high) { return v <= 0 ? 0 : (v >= float(high) ? high : int(v)); }

// Mask of bits [from, to) of the 64-bit word that holds bit `word * 64`.
uint64_t bitsOf(int word, int from, int to)
{
    const int lo = std::max(from - word * 64, 0), hi = std::min(to - word * 64, 64);
    if (lo >= hi)
        return 0;
    const uint64_t upTo = hi == 64 ? ~uint64_t(0) : (uint64_t(1) << hi) - 1;
    return upTo & ~((uint64_t(1) << lo) - 1);
}

bool drawsOpaque(const t_sprite& s)
{
    if (s.angle != 0)
        return false;
    if (!s.imgDrawn)
        return !s.bank; // a rectangle: drawn untextured, at full alpha on the receiving side
    const t_texture* t = s.imgDrawn->texture;
    return s.imgDrawn->opaque && t && !t->smooth && !t->pixels && !t->packedPixels;
}

} // namespace

void t_streamCover::clear() { std::memset(rows, 0, sizeof rows); }

bool t_streamCover::hides(const t_sprite& placed) const
{
    const Bounds b = boundsOf(placed);
    if (!(b.x0 < b.x1 && b.y0 < b.y1))
        return true;
    // Every pixel the quad reaches into, in part or whole.
    const int x0 = clampTo(std::floor(b.x0), STREAM_SPACE_WIDTH), x1 = clampTo(std::ceil(b.x1), STREAM_SPACE_WIDTH);
    const int y0 = clampTo(std::floor(b.y0), STREAM_SPACE_HEIGHT), y1 = clampTo(std::ceil(b.y1), STREAM_SPACE_HEIGHT);
    for (int y = y0; y < y1; y++)
        for (int w = x0 / 64; w < WORDS && w * 64 < x1; w++) {
            const uint64_t want = bitsOf(w, x0, x1);
            if ((rows[y][w] & want) != want)
                return false;
        }
    return true;
}

void t_streamCover::add(const t_sprite& placed)
{
    if (!drawsOpaque(placed))
        return;
    const Bounds b = boundsOf(placed);
    // Only the pixels wholly inside the quad.
    const int x0 = clampTo(std::ceil(b.x0), STREAM_SPACE_WIDTH), x1 = clampTo(std::floor(b.x1), STREAM_SPACE_WIDTH);
    const int y0 = clampTo(std::ceil(b.y0), STREAM_SPACE_HEIGHT), y1 = clampTo(std::floor(b.y1), STREAM_SPACE_HEIGHT);
    for (int y = y0; y < y1; y++)
        for (int w = x0 / 64; w < WORDS && w * 64 < x1; w++)
            rows[y][w] |= bitsOf(w, x0, x1);
}
