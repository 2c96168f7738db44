/*
 * Parses bank manifest text into a Manifest. Parser walks the text line by line, splits each line
 * into words, and dispatches on the first word as a directive. Settings must come before any
 * image; image directives append through add in index order, and art reads its rows from the same
 * stream as the directive loop. Decoded PNG files are cached by resolved path and recorded once in
 * sources. Errors throw std::runtime_error carrying the manifest name and the current line, and
 * the final checks run only after every line has been read.
 */
#include "tools/bankbuild/manifest.h"

#include <cctype>
#include <cstdlib>
#include <fstream>
#include <map>
#include <sstream>
#include <stdexcept>

namespace {

// line counts the physical lines read so far, art rows included, so messages point at the
// offending one. palette maps art characters to RRGGBBAA, and nextStartsTexture carries a
// new-texture request over to the next image added.
struct Parser {
    std::string name;
    std::string baseDir;
    int line = 0;
    Manifest manifest;
    std::map<char, uint32_t> palette;
    std::map<std::string, Picture> pngCache;
    bool nextStartsTexture = false;

    [[noreturn]] void fail(const std::string& why) const
    {
        throw std::runtime_error(name + ":" + std::to_string(line) + ": " + why);
    }

    std::string where() const { return name + ":" + std::to_string(line); }

    // Parses a base-10 whole number within low..high. An empty token, trailing characters such as
    // in '12x', or a value out of range all fail.
    int number(const std::string& token, int low, int high) const
    {
        char* end = nullptr;
        long v = std::strtol(token.c_str(), &end, 10);
        if (token.empty() || *end != 0)
            fail("'" + token + "' is not a whole number");
        if (v < low || v > high)
            fail(token + " is outside " + std::to_string(low) + ".." + std::to_string(high));
        return int(v);
    }

    // RRGGBB (opaque) or RRGGBBAA.
    uint32_t colour(const std::string& token) const
    {
        // Six digits gain an opaque alpha byte, so FF8000 becomes 0xFF8000FF; eight digits are
        // taken as given.
        bool hex = !token.empty();
        for (char c : token)
            hex = hex && std::isxdigit(static_cast<unsigned char>(c));
        if (!hex || (token.size() != 6 && token.size() != 8))
            fail("'" + token + "' is not a colour (RRGGBB or RRGGBBAA)");
        uint32_t v = uint32_t(std::strtoul(token.c_str(), nullptr, 16));
        return token.size() == 6 ? (v << 8) | 0xFF : v;
    }

    // Stores RRGGBBAA as the bytes R, G, B, A, the order Picture uses.
    static void put(uint8_t* p, uint32_t rrggbbaa)
    {
        p[0] = uint8_t(rrggbbaa >> 24);
        p[1] = uint8_t(rrggbbaa >> 16);
        p[2] = uint8_t(rrggbbaa >> 8);
        p[3] = uint8_t(rrggbbaa);
    }

    // Names starting with '/' are absolute. Others are joined to the manifest's folder, or left as
    // given when it has none.
    std::string path(const std::string& file) const
    {
        if (!file.empty() && file[0] == '/')
            return file;
        return baseDir.empty() ? file : baseDir + "/" + file;
    }

    // Returns a reference into the cache. std::map keeps references valid across later insertions,
    // so a source held by a directive survives another png call. A path is added to sources only
    // on its first read, and a decoding error is rethrown with the manifest name and line.
    const Picture& png(const std::string& file)
    {
        std::string p = path(file);
        auto it = pngCache.find(p);
        if (it != pngCache.end())
            return it->second;
        try {
            Picture picture = readPng(p);
            manifest.sources.push_back(p);
            return pngCache.emplace(p, std::move(picture)).first->second;
        } catch (const std::exception& e) {
            fail(e.what());
        }
    }

    void add(Picture picture)
    {
        // The limit leaves room for the gutter on both sides. Settings are refused after the first
        // image, so maxTexture and gutter cannot change under an image already checked.
        if (picture.width > manifest.maxTexture - 2 * manifest.gutter ||
            picture.height > manifest.maxTexture - 2 * manifest.gutter)
            fail("image of " + std::to_string(picture.width) + "x" + std::to_string(picture.height) +
                 " does not fit a texture of " + std::to_string(manifest.maxTexture) + " with its gutter");
        ManifestImage image;
        image.picture = std::move(picture);
        image.origin = where();
        // A pending new-texture request is consumed by this image only.
        image.startsTexture = nextStartsTexture;
        nextStartsTexture = false;
        manifest.images.push_back(std::move(image));
    }

    void setting(const std::vector<std::string>& t)
    {
        // Only checks the order; the caller applies the value.
        if (!manifest.images.empty())
            fail("'" + t[0] + "' must come before the first image");
    }

