#pragma once
// A bank laid out for writing: images packed into power-of-two textures, and the IDB writer.

#include "tools/bankbuild/manifest.h"

#include <cstdint>
#include <vector>

struct LaidTexture {
    Picture picture; // RGBA, a power of two on each side
};

struct LaidImage {
    int texture;
    int left, top, right, bottom; // pixel rectangle inside the texture, gutter excluded
    float uLeft, vTop, uRight, vBottom;
};

struct BankLayout {
    bool compress = true;
    int bytesPerPixel = 4;
    std::vector<LaidTexture> textures;
    std::vector<LaidImage> images;
    int animationHeader = 0;
    std::vector<ManifestAnimation> animations;
};

// Places the manifest's images, in index order, on shelves of power-of-two textures no larger
// than the manifest's maximum, each surrounded by its gutter of repeated edge pixels.
BankLayout layOutBank(const Manifest& manifest);

// The IDB file bytes: tags, little-endian int32 and float32, pixels B,G,R(,A).
std::vector<uint8_t> writeIdb(const BankLayout& layout);
