#pragma once
// An image bank as the art generator builds it: textures (pictures) and images (rectangles of a
// texture), written out as one PNG per texture plus a manifest the bank builder reads.
#include <string>
#include <vector>

#include "tools/artgen/canvas.h"

namespace artgen {

struct BankImage {
    int texture = 0;
    int x0 = 0, y0 = 0, x1 = 0, y1 = 0;
    std::string label;  // what the picture shows, for the manifest and the contact sheet
};

struct BankTexture {
    Canvas pixels;
    int bytesPerPixel = 4;  // 3 for opaque pictures the game never edits
};

struct Bank {
    std::string name;
    std::vector<BankTexture> textures;
    std::vector<BankImage> images;
    // Banks whose texels the game's code addresses directly (edited pictures, fixed cells) keep
    // this layout exactly; the others are handed to the bank builder, which packs them itself.
    bool fixedLayout = false;
    // Largest texture side the bank builder may pack into: every GL driver we run on takes 1024,
    // and fewer textures mean fewer texture switches, so fewer draw calls, per frame.
    int maxTexture = 1024;

    int addTexture(int w, int h, int bytesPerPixel = 4);
    // Places an image at a fixed spot of a texture (layouts the game's code relies on).
    int placeAt(int texture, int x, int y, const Canvas& c, const std::string& label);
    // Records a rectangle without drawing (pictures already painted into the texture).
    int addRect(int texture, int x0, int y0, int x1, int y1, const std::string& label);
};

// Shelf packer over 256 x 256 textures (or a bigger size given at construction): images go in
// order of addition, their index fixed by the caller's order.
class Packer {
public:
    Packer(Bank& bank, int size = 256, int bytesPerPixel = 4) : bank_(bank), size_(size), bpp_(bytesPerPixel) {}
    int add(const Canvas& c, const std::string& label);

private:
    Bank& bank_;
    int size_, bpp_;
    int texture_ = -1, x_ = 0, y_ = 0, shelf_ = 0;
};

// Writes <dir>/<bank>/tex<N>.png and the manifest: <dir>/<bank>.bank in the bank builder's format
// for packed banks, <dir>/<bank>.layout (read by fixedbank) for fixed layouts.
void writeBank(const std::string& dir, const Bank& bank);

// A picture of every image of the bank on a grid, each labelled with its index.
Canvas contactSheet(const Bank& bank);
// Pictures one under the other, on the width of the widest.
Canvas stacked(const std::vector<Canvas>& pictures);

}  // namespace artgen