    void need(const std::vector<std::string>& t, size_t low, size_t high) const
    {
        // Counts include the directive word, hence the minus one in the message; e.g. need(t, 4,
        // 5) reads "takes 3 to 4 arguments".
        if (t.size() < low || t.size() > high)
            fail("'" + t[0] + "' takes " +
                 (low == high ? std::to_string(low - 1) : std::to_string(low - 1) + " to " + std::to_string(high - 1)) +
                 " arguments");
    }

    void art(std::istringstream& in, int w, int h)
    {
        // Reads h further lines straight from the stream, so they are never split into words.
        // Trailing spaces, tabs and CR are dropped before the width check. Each character must
        // already be in the palette, since palette lines further down do not reach back.
        Picture picture(w, h);
        for (int row = 0; row < h; row++) {
            std::string text;
            if (!std::getline(in, text))
                fail("art block ends after " + std::to_string(row) + " of " + std::to_string(h) + " rows");
            line++;
            while (!text.empty() && (text.back() == '\r' || text.back() == ' ' || text.back() == '\t'))
                text.pop_back();
            if (int(text.size()) != w)
                fail("art row has " + std::to_string(text.size()) + " characters, not " + std::to_string(w));
            for (int x = 0; x < w; x++) {
                auto it = palette.find(text[size_t(x)]);
                if (it == palette.end())
                    fail(std::string("art character '") + text[size_t(x)] + "' is not in the palette");
                put(picture.at(x, row), it->second);
            }
        }
        add(std::move(picture));
    }

    void directive(const std::vector<std::string>& t, std::istringstream& in)
    {
        const std::string& d = t[0];
        // The same cap that readPng puts on PNG files.
        const int maxSide = 8192;
        if (d == "compression") {
            need(t, 2, 2);
            setting(t);
            if (t[1] != "zlib" && t[1] != "raw")
                fail("compression is zlib or raw");
            manifest.compress = t[1] == "zlib";
        } else if (d == "pixels") {
            need(t, 2, 2);
            setting(t);
            if (t[1] != "bgra" && t[1] != "bgr")
                fail("pixels is bgra or bgr");
            manifest.bytesPerPixel = t[1] == "bgra" ? 4 : 3;
        } else if (d == "max-texture") {
            need(t, 2, 2);
            setting(t);
            int v = number(t[1], 1, maxSide);
            if (v & (v - 1))
                fail("max-texture must be a power of two");
            manifest.maxTexture = v;
        } else if (d == "gutter") {
            need(t, 2, 2);
            setting(t);
            manifest.gutter = number(t[1], 0, 16);
        } else if (d == "smooth") {
            need(t, 1, 1);
            setting(t);
            // smooth only raises the gutter to at least 1; a later gutter line can still set it to
            // 0.
            manifest.gutter = std::max(manifest.gutter, 1);
        } else if (d == "palette") {
            need(t, 3, 3);
            if (t[1].size() != 1)
                fail("a palette entry is one character");
            // A character may be redefined, and its newest colour applies to the art that follows.
            palette[t[1][0]] = colour(t[2]);
        } else if (d == "new-texture") {
            need(t, 1, 1);
            // Only the next image added starts a texture, so repeated lines before it have a
            // single effect.
            nextStartsTexture = true;
        } else if (d == "png") {
            if (t.size() != 2 && t.size() != 6)
                fail("'png' takes a file, optionally followed by x y width height");
            const Picture& source = png(t[1]);
            if (t.size() == 2) {
                add(source);
            } else {
                int x = number(t[2], 0, maxSide), y = number(t[3], 0, maxSide);
                int w = number(t[4], 1, maxSide), h = number(t[5], 1, maxSide);
                Picture part;
                try {
                    part = crop(source, x, y, w, h);
                } catch (const std::runtime_error& e) {
                    fail(e.what());
                }
                add(std::move(part));
            }
        } else if (d == "grid") {
            need(t, 4, 5);
            const Picture& source = png(t[1]);
            int cw = number(t[2], 1, maxSide), ch = number(t[3], 1, maxSide);
            // Partial cells at the right and bottom are dropped, and cells are taken row by row;
            // e.g. a 100x40 picture with 32x16 cells gives 3 across, 2 down, 6 cells.
            int across = source.width / cw, down = source.height / ch;
            int cells = across * down;
            if (cells == 0)
                fail("the picture is smaller than one cell");
            // An optional count keeps only the first cells in that order.
            int count = t.size() == 5 ? number(t[4], 1, cells) : cells;
            for (int i = 0; i < count; i++)
                add(crop(source, (i % across) * cw, (i / across) * ch, cw, ch));
        } else if (d == "fill") {
            need(t, 4, 4);
            Picture picture(number(t[1], 1, maxSide), number(t[2], 1, maxSide));
            uint32_t c = colour(t[3]);
            for (int y = 0; y < picture.height; y++)
                for (int x = 0; x < picture.width; x++)
                    put(picture.at(x, y), c);
            add(std::move(picture));
        } else if (d == "checker") {
            need(t, 6, 6);
            Picture picture(number(t[1], 1, maxSide), number(t[2], 1, maxSide));
            int cell = number(t[3], 1, maxSide);
            uint32_t a = colour(t[4]), b = colour(t[5]);
            // The parity of the cell sum picks the colour: with cell 4, pixel (5,0) gives 1+0,
            // which is odd, so b; (0,0) gives a.
            for (int y = 0; y < picture.height; y++)
                for (int x = 0; x < picture.width; x++)
                    put(picture.at(x, y), ((x / cell + y / cell) & 1) ? b : a);
            add(std::move(picture));
        } else if (d == "gradient") {
            need(t, 5, 5);
            Picture picture(number(t[1], 1, maxSide), number(t[2], 1, maxSide));
            uint32_t a = colour(t[3]), b = colour(t[4]);
            for (int y = 0; y < picture.height; y++) {
                // k runs from 0 on the top row to 255 on the bottom row, and each byte of the
                // colour is interpolated separately with integer division. Height 3 with a channel
                // going 0 to FF gives k of 0, 127, 255 and that channel 0, 127, 255. A single row
                // gets colour a.
                int k = picture.height > 1 ? y * 255 / (picture.height - 1) : 0;
                uint32_t c = 0;
                for (int shift = 0; shift < 32; shift += 8) {
                    int ca = int((a >> shift) & 255), cb = int((b >> shift) & 255);
                    c |= uint32_t(ca + (cb - ca) * k / 255) << shift;
                }
                for (int x = 0; x < picture.width; x++)
                    put(picture.at(x, y), c);
            }
            add(std::move(picture));
        } else if (d == "art") {
            need(t, 3, 3);
            art(in, number(t[1], 1, maxSide), number(t[2], 1, maxSide));
        } else if (d == "anim-header") {
            need(t, 2, 2);
            manifest.animationHeader = number(t[1], INT32_MIN, INT32_MAX);
        } else if (d == "anim") {
            if (t.size() < 3)
                fail("'anim' takes a value and at least one image:value frame");
            ManifestAnimation animation;
            animation.value = number(t[1], INT32_MIN, INT32_MAX);
            for (size_t i = 2; i < t.size(); i++) {
                // Frame image indices are checked against zero here and against the image count
                // only in run, once all images are known.
                size_t colon = t[i].find(':');
                if (colon == std::string::npos)
                    fail("frame '" + t[i] + "' is not image:value");
                animation.frames.push_back({number(t[i].substr(0, colon), 0, INT32_MAX),
                                            number(t[i].substr(colon + 1), INT32_MIN, INT32_MAX)});
            }
            manifest.animations.push_back(std::move(animation));
        } else {
            fail("unknown directive '" + d + "'");
        }
    }

