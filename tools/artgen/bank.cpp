/*
 * Builds an image bank and writes it to disk. A Bank holds textures and the rectangles (images)
 * cut from them. placeAt clears a spot on a texture, draws a canvas there and records its
 * rectangle through addRect. Packer calls placeAt for each image in turn, filling shelves left to
 * right and opening a new texture when one is full. writeBank saves one PNG per texture plus a
 * text manifest. contactSheet draws every image on a labelled grid so a bank can be checked by
 * eye.
 */
#include "tools/artgen/bank.h"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <stdexcept>

#include "tools/artgen/font.h"
#include "tools/artgen/palette.h"
#include "tools/artgen/png_write.h"

namespace artgen {

// Texture indices follow the order of addition, so the first texture is 0 and the next is 1.
int Bank::addTexture(int w, int h, int bytesPerPixel) {
    textures.push_back({Canvas(w, h), bytesPerPixel});
    return int(textures.size()) - 1;
}

// Throws unless the whole canvas lies inside the texture. The spot is cleared before the blit, so
// nothing painted there earlier stays under the image's clear texels.
int Bank::placeAt(int texture, int x, int y, const Canvas& c, const std::string& label) {
    Canvas& t = textures.at(texture).pixels;
    if (x < 0 || y < 0 || x + c.w > t.w || y + c.h > t.h)
        throw std::runtime_error(name + ": image '" + label + "' does not fit its texture");
    t.fill(x, y, c.w, c.h, kClear);
    t.blit(c, x, y);
    return addRect(texture, x, y, x + c.w, y + c.h, label);
}

// No bounds check here. Image indices follow the order of addition, whether the image came through
// placeAt or was recorded directly.
int Bank::addRect(int texture, int x0, int y0, int x1, int y1, const std::string& label) {
    images.push_back({texture, x0, y0, x1, y1, label});
    return int(images.size()) - 1;
}

// Only the image itself must fit the texture side; the one-pixel gap is counted in the cursor
// alone. Example on 256 x 256: a first 30 x 20 image opens texture 0 and lands at (0,0), leaving
// x_ = 31 and shelf_ = 21. A 240-wide image next fails 31 + 241 <= 256, so it starts a new shelf
// at (0,21).
int Packer::add(const Canvas& c, const std::string& label) {
    if (c.w > size_ || c.h > size_) throw std::runtime_error(bank_.name + ": image '" + label + "' is too big");
    // One pixel of clear space around every image keeps linear filtering from bleeding neighbours in.
    int w = c.w + 1, h = c.h + 1;
    if (texture_ < 0 || x_ + w > size_) {
        x_ = 0;
        y_ += shelf_;
        shelf_ = 0;
    }
    // On the first call texture_ is -1, so this also opens the first texture.
    if (texture_ < 0 || y_ + h > size_) {
        texture_ = bank_.addTexture(size_, size_, bpp_);
        x_ = y_ = shelf_ = 0;
    }
    int index = bank_.placeAt(texture_, x_, y_, c, label);
    x_ += w;
    shelf_ = std::max(shelf_, h);
    return index;
}

// Writes the PNGs into <dir>/<name>/ and the manifest as <dir>/<name>.bank. A texture line holds
// its index, file, width, height and bytes per pixel. An image line holds its index, texture,
// corners and label.
void writeBank(const std::string& dir, const Bank& bank) {
    namespace fs = std::filesystem;
    fs::path folder = fs::path(dir) / bank.name;
    fs::create_directories(folder);
    std::ofstream m(fs::path(dir) / (bank.name + ".bank"));
    if (!m) throw std::runtime_error("cannot write the manifest of " + bank.name);
    m << "# bank " << bank.name << ": textures, then images (texture x0 y0 x1 y1 label)\n";
    m << "bank " << bank.name << "\n";
    for (size_t t = 0; t < bank.textures.size(); ++t) {
        std::string file = bank.name + "/tex" + std::to_string(t) + ".png";
        writePng((fs::path(dir) / file).string(), bank.textures[t].pixels);
        m << "texture " << t << " " << file << " " << bank.textures[t].pixels.w << " " << bank.textures[t].pixels.h
          << " bpp " << bank.textures[t].bytesPerPixel << "\n";
    }
    for (size_t i = 0; i < bank.images.size(); ++i) {
        const BankImage& im = bank.images[i];
        m << "image " << i << " " << im.texture << " " << im.x0 << " " << im.y0 << " " << im.x1 << " " << im.y1 << " "
          << (im.label.empty() ? "-" : im.label) << "\n";
    }
    // A second check catches write errors from any of the lines streamed above.
    if (!m) throw std::runtime_error("cannot write the manifest of " + bank.name);
}

// Cells are 72 px wide in 16 columns, under a 20-px title band. 384 images give 24 rows and a 1152
// x 1748 sheet. Each picture gets a 68 x 60 area. It shrinks by whole steps until it fits: 212 x
// 22 needs shrink 4, giving 53 x 5. Small pictures may double: 16 x 16 becomes 32 x 32.
Canvas contactSheet(const Bank& bank) {
    // Cells big enough for most images; larger ones are shrunk by whole steps to fit.
    const int cell = 72, cols = 16;
    int rows = (int(bank.images.size()) + cols - 1) / cols;
    Canvas sheet(cols * cell, rows * cell + 20, pal::night);
    std::u32string title;
    // Bytes pass through unsigned char so toupper is defined for values above 127.
    for (char ch : bank.name) title += char32_t(std::toupper(static_cast<unsigned char>(ch)));
    drawLabel(sheet, 4, 4, title, pal::yellow, 2);
    for (size_t i = 0; i < bank.images.size(); ++i) {
        const BankImage& im = bank.images[i];
        int cx = int(i % cols) * cell, cy = 20 + int(i / cols) * cell;
        // Checkerboard so transparent areas show.
        for (int y = 0; y < cell - 12; y += 4)
            for (int x = 0; x < cell - 4; x += 4)
                sheet.fill(cx + 2 + x, cy + 10 + y, 4, 4, ((x + y) / 4) % 2 ? rgb(0x303048) : rgb(0x282840));
        const Canvas& tex = bank.textures[im.texture].pixels;
        int w = im.x1 - im.x0, h = im.y1 - im.y0;
        int shrink = 1, grow = 1;
        while (w / shrink > cell - 4 || h / shrink > cell - 12) ++shrink;
        while (shrink == 1 && w * (grow + 1) <= cell - 4 && h * (grow + 1) <= cell - 12 && grow < 2) ++grow;
        for (int y = 0; y < h * grow / shrink; ++y)
            for (int x = 0; x < w * grow / shrink; ++x) {
                // Nearest-texel sampling: each sheet pixel reads texel x * shrink / grow of the
                // image.
                Colour c = tex.get(im.x0 + x * shrink / grow, im.y0 + y * shrink / grow);
                // Pictures stored at 3 bytes per pixel are shown fully opaque, whatever alpha
                // their canvas holds.
                if (bank.textures[im.texture].bytesPerPixel == 3) c |= 0xFF000000u;
                sheet.plot(cx + 2 + x, cy + 10 + y, c);
            }
        std::u32string num;
        for (char ch : std::to_string(i)) num += char32_t(ch);
        drawLabel(sheet, cx + 2, cy + 1, num, pal::mist, 1, false);
    }
    return sheet;
}

}  // namespace artgen
