// The engine's PNG writer, decoded back with zlib and libpng.
#include "engine/render/image_bank.h"
#include "render_test_support.h"

#include <png.h>
#include <zlib.h>

#include <gtest/gtest.h>

#include <cstring>
#include <random>

namespace {

// One chunk as chunks() splits it out: the four-letter type and the data bytes that sit between
// the length field and the CRC.
struct Chunk {
    std::string type;
    std::vector<uint8_t> data;
};

// Reads four bytes as a big-endian unsigned value, for example 00 00 00 0D gives 13. PNG chunk
// lengths and the IHDR width and height are stored this way.
uint32_t be32(const uint8_t* p) { return uint32_t(p[0]) << 24 | uint32_t(p[1]) << 16 | uint32_t(p[2]) << 8 | p[3]; }

class PngExport : public RecordingTest {
protected:
    // Wraps the caller's words as a four-bytes-per-pixel texture without copying them, so `words`
    // must stay alive and unchanged for the call. The written bytes are copied out before close().
    // `result`, when given, receives exportPNG's return value.
    std::vector<uint8_t> exportWords(std::vector<uint32_t>& words, int width, int height, int* result = nullptr)
    {
        t_texture t{};
        t.width = width;
        t.height = height;
        t.bytesPerPixel = 4;
        t.pixels = reinterpret_cast<unsigned char*>(words.data());
        tv_file file;
        file.openForWrite(nullptr, 64);
        int ok = t.exportPNG(file);
        if (result)
            *result = ok;
        // The copy is taken from file.start while the file is still open, because close() runs on
        // the next line.
        std::vector<uint8_t> bytes(file.start, file.start + file.size());
        file.close();
        return bytes;
    }

    // Splits the file into chunks, checking every length and CRC.
    static std::vector<Chunk> chunks(const std::vector<uint8_t>& png)
    {
        std::vector<Chunk> out;
        // Skips the 8-byte signature so that `at` lands on the first chunk's length field.
        size_t at = 8;
        // Each chunk needs at least 12 bytes: length, type and CRC, plus its data. Fewer leftover
        // bytes end the loop, and the check after the loop then fails.
        while (at + 12 <= png.size()) {
            uint32_t length = be32(&png[at]);
            EXPECT_LE(at + 12 + length, png.size());
            // A length that runs past the end stops the walk rather than reading out of range. The
            // EXPECT above has already recorded the failure.
            if (at + 12 + length > png.size())
                break;
            // The CRC covers the type and the data (length + 4 bytes from the type), not the
            // length field. crc32(0, nullptr, 0) yields zlib's starting value.
            uint32_t crc = uint32_t(crc32(crc32(0, nullptr, 0), &png[at + 4], uInt(length + 4)));
            EXPECT_EQ(be32(&png[at + 8 + length]), crc);
            out.push_back({std::string(png.begin() + long(at) + 4, png.begin() + long(at) + 8),
                           std::vector<uint8_t>(png.begin() + long(at) + 8, png.begin() + long(at + 8 + length))});
            at += 12 + length;
        }
        // Trailing bytes, or a truncated chunk, leave `at` short of the end and fail here.
        EXPECT_EQ(at, png.size());
        return out;
    }

