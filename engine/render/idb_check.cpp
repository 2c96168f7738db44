/*
 * Walks an IDB bank from the current file position, checking every count, size and index before
 * anything is allocated for it, then seeks back to where it began. Walker holds the file, the
 * bank's size and the output vector. run visits the texture, image and animation lists in file
 * order. A failed check frees the blocks inflated so far, stores a message and throws Failed,
 * which walkIdbFile catches in order to return false; checkIdbFile ends the program with that
 * message. Compressed textures are inflated to be checked, and with keepPixels their pixels are
 * kept, one slot per texture index.
 */
#include "engine/render/idb_check.h"

#include "engine/files/file.h"
#include "engine/memory/fatal.h"
#include "engine/memory/memory.h"
#include "engine/render/texture_inflate.h"

#include <zlib.h>

#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <string>

namespace {

constexpr int maxSide = 8192;
// Smallest records, tags included: texture (7 ints, one data byte, end tag), image, animation.
constexpr long long minTextureRecord = 7 * 4 + 1 + 4;
// An image record: tag, an unread int, four floats, four ints, the texture index and the end tag.
constexpr long long imageRecord = 4 + 4 + 16 + 16 + 4 + 4;
constexpr long long minAnimationRecord = 4 + 4 + 4 + 8 + 4;

struct Walker {
    tv_file& file;
    const char* bank;
    long long total;
    std::vector<unsigned char*>& inflated;
    bool keepPixels;

    long long left() { return total - file.tell(); }

    std::string& failure;

    struct Failed {};

    // Freeing here means every failure path gives back the blocks inflated so far before it
    // unwinds.
    [[noreturn]] void fail(const char* text)
    {
        for (unsigned char*& block : inflated) {
            memFree(block, 0);
            block = nullptr;
        }
        inflated.clear();
        failure = text;
        throw Failed{};
    }

    [[noreturn]] void bad(const char* format, ...)
    {
        char why[160];
        va_list args;
        va_start(args, format);
        std::vsnprintf(why, sizeof why, format, args);
        va_end(args);
        char text[320];
        std::snprintf(text, sizeof text, "Bad IDB %.100s: %s", bank, why);
        fail(text);
    }

    // Never past the end: a memory file's cursor must stay inside its block.
    void skip(long long n)
    {
        long long to = file.tell() + n;
        file.seek(int(to < total ? to : total));
    }

    int count(const char* what, long long minimum, long long recordSize)
    {
        int n = file.readInt();
        // Dividing the bytes left by the smallest record bounds the count without overflow: with
        // 100 bytes left, at most 3 textures of 33 bytes fit, so a count of 4 fails.
        if (n < minimum || n > left() / recordSize)
            bad("%s count %d does not fit the %lld bytes left", what, n, left());
        return n;
    }

    void texture(int index)
    {
        char tag[4] = {};
        file.read(tag, 4);
        bool raw = std::memcmp(tag, "TEX ", 4) == 0;
        if (!raw && std::memcmp(tag, "TEXC", 4) != 0)
            fail("Texture header failed");
        skip(8); // id, reserved
        int width = file.readInt();
        int height = file.readInt();
        skip(4);
        int bpp = file.readInt();
        if (width < 1 || width > maxSide || height < 1 || height > maxSide)
            bad("texture %d is %d x %d pixels (1 to %d each)", index, width, height, maxSide);
        if (bpp != 3 && bpp != 4)
            bad("texture %d has %d bytes per pixel (3 or 4)", index, bpp);
        long long size = (long long)width * height * bpp;
        if (raw) {
            if (size > left())
                bad("texture %d needs %lld bytes, %lld left", index, size, left());
            skip(size);
        } else {
            int packed = file.readInt();
            if (packed < 1 || packed > left())
                bad("texture %d packed size %d does not fit the %lld bytes left", index, packed, left());
            // A packed stream cannot inflate to more than maxInflateRatio times its size, so a
            // larger claimed size is refused before anything is inflated; a 10-byte stream may
            // claim up to 10 x 1032 + 1024 = 11,344 bytes.
            if (size > packed * maxInflateRatio + 1024)
                fail("Problema al descomprimir: tama\xF1os no concuerdan");
            if (!keepPixels) {
                if (const char* why = checkTextureStream(file, packed, int(size)))
                    fail(why);
            } else {
                const char* why = nullptr;
                unsigned char* pixels = inflateTexturePixels(file, packed, int(size), &why);
                if (!pixels)
                    fail(why);
                // Pixels kept for the reader are swapped here, so the textures can take them as
                // they are.
                swapRedBlueBytes(pixels, size_t(width) * size_t(height), bpp);
                inflated[size_t(index)] = pixels;
            }
        }
        // The texture's end tag.
        skip(4);
    }

    void run()
    {
        int start = file.tell();
        skip(4);  // "IDB "
        skip(4);  // "TEXL"
        int textures = count("texture", 1, minTextureRecord);
        // One slot per texture, null until a compressed texture's kept pixels fill it; raw
        // textures stay null.
        inflated.assign(size_t(textures), nullptr);
        for (int i = 0; i < textures; i++)
            texture(i);
        skip(8);  // "texl", "IMGS"
        int images = count("image", 1, imageRecord);
        for (int i = 0; i < images; i++) {
            skip(4 + 4 + 16 + 16);
            int t = file.readInt();
            // t_img::load adds this index to the texture list pointer exactly as read, so it must
            // name one of the textures counted above.
            if (t < 0 || t >= textures)
                bad("image %d names texture %d of %d", i, t, textures);
            skip(4);
        }
        skip(8);  // "imgs", "LIMS"
        int animations = count("animation", 0, minAnimationRecord);
        // The list's value int, read by t_limgs::load.
        skip(4);
        for (int i = 0; i < animations; i++) {
            skip(4);
            int frames = file.readInt();
            // Each frame is 8 bytes and the record adds 8 of its own, so 8 x frames + 8 must fit:
            // with 40 bytes left, at most 4 frames pass.
            if (frames < 1 || frames > (left() - 8) / 8)
                bad("animation %d frame count %d does not fit the %lld bytes left", i, frames, left());
            skip(4 + 8LL * frames + 4);
        }
        // Ends where it began, so the reader can parse the same bytes afterwards.
        file.seek(start);
    }
};

} // namespace

bool walkIdbFile(tv_file& file, const char* bankName, std::vector<unsigned char*>& inflated, std::string& failure,
                 bool keepPixels)
{
    inflated.clear();
    failure.clear();
    const int start = file.tell();
    // A null bank name is reported as "unnamed idb".
    Walker walker{file, bankName ? bankName : "unnamed idb", 0, inflated, keepPixels, failure};
    walker.total = file.size();
    try {
        walker.run();
    } catch (const Walker::Failed&) {
        // The throw skipped the seek at the end of run, so the position is restored here.
        file.seek(start);
        return false;
    }
    return true;
}

void checkIdbFile(tv_file& file, const char* bankName, std::vector<unsigned char*>& inflated, bool keepPixels)
{
    std::string failure;
    if (!walkIdbFile(file, bankName, inflated, failure, keepPixels))
        fatalError(failure.c_str());
}
