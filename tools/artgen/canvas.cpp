/*
 * Implements the Canvas drawing operations over a flat row-major pixel vector. Every write goes
 * through set, which drops pixels outside the picture, so shapes may be drawn partly off the edge
 * and are simply cut. blit, scaled and flippedX skip source pixels whose alpha byte is zero, so
 * sprites keep their holes, while fill, copyRect and set overwrite whatever is there. mix and
 * darker work on each 8-bit channel of the 0xAARRGGBB colour, and fromArt turns rows of palette
 * letters into a picture through paletteColour.
 */
#include "tools/artgen/canvas.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "tools/artgen/palette.h"

namespace artgen {

// A zero or negative width or height draws nothing, because the loops never run.
void Canvas::fill(int x, int y, int rw, int rh, Colour c) {
    for (int j = y; j < y + rh; ++j)
        for (int i = x; i < x + rw; ++i) set(i, j, c);
}

// Four one-pixel edges. The corners are painted twice, and a rectangle one pixel wide or high
// comes out as a plain line.
void Canvas::frame(int x, int y, int rw, int rh, Colour c) {
    fill(x, y, rw, 1, c);
    fill(x, y + rh - 1, rw, 1, c);
    fill(x, y, 1, rh, c);
    fill(x + rw - 1, y, 1, rh, c);
}

// Integer line that keeps an error term and includes both end points. For example, (3,4) to (7,8)
// sets the five diagonal pixels (3,4) through (7,8).
void Canvas::line(int x0, int y0, int x1, int y1, Colour c) {
    int dx = std::abs(x1 - x0), sx = x0 < x1 ? 1 : -1;
    int dy = -std::abs(y1 - y0), sy = y0 < y1 ? 1 : -1;
    int err = dx + dy;
    for (;;) {
        set(x0, y0, c);
        if (x0 == x1 && y0 == y1) break;
        int e2 = 2 * err;
        // dy is negative, so these two tests can both pass in one step, which moves diagonally.
        if (e2 >= dy) { err += dy; x0 += sx; }
        if (e2 <= dx) { err += dx; y0 += sy; }
    }
}

void Canvas::disc(int cx, int cy, int r, Colour c) { ellipse(cx, cy, r, r, c); }

// Dividing by rx*rx+rx rather than rx*rx widens the edge by about half a pixel. A disc of radius 1
// therefore fills a full 3 x 3 block, because the corner gives 1/2 + 1/2 = 1.
void Canvas::ellipse(int cx, int cy, int rx, int ry, Colour c) {
    for (int y = -ry; y <= ry; ++y)
        for (int x = -rx; x <= rx; ++x)
            if (float(x * x) / float(rx * rx + rx) + float(y * y) / float(ry * ry + ry) <= 1.0f) set(cx + x, cy + y, c);
}

void Canvas::ring(int cx, int cy, int r, Colour c) {
    for (int y = -r; y <= r; ++y)
        for (int x = -r; x <= r; ++x) {
            int d = x * x + y * y;
            // Uses the same widened radius as ellipse, so it matches the rim of a disc. For r = 3
            // it keeps the pixels with 6 < x*x+y*y <= 12.
            if (d <= r * r + r && d > (r - 1) * (r - 1) + (r - 1)) set(cx + x, cy + y, c);
        }
}

void Canvas::blit(const Canvas& src, int x, int y, int scale, bool flipX) {
    for (int j = 0; j < src.h; ++j)
        for (int i = 0; i < src.w; ++i) {
            Colour c = src.get(flipX ? src.w - 1 - i : i, j);
            // Any non-zero alpha copies the colour as it is, alpha included, so nothing is blended
            // with the destination.
            if (!(c >> 24)) continue;
            for (int b = 0; b < scale; ++b)
                for (int a = 0; a < scale; ++a) set(x + i * scale + a, y + j * scale + b, c);
        }
}

// Copies every pixel, transparent ones included, and source reads outside src come back as kClear.
void Canvas::copyRect(const Canvas& src, int sx, int sy, int sw, int sh, int dx, int dy) {
    for (int j = 0; j < sh; ++j)
        for (int i = 0; i < sw; ++i) set(dx + i, dy + j, src.get(sx + i, sy + j));
}

void Canvas::outline(Colour c) {
    // Neighbours are read from this copy, so outline pixels drawn in this pass never count as
    // opaque. Without it the outline would spread across the whole picture. Only the four side
    // neighbours are checked, so diagonal corners stay empty.
    Canvas copy = *this;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            if (copy.get(x, y) >> 24) continue;
            bool near = (copy.get(x - 1, y) >> 24) || (copy.get(x + 1, y) >> 24) || (copy.get(x, y - 1) >> 24) ||
                        (copy.get(x, y + 1) >> 24);
            if (near) set(x, y, c);
        }
}

void Canvas::shadeBottom(int fromRow, Colour c) {
    for (int y = fromRow; y < h; ++y)
        for (int x = 0; x < w; ++x)
            if (get(x, y) >> 24) set(x, y, mix(get(x, y), c, 0.35f));
}

// Goes through blit, so transparent pixels stay kClear in the new, cleared picture.
Canvas Canvas::scaled(int factor) const {
    Canvas out(w * factor, h * factor);
    out.blit(*this, 0, 0, factor);
    return out;
}

Canvas Canvas::flippedX() const {
    Canvas out(w, h);
    out.blit(*this, 0, 0, 1, true);
    return out;
}

void Canvas::gradient(Colour top, Colour bottom) {
    // t runs from 0 on the first row to exactly 1 on the last. A one-row picture gets the top
    // colour alone.
    for (int y = 0; y < h; ++y) fill(0, y, w, 1, mix(top, bottom, h > 1 ? float(y) / float(h - 1) : 0.0f));
}

Colour mix(Colour a, Colour b, float t) {
    auto ch = [&](int s) {
        float va = float((a >> s) & 0xFF), vb = float((b >> s) & 0xFF);
        return uint32_t(std::lround(va + (vb - va) * t)) << s;
    };
    return ch(24) | ch(16) | ch(8) | ch(0);
}

Colour darker(Colour c, float f) {
    auto ch = [&](int s) { return uint32_t(float((c >> s) & 0xFF) * f) << s; };
    // Keeps alpha and truncates the colour channels. For example, 0xC8 * 0.7 gives 0x8C.
    return (c & 0xFF000000u) | ch(16) | ch(8) | ch(0);
}

Canvas fromArt(const std::vector<std::string>& rows, int scale) {
    int w = 0;
    // The width comes from the longest row, so shorter rows leave their right-hand end clear.
    // Letters that map to an alpha-0 colour are skipped.
    for (const auto& r : rows) w = std::max(w, int(r.size()));
    Canvas c(w * scale, int(rows.size()) * scale);
    for (int y = 0; y < int(rows.size()); ++y)
        for (int x = 0; x < int(rows[y].size()); ++x) {
            Colour col = paletteColour(rows[y][x]);
            if (col >> 24) c.fill(x * scale, y * scale, scale, scale, col);
        }
    return c;
}

}  // namespace artgen