    // Decoded by libpng into 8-bit RGBA.
    static std::vector<uint8_t> decode(const std::vector<uint8_t>& png, int* width, int* height)
    {
        png_image image;
        // libpng's simplified API needs a zeroed png_image with only `version` set before it reads
        // the header.
        std::memset(&image, 0, sizeof image);
        image.version = PNG_IMAGE_VERSION;
        EXPECT_TRUE(png_image_begin_read_from_memory(&image, png.data(), png.size())) << image.message;
        // The format is chosen after the header is read and before the pixels are read. libpng
        // then converts whatever the file holds to 8-bit RGBA, so an RGB file comes back with
        // alpha 255.
        image.format = PNG_FORMAT_RGBA;
        std::vector<uint8_t> rgba(PNG_IMAGE_SIZE(image));
        // A row stride of 0 gives the minimal stride, width × 4. There is no background colour and
        // no colormap.
        EXPECT_TRUE(png_image_finish_read(&image, nullptr, rgba.data(), 0, nullptr)) << image.message;
        *width = int(image.width);
        *height = int(image.height);
        return rgba;
    }
};

TEST_F(PngExport, OnePixelWithAndWithoutAlpha)
{
    // `word` is laid out as 0xAARRGGBB. Colour type 6 is RGBA and 2 is RGB. An alpha byte of 0
    // produces an RGB file, which is decoded as opaque.
    struct Case {
        uint32_t word;
        int colourType;
        uint8_t rgba[4];
    } cases[] = {
        {0xFF102030u, 6, {0x10, 0x20, 0x30, 0xFF}},
        {0x80102030u, 6, {0x10, 0x20, 0x30, 0x80}},
        {0x00102030u, 2, {0x10, 0x20, 0x30, 0xFF}}, // no alpha anywhere: saved opaque
    };
    for (const Case& c : cases) {
        std::vector<uint32_t> words = {c.word};
        std::vector<uint8_t> png = exportWords(words, 1, 1);
        std::vector<Chunk> list = chunks(png);
        ASSERT_EQ(list.size(), 3u);
        // IHDR data holds width (4 bytes), height (4), bit depth (1), then colour type at index 9.
        EXPECT_EQ(list[0].data[9], c.colourType);
        int w = 0, h = 0;
        std::vector<uint8_t> rgba = decode(png, &w, &h);
        ASSERT_EQ(w, 1);
        ASSERT_EQ(h, 1);
        EXPECT_EQ(std::memcmp(rgba.data(), c.rgba, 4), 0) << std::hex << c.word;
    }
}

TEST_F(PngExport, FileHasSignatureHeaderOneDataChunkAndEnd)
{
    // Every pixel has alpha 0xFF here, yet the header below still expects colour type 6.
    std::vector<uint32_t> words(6 * 5, 0xFF00FF00u);
    std::vector<uint8_t> png = exportWords(words, 6, 5);
    // The 8-byte signature, then IHDR's length 13 and its type.
    const uint8_t start[16] = {0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A, 0, 0, 0, 0x0D, 'I', 'H', 'D', 'R'};
    // IEND has length 0, and its CRC covers only the type bytes, so the whole 12-byte tail is
    // fixed.
    const uint8_t end[12] = {0, 0, 0, 0, 'I', 'E', 'N', 'D', 0xAE, 0x42, 0x60, 0x82};
    // 28 bytes is the 16-byte head plus the 12-byte tail, so both memcmp calls stay in range.
    ASSERT_GT(png.size(), 28u);
    EXPECT_EQ(std::memcmp(png.data(), start, 16), 0);
    EXPECT_EQ(std::memcmp(png.data() + png.size() - 12, end, 12), 0);
    std::vector<Chunk> list = chunks(png);
    ASSERT_EQ(list.size(), 3u);
    EXPECT_EQ(list[0].type, "IHDR");
    EXPECT_EQ(be32(&list[0].data[0]), 6u);
    EXPECT_EQ(be32(&list[0].data[4]), 5u);
    // Bit depth 8, colour type 6, then compression, filter and interlace methods all 0.
    const uint8_t rest[5] = {8, 6, 0, 0, 0};
    EXPECT_EQ(std::memcmp(&list[0].data[8], rest, 5), 0);
    EXPECT_EQ(list[1].type, "IDAT");
    EXPECT_EQ(list[2].type, "IEND");
}

// Noise does not compress: the compressed stream is longer than the raw rows, which the
// writer's buffers must hold.
TEST_F(PngExport, LargeNoiseTextureRoundTripsAndKeepsItsPixels)
{
    // A fixed seed makes the noise the same on every run.
    std::mt19937 random(7);
    std::vector<uint32_t> words(256 * 256);
    for (uint32_t& w : words)
        w = random();
    const std::vector<uint32_t> before = words;
    std::vector<uint8_t> png = exportWords(words, 256, 256);
    // The writer must leave the caller's pixels as they were, for example with no in-place channel
    // swap.
    EXPECT_EQ(words, before);
    std::vector<Chunk> list = chunks(png);
    ASSERT_EQ(list.size(), 3u);
    // The raw image data: 256 rows of a filter byte and 1,024 pixel bytes.
    std::vector<uint8_t> raw(256 * 1025 + 16);
    uLongf rawSize = uLongf(raw.size());
    // uncompress treats the single IDAT as one whole zlib stream. The 16 spare bytes let an
    // overlong result show up as a wrong rawSize instead of Z_BUF_ERROR.
    ASSERT_EQ(uncompress(raw.data(), &rawSize, list[1].data.data(), uLong(list[1].data.size())), Z_OK);
    EXPECT_EQ(rawSize, 256u * 1025u);
    int w = 0, h = 0;
    std::vector<uint8_t> rgba = decode(png, &w, &h);
    ASSERT_EQ(w, 256);
    ASSERT_EQ(h, 256);
    int wrong = 0;
    for (size_t i = 0; i < words.size(); i++) {
        uint32_t x = words[i];
        // 0xAARRGGBB becomes R, G, B, A bytes. For example 0x80102030 is expected as 10 20 30 80.
        const uint8_t expect[4] = {uint8_t(x >> 16), uint8_t(x >> 8), uint8_t(x), uint8_t(x >> 24)};
        // Mismatches are counted rather than asserted, so one bad row cannot produce 65,536
        // failure messages.
        wrong += std::memcmp(&rgba[i * 4], expect, 4) != 0;
    }
    EXPECT_EQ(wrong, 0);
}

TEST_F(PngExport, RefusesTexturesThatAreNotFourBytesPerPixel)
{
    uint8_t rgb[3 * 4] = {};
    t_texture t{};
    t.width = t.height = 2;
    t.bytesPerPixel = 3;
    t.pixels = rgb;
    tv_file file;
    file.openForWrite(nullptr, 64);
    // A three-byte-per-pixel texture is refused with 0 and writes nothing.
    EXPECT_EQ(t.exportPNG(file), 0);
    EXPECT_EQ(file.size(), 0);
    t.bytesPerPixel = 4;
    t.pixels = nullptr;
    // A null pixel pointer is also refused, into the same file, which stays empty.
    EXPECT_EQ(t.exportPNG(file), 0);
    EXPECT_EQ(file.size(), 0);
    file.close();
}

} // namespace
