/*
 * Writes a Canvas as an 8-bit RGBA PNG through libpng. writePng opens the file and unpacks each
 * 32-bit pixel into red, green, blue and alpha bytes. It then builds one row pointer per line and
 * passes these to encode, which drives libpng. Any failure, whether opening the file or encoding,
 * becomes a std::runtime_error naming the path.
 */
#include "tools/artgen/png_write.h"

#include <png.h>

#include <cstdio>
#include <memory>
#include <stdexcept>
#include <vector>

namespace artgen {

namespace {

// Kept free of C++ objects: libpng reports errors by longjmp back into this frame.
bool encode(FILE* f, int w, int h, png_bytep* rows) {
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    if (!png) return false;
    png_infop info = png_create_info_struct(png);
    if (!info) {
        png_destroy_write_struct(&png, nullptr);
        return false;
    }
    // libpng jumps back here on an error raised by any later call. Both structures are freed
    // before false is returned, and writePng turns that into an exception.
    if (setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, &info);
        return false;
    }
    png_init_io(png, f);
    png_set_compression_level(png, 3);  // build speed matters more than a few kilobytes
    png_set_IHDR(png, info, png_uint_32(w), png_uint_32(h), 8, PNG_COLOR_TYPE_RGBA, PNG_INTERLACE_NONE,
                 PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_write_info(png, info);
    png_write_image(png, rows);
    png_write_end(png, nullptr);
    png_destroy_write_struct(&png, &info);
    return true;
}

}  // namespace

void writePng(const std::string& path, const Canvas& c) {
    // The unique_ptr closes the file on every path out of writePng, including the exceptions
    // thrown below.
    std::unique_ptr<FILE, int (*)(FILE*)> f(std::fopen(path.c_str(), "wb"), &std::fclose);
    if (!f) throw std::runtime_error("cannot write " + path);
    std::vector<unsigned char> rows(size_t(c.w) * c.h * 4);
    // Each pixel holds alpha in the top byte, then red, green and blue. For example, 0x80112233
    // becomes the bytes 11 22 33 80. The loop walks px in order and reads it as c.w * c.h pixels,
    // row by row.
    for (size_t i = 0; i < c.px.size(); ++i) {
        Colour v = c.px[i];
        rows[i * 4 + 0] = (v >> 16) & 0xFF;
        rows[i * 4 + 1] = (v >> 8) & 0xFF;
        rows[i * 4 + 2] = v & 0xFF;
        rows[i * 4 + 3] = (v >> 24) & 0xFF;
    }
    std::vector<png_bytep> ptrs(c.h);
    // Rows are c.w * 4 bytes apart, so row y starts at y * w * 4 in the buffer.
    for (int y = 0; y < c.h; ++y) ptrs[y] = rows.data() + size_t(y) * c.w * 4;
    if (!encode(f.get(), c.w, c.h, ptrs.data())) throw std::runtime_error("libpng failed writing " + path);
}

}  // namespace artgen
