/*
 * Builds the window icon as a 32 x 32 picture and writes it by hand as a Windows .ico file.
 * writeIcon first assembles the image block: a BITMAPINFOHEADER, bottom-up colour rows and then a
 * 1-bit AND mask. It then puts a 6-byte file header and one 16-byte directory entry in front of
 * that block.
 */
#include "tools/artgen/icon.h"

#include <cstdint>
#include <fstream>
#include <stdexcept>
#include <vector>

#include "tools/artgen/palette.h"
#include "tools/artgen/sprites.h"

namespace artgen {
namespace {

// Little-endian byte order, as the ICO and BMP headers require: put16(b, 0x1234) appends 0x34 then
// 0x12.
void put16(std::vector<uint8_t>& b, uint32_t v) { b.push_back(v & 0xFF); b.push_back((v >> 8) & 0xFF); }
void put32(std::vector<uint8_t>& b, uint32_t v) { put16(b, v & 0xFFFF); put16(b, v >> 16); }

}  // namespace

Canvas iconPicture() {
    Canvas c(32, 32);
    c.fill(1, 1, 30, 30, pal::navy);
    c.fill(1, 1, 30, 2, pal::blue);
    c.frame(0, 0, 32, 32, pal::ink);
    // The 16 x 16 portrait frame of the hero goes over the framed tile at the top-left corner,
    // with a last argument of 2.
    c.blit(sprites::hero(5), 0, 0, 2);
    return c;
}

void writeIcon(const std::string& path) {
    const int n = 32;
    Canvas pic = iconPicture();
    std::vector<uint8_t> dib;
    put32(dib, 40);          // BITMAPINFOHEADER size
    put32(dib, n);
    put32(dib, n * 2);       // colour rows plus mask rows
    put16(dib, 1);
    put16(dib, 32);
    put32(dib, 0);           // no compression
    // Bytes of image data: 32 * 32 * 4 = 4096 colour bytes plus 32 mask rows of 4 bytes = 4224.
    put32(dib, n * n * 4 + n * 4);
    put32(dib, 0); put32(dib, 0); put32(dib, 0); put32(dib, 0);
    for (int y = n - 1; y >= 0; --y)  // bottom-up, blue green red alpha
        for (int x = 0; x < n; ++x) {
            Colour c = pic.get(x, y);
            dib.push_back(c & 0xFF);
            dib.push_back((c >> 8) & 0xFF);
            dib.push_back((c >> 16) & 0xFF);
            dib.push_back((c >> 24) & 0xFF);
        }
    for (int y = n - 1; y >= 0; --y) {  // AND mask: 1 bit per pixel, rows padded to 4 bytes
        uint32_t bits = 0;
        for (int x = 0; x < n; ++x)
            if (!(pic.get(x, y) >> 24)) bits |= 1u << (31 - x);
        // The word is stored high byte first, so the leftmost pixel ends up in the top bit of the
        // row's first byte. That is the order the mask format reads.
        dib.push_back(bits >> 24); dib.push_back((bits >> 16) & 0xFF); dib.push_back((bits >> 8) & 0xFF); dib.push_back(bits & 0xFF);
    }
    std::vector<uint8_t> file;
    put16(file, 0); put16(file, 1); put16(file, 1);  // reserved, type icon, one image
    // Width and height bytes (32 each), then a colour count of 0 and a reserved 0.
    file.push_back(n); file.push_back(n); file.push_back(0); file.push_back(0);
    put16(file, 1); put16(file, 32);
    put32(file, uint32_t(dib.size()));
    // The image block starts after the 6-byte header and the single 16-byte directory entry, at
    // byte 22.
    put32(file, 6 + 16);
    file.insert(file.end(), dib.begin(), dib.end());
    std::ofstream f(path, std::ios::binary);
    f.write(reinterpret_cast<const char*>(file.data()), std::streamsize(file.size()));
    // The stream is checked after opening and writing together, so a failure at either step raises
    // the same error.
    if (!f) throw std::runtime_error("cannot write " + path);
}

}  // namespace artgen
