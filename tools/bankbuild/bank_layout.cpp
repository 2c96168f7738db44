/*
 * Turns a parsed manifest into packed textures, and the packed layout into IDB file bytes.
 * layOutBank walks the images in index order and splits them into runs at each image that asks for
 * a new texture. For each run it picks a texture width, shelves as many images as fit, copies them
 * with gutters into a power-of-two texture, and records each image's rectangle and coordinates.
 * writeIdb then writes the finished layout through ByteWriter, reordering pixels into the file's
 * byte order and deflating each texture when compression is on.
 */
#include "tools/bankbuild/bank_layout.h"

#include <zlib.h>

#include <algorithm>
#include <cstring>
#include <stdexcept>

namespace {

// Smallest power of two not below v; any v of 1 or less gives 1, and 34 gives 64.
int powerOfTwoAtLeast(int v)
{
    int p = 1;
    while (p < v)
        p <<= 1;
    return p;
}

struct Spot {
    int x, y;
};

// Result of one shelving pass: how many images from the start of the range were placed, their
// top-left spots (gutter included) in order, and the area they cover.
struct ShelfRun {
    int placed = 0;
    int usedWidth = 0;
    int usedHeight = 0;
    std::vector<Spot> spots;
};

// Shelves left to right, top to bottom, in index order, from image `from` up to `end`.
ShelfRun shelve(const Manifest& m, size_t from, size_t end, int width, int heightLimit)
{
    // Stops at the first image that is wider than the texture or would pass heightLimit, so only a
    // prefix of the range is placed; e.g. width 64, gutter 1 and 30x30 images (32 each) go to
    // (0,0), (32,0), then (0,32) on a new shelf.
    ShelfRun run;
    int x = 0, shelfY = 0, shelfH = 0;
    for (size_t i = from; i < end; i++) {
        const Picture& p = m.images[i].picture;
        int w = p.width + 2 * m.gutter, h = p.height + 2 * m.gutter;
        if (w > width)
            break;
        // A shelf is as tall as its tallest image so far, and a new shelf starts right below it.
        if (x + w > width) {
            shelfY += shelfH;
            x = 0;
            shelfH = 0;
        }
        if (shelfY + h > heightLimit)
            break;
        run.spots.push_back({x, shelfY});
        x += w;
        shelfH = std::max(shelfH, h);
        run.usedWidth = std::max(run.usedWidth, x);
        run.usedHeight = std::max(run.usedHeight, shelfY + shelfH);
        run.placed++;
    }
    return run;
}

// Copies image so its top-left lands at (x+gutter, y+gutter), and fills the gutter ring by
// clamping source coordinates; with gutter 2, the columns at dx -2 and -1 repeat column 0. The
// image must be at least 1x1 so the clamp bounds stay ordered, and the spot must leave room for
// the whole ring inside texture.
void blitWithGutter(Picture& texture, const Picture& image, int x, int y, int gutter)
{
    for (int dy = -gutter; dy < image.height + gutter; dy++) {
        int sy = std::clamp(dy, 0, image.height - 1);
        for (int dx = -gutter; dx < image.width + gutter; dx++) {
            int sx = std::clamp(dx, 0, image.width - 1);
            std::memcpy(texture.at(x + gutter + dx, y + gutter + dy), image.at(sx, sy), 4);
        }
    }
}

struct ByteWriter {
    std::vector<uint8_t> bytes;

    // Tags are exactly four characters, written with no terminator.
    void tag(const char* t) { bytes.insert(bytes.end(), t, t + 4); }
    // Low byte first, so the file is little-endian whatever the host order; negative values go out
    // as their two's-complement bits.
    void i32(int32_t v)
    {
        uint32_t u = uint32_t(v);
        for (int i = 0; i < 4; i++)
            bytes.push_back(uint8_t(u >> (8 * i)));
    }
    // Writes the float's raw bit pattern through the same little-endian path.
    void f32(float v)
    {
        uint32_t u;
        std::memcpy(&u, &v, 4);
        i32(int32_t(u));
    }
    void raw(const std::vector<uint8_t>& data) { bytes.insert(bytes.end(), data.begin(), data.end()); }
};

// Reorders each RGBA pixel to B,G,R and keeps A only at 4 bytes per pixel; at 3, alpha is dropped.
std::vector<uint8_t> filePixels(const Picture& picture, int bytesPerPixel)
{
    std::vector<uint8_t> out;
    out.reserve(size_t(picture.width) * size_t(picture.height) * size_t(bytesPerPixel));
    for (size_t i = 0; i < picture.rgba.size(); i += 4) {
        out.push_back(picture.rgba[i + 2]);
        out.push_back(picture.rgba[i + 1]);
        out.push_back(picture.rgba[i + 0]);
        if (bytesPerPixel == 4)
            out.push_back(picture.rgba[i + 3]);
    }
    return out;
}

std::vector<uint8_t> deflateAll(const std::vector<uint8_t>& data)
{
    // compressBound gives a buffer that deflate can never overrun. Level 9 is zlib's strongest,
    // and the buffer is then shrunk to the size actually written.
    uLongf size = compressBound(uLong(data.size()));
    std::vector<uint8_t> out(size);
    if (compress2(out.data(), &size, data.data(), uLong(data.size()), 9) != Z_OK)
        throw std::runtime_error("zlib could not compress a texture");
    out.resize(size);
    return out;
}

} // namespace

