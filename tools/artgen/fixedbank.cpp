// fixedbank: writes an image bank whose textures keep exactly the layout the art generator drew.
// The bank builder packs images itself; the characters picture, the character selection grid,
// the fire strips and the tilesets are addressed texel by texel by the game's code, so their
// textures must go into the bank as drawn, with the image rectangles given.
//
//   fixedbank <bank.layout> -o <bank.idb>
//
// Layout file: "pixels bgra|bgr", then "texture FILE" lines (textures 0, 1, ...), then
// "image TEXTURE X0 Y0 X1 Y1" lines (images 0, 1, ...); '#' starts a comment.
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <string>

#include "tools/bankbuild/bank_layout.h"
#include "tools/bankbuild/picture.h"

namespace {

bool isPowerOfTwo(int v) { return v > 0 && (v & (v - 1)) == 0; }

BankLayout readLayout(const std::string& path) {
    std::ifstream in(path);
    if (!in) throw std::runtime_error(path + ": cannot open");
    std::filesystem::path base = std::filesystem::path(path).parent_path();
    BankLayout layout;
    std::string line;
    int lineNo = 0;
    auto fail = [&](const std::string& why) { throw std::runtime_error(path + ":" + std::to_string(lineNo) + ": " + why); };
    while (std::getline(in, line)) {
        ++lineNo;
        line = line.substr(0, line.find('#'));
        std::istringstream words(line);
        std::string word;
        if (!(words >> word)) continue;
        if (word == "pixels") {
            std::string kind;
            words >> kind;
            if (kind == "bgra") layout.bytesPerPixel = 4;
            else if (kind == "bgr") layout.bytesPerPixel = 3;
            else fail("pixels must be bgra or bgr");
        } else if (word == "texture") {
            std::string file;
            if (!(words >> file)) fail("texture needs a file");
            Picture p = readPng((base / file).string());
            if (!isPowerOfTwo(p.width) || !isPowerOfTwo(p.height)) fail("texture sides must be powers of two");
            layout.textures.push_back({std::move(p)});
        } else if (word == "image") {
            LaidImage im{};
            if (!(words >> im.texture >> im.left >> im.top >> im.right >> im.bottom)) fail("image needs five numbers");
            if (im.texture < 0 || im.texture >= int(layout.textures.size())) fail("image names a missing texture");
            const Picture& t = layout.textures[size_t(im.texture)].picture;
            if (im.left < 0 || im.top < 0 || im.right > t.width || im.bottom > t.height || im.left >= im.right ||
                im.top >= im.bottom)
                fail("image rectangle outside its texture");
            im.uLeft = float(im.left) / float(t.width);
            im.uRight = float(im.right) / float(t.width);
            im.vTop = float(im.top) / float(t.height);
            im.vBottom = float(im.bottom) / float(t.height);
            layout.images.push_back(im);
        } else {
            fail("unknown directive " + word);
        }
    }
    if (layout.textures.empty() || layout.images.empty()) throw std::runtime_error(path + ": a bank needs a texture and an image");
    return layout;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 4 || std::string(argv[2]) != "-o") {
        std::fprintf(stderr, "usage: fixedbank <bank.layout> -o <bank.idb>\n");
        return 2;
    }
    try {
        std::vector<uint8_t> bytes = writeIdb(readLayout(argv[1]));
        // Written beside the target and renamed, so a failed build never leaves half a bank.
        std::string out = argv[3], tmp = out + ".tmp";
        {
            std::ofstream f(tmp, std::ios::binary | std::ios::trunc);
            f.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
            if (!f) throw std::runtime_error("cannot write " + tmp);
        }
        std::filesystem::rename(tmp, out);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "fixedbank: %s\n", e.what());
        return 1;
    }
    return 0;
}
