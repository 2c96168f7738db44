/*
 * Moves pictures between PNG files and RGBA memory through libpng's simplified API, and cuts
 * rectangles out of pictures. readPng asks libpng to convert whatever it reads to RGBA, and
 * refuses empty images or images over 8192 pixels before allocating. writePng writes tightly
 * packed RGBA rows, and crop copies one row at a time.
 */
#include "tools/bankbuild/picture.h"

#include <png.h>

#include <cstring>
#include <stdexcept>

Picture readPng(const std::string& path)
{
    png_image image;
    std::memset(&image, 0, sizeof image);
    image.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_file(&image, path.c_str()))
        throw std::runtime_error("cannot read PNG " + path + ": " + image.message);
    // Set after the header is read, so finishing converts any stored colour type to RGBA.
    image.format = PNG_FORMAT_RGBA;
    if (image.width == 0 || image.height == 0 || image.width > 8192 || image.height > 8192) {
        png_image_free(&image);
        throw std::runtime_error("PNG " + path + " is larger than 8192 pixels or empty");
    }
    Picture picture(int(image.width), int(image.height));
    // A row stride of 0 means rows packed at width x 4 bytes, which is how Picture stores them.
    if (!png_image_finish_read(&image, nullptr, picture.rgba.data(), 0, nullptr))
        throw std::runtime_error("cannot decode PNG " + path + ": " + image.message);
    return picture;
}

void writePng(const std::string& path, const Picture& picture)
{
    png_image image;
    std::memset(&image, 0, sizeof image);
    image.version = PNG_IMAGE_VERSION;
    image.width = png_uint_32(picture.width);
    image.height = png_uint_32(picture.height);
    image.format = PNG_FORMAT_RGBA;
    if (!png_image_write_to_file(&image, path.c_str(), 0, picture.rgba.data(), 0, nullptr))
        throw std::runtime_error("cannot write PNG " + path + ": " + image.message);
}

Picture crop(const Picture& source, int x, int y, int w, int h)
{
    if (x < 0 || y < 0 || w <= 0 || h <= 0 || x + w > source.width || y + h > source.height)
        throw std::runtime_error("rectangle " + std::to_string(x) + "," + std::to_string(y) + " " +
                                 std::to_string(w) + "x" + std::to_string(h) + " lies outside the " +
                                 std::to_string(source.width) + "x" + std::to_string(source.height) +
                                 " picture");
    Picture out(w, h);
    // One copy per row, since the rows of the rectangle are not adjacent in the source.
    for (int row = 0; row < h; row++)
        std::memcpy(out.at(0, row), source.at(x, y + row), size_t(w) * 4);
    return out;
}