BankLayout layOutBank(const Manifest& m)
{
    BankLayout layout;
    layout.compress = m.compress;
    layout.bytesPerPixel = m.bytesPerPixel;
    layout.animationHeader = m.animationHeader;
    layout.animations = m.animations;
    layout.images.resize(m.images.size());

    // next is the first image not yet placed; each pass makes one texture and moves on by however
    // many images it took.
    size_t next = 0;
    while (next < m.images.size()) {
        // The run of images that may share this texture ends where a new texture is asked for.
        size_t end = next + 1;
        while (end < m.images.size() && !m.images[end].startsTexture)
            end++;
        // widest includes the gutter on both sides, and it sets the smallest width worth trying.
        int widest = 0;
        for (size_t i = next; i < end; i++)
            widest = std::max(widest, m.images[i].picture.width + 2 * m.gutter);
        // The narrowest power-of-two width that holds the whole run in a square or flatter texture.
        int width = m.maxTexture;
        // Each trial is a square of side w. If no side below maxTexture holds the whole run, width
        // stays at maxTexture.
        for (int w = powerOfTwoAtLeast(widest); w < m.maxTexture; w <<= 1) {
            ShelfRun trial = shelve(m, next, end, w, w);
            if (trial.placed == int(end - next)) {
                width = w;
                break;
            }
        }
        // With the full height allowed, images that still do not fit are left for the next pass,
        // which begins a further texture even though they did not ask for one.
        ShelfRun run = shelve(m, next, end, width, m.maxTexture);
        if (run.placed == 0)
            throw std::runtime_error(m.images[next].origin + ": image does not fit a texture");
        LaidTexture texture;
        // Each side is rounded up from what is used, so the texture can be narrower than width;
        // e.g. 40x96 used gives 64x128.
        texture.picture = Picture(powerOfTwoAtLeast(run.usedWidth), powerOfTwoAtLeast(run.usedHeight));
        const int textureIndex = int(layout.textures.size());
        const float tw = float(texture.picture.width), th = float(texture.picture.height);
        for (int k = 0; k < run.placed; k++) {
            const Picture& p = m.images[next + size_t(k)].picture;
            Spot s = run.spots[size_t(k)];
            blitWithGutter(texture.picture, p, s.x, s.y, m.gutter);
            LaidImage& image = layout.images[next + size_t(k)];
            image.texture = textureIndex;
            // The stored rectangle excludes the gutter, which fills the first gutter pixels of the
            // spot.
            image.left = s.x + m.gutter;
            image.top = s.y + m.gutter;
            image.right = image.left + p.width;
            image.bottom = image.top + p.height;
            // Coordinates on pixel edges: nearest filtering then samples exactly the image's texels.
            image.uLeft = float(image.left) / tw;
            image.uRight = float(image.right) / tw;
            image.vTop = float(image.top) / th;
            image.vBottom = float(image.bottom) / th;
        }
        layout.textures.push_back(std::move(texture));
        next += size_t(run.placed);
    }
    return layout;
}

std::vector<uint8_t> writeIdb(const BankLayout& layout)
{
    // Each section and record opens with an upper-case tag and closes with its lower-case form. A
    // texture record holds its index, width, height and bytes per pixel among fixed zero fields,
    // then its pixels; the pixels are prefixed by their packed size only when compressed.
    ByteWriter w;
    w.tag("IDB ");
    w.tag("TEXL");
    w.i32(int32_t(layout.textures.size()));
    for (size_t i = 0; i < layout.textures.size(); i++) {
        const Picture& p = layout.textures[i].picture;
        w.tag(layout.compress ? "TEXC" : "TEX ");
        w.i32(int32_t(i));
        w.i32(0);
        w.i32(p.width);
        w.i32(p.height);
        w.i32(0);
        w.i32(layout.bytesPerPixel);
        std::vector<uint8_t> pixels = filePixels(p, layout.bytesPerPixel);
        // Raw records carry no length field, so their size is only implied by width x height x
        // bytes per pixel.
        if (layout.compress) {
            std::vector<uint8_t> packed = deflateAll(pixels);
            w.i32(int32_t(packed.size()));
            w.raw(packed);
        } else {
            w.raw(pixels);
        }
        w.tag("tex ");
    }
    w.tag("texl");
    w.tag("IMGS");
    w.i32(int32_t(layout.images.size()));
    // Images go out in index order, each with its coordinates, then its pixel rectangle, then its
    // texture index.
    for (const LaidImage& image : layout.images) {
        w.tag("IMG ");
        w.i32(0);
        w.f32(image.uLeft);
        w.f32(image.vTop);
        w.f32(image.uRight);
        w.f32(image.vBottom);
        w.i32(image.left);
        w.i32(image.top);
        w.i32(image.right);
        w.i32(image.bottom);
        w.i32(image.texture);
        w.tag("img ");
    }
    w.tag("imgs");
    w.tag("LIMS");
    // The animation count is followed by the manifest's header value, then each animation's frame
    // count, its value, and its image/value pairs.
    w.i32(int32_t(layout.animations.size()));
    w.i32(layout.animationHeader);
    for (const ManifestAnimation& a : layout.animations) {
        w.tag("LIMG");
        w.i32(int32_t(a.frames.size()));
        w.i32(a.value);
        for (const ManifestFrame& f : a.frames) {
            w.i32(f.image);
            w.i32(f.value);
        }
        w.tag("limg");
    }
    w.tag("lims");
    w.tag("idb ");
    return std::move(w.bytes);
}
