#pragma once
// The bank manifest: a small text file that lists a bank's images in index order (see README.md).

#include "tools/bankbuild/picture.h"

#include <string>
#include <vector>

struct ManifestImage {
    Picture picture;
    std::string origin;      // "file:line" of the line that made it, for messages
    bool startsTexture = false;
};

struct ManifestFrame {
    int image;
    int value;
};

struct ManifestAnimation {
    int value = 0;
    std::vector<ManifestFrame> frames;
};

struct Manifest {
    bool compress = true;     // TEXC (zlib) or TEX (raw) records
    int bytesPerPixel = 4;    // 4: B,G,R,A; 3: B,G,R
    int maxTexture = 1024;    // largest texture side
    int gutter = 0;           // edge pixels repeated around each image
    int animationHeader = 0;  // the int after the animation count
    std::vector<ManifestImage> images;
    std::vector<ManifestAnimation> animations;
    std::vector<std::string> sources; // files read, for build dependencies
};

// Parses text; relative file names are taken from baseDir. Throws std::runtime_error with
// "name:line: reason" on any error.
Manifest parseManifest(const std::string& text, const std::string& name, const std::string& baseDir);
Manifest readManifest(const std::string& path);