    static std::vector<std::string> tokens(const std::string& text)
    {
        // Splits on whitespace, so a CR from a CRLF file ends up in no word. In "palette # 000000"
        // the '#' is kept as the character, while a '#' anywhere else ends the line.
        std::vector<std::string> out;
        std::istringstream in(text);
        std::string word;
        while (in >> word) {
            // A palette may name '#' itself; anywhere else a word starting with '#' opens a comment.
            bool paletteCharacter = out.size() == 1 && out[0] == "palette";
            if (word[0] == '#' && !paletteCharacter)
                break;
            out.push_back(word);
        }
        return out;
    }

    void run(const std::string& text)
    {
        std::istringstream in(text);
        std::string row;
        // A directive may read further lines from in itself (art), and it advances line there as
        // well.
        while (std::getline(in, row)) {
            line++;
            std::vector<std::string> t = tokens(row);
            if (!t.empty())
                directive(t, in);
        }
        // At least one image is required; this message carries the number of the last line.
        if (manifest.images.empty())
            fail("the bank has no images (it needs at least one)");
        // Only here is the image count final, so frames naming an image at or past it are refused,
        // with the manifest name but no line.
        for (const ManifestAnimation& a : manifest.animations)
            for (const ManifestFrame& f : a.frames)
                if (f.image >= int(manifest.images.size()))
                    throw std::runtime_error(name + ": animation frame names image " + std::to_string(f.image) +
                                             " of " + std::to_string(manifest.images.size()));
    }
};

} // namespace

Manifest parseManifest(const std::string& text, const std::string& name, const std::string& baseDir)
{
    // A fresh Parser per call, so palette, cache and line count never carry over between
    // manifests.
    Parser parser;
    parser.name = name;
    parser.baseDir = baseDir;
    parser.run(text);
    return std::move(parser.manifest);
}

Manifest readManifest(const std::string& path)
{
    // Reads the file whole and in binary. Its folder is everything before the last '/', or nothing
    // when there is none, in which case relative names resolve against the working directory.
    std::ifstream in(path, std::ios::binary);
    if (!in)
        throw std::runtime_error("cannot open manifest " + path);
    std::stringstream text;
    text << in.rdbuf();
    size_t slash = path.find_last_of('/');
    std::string dir = slash == std::string::npos ? std::string() : path.substr(0, slash);
    return parseManifest(text.str(), path, dir);
}
