#pragma once
// A picture in memory: 8-bit red, green, blue, alpha per pixel, rows top to bottom.

#include <cstdint>
#include <string>
#include <vector>

struct Picture {
    int width = 0;
    int height = 0;
    std::vector<uint8_t> rgba;

    Picture() = default;
    Picture(int w, int h) : width(w), height(h), rgba(size_t(w) * size_t(h) * 4, 0) {}
    uint8_t* at(int x, int y) { return &rgba[(size_t(y) * size_t(width) + size_t(x)) * 4]; }
    const uint8_t* at(int x, int y) const { return &rgba[(size_t(y) * size_t(width) + size_t(x)) * 4]; }
};

// Reads a PNG file of any colour type into RGBA; throws std::runtime_error on failure.
Picture readPng(const std::string& path);
// Writes RGBA pixels as a PNG through libpng (the tool's own check against the engine's writer).
void writePng(const std::string& path, const Picture& picture);
// Copies a rectangle; throws when it does not lie inside the picture.
Picture crop(const Picture& source, int x, int y, int w, int h);
