#pragma once
// A plain RGBA picture with the few drawing operations the pixel art needs.
#include <cstdint>
#include <string>
#include <vector>

namespace artgen {

// 0xAARRGGBB; alpha 0 is transparent.
using Colour = uint32_t;

constexpr Colour rgb(uint32_t v) { return 0xFF000000u | v; }
constexpr Colour kClear = 0;

struct Canvas {
    int w = 0, h = 0;
    std::vector<Colour> px;

    Canvas() = default;
    Canvas(int width, int height, Colour fill = kClear) : w(width), h(height), px(size_t(width) * height, fill) {}

    bool inside(int x, int y) const { return x >= 0 && y >= 0 && x < w && y < h; }
    Colour get(int x, int y) const { return inside(x, y) ? px[size_t(y) * w + x] : kClear; }
    void set(int x, int y, Colour c) { if (inside(x, y)) px[size_t(y) * w + x] = c; }
    // Paints over only where the colour is not transparent.
    void plot(int x, int y, Colour c) { if (c >> 24) set(x, y, c); }

    void fill(int x, int y, int rw, int rh, Colour c);
    void frame(int x, int y, int rw, int rh, Colour c);
    void line(int x0, int y0, int x1, int y1, Colour c);
    void disc(int cx, int cy, int r, Colour c);
    void ring(int cx, int cy, int r, Colour c);
    void ellipse(int cx, int cy, int rx, int ry, Colour c);
    // Copies src with its transparency, scaled up by a whole factor.
    void blit(const Canvas& src, int x, int y, int scale = 1, bool flipX = false);
    void copyRect(const Canvas& src, int sx, int sy, int sw, int sh, int dx, int dy);
    // A one-pixel dark outline around every opaque area (the house style of every sprite).
    void outline(Colour c);
    void shadeBottom(int fromRow, Colour c);
    Canvas scaled(int factor) const;
    Canvas flippedX() const;
    // Vertical two-colour gradient across the whole picture.
    void gradient(Colour top, Colour bottom);
};

Colour mix(Colour a, Colour b, float t);
Colour darker(Colour c, float f = 0.7f);

// Draws an ASCII sprite: every row a string, every character a palette letter ('.' = clear).
Canvas fromArt(const std::vector<std::string>& rows, int scale = 1);

}  // namespace artgen
