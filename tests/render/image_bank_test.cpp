// The IDB reader, the bank registry and the bank builder's round trip.
#include "engine/render/sprite.h"
#include "render_test_support.h"

#include <zlib.h>

#include <gtest/gtest.h>

#include <cstring>
#include <functional>

namespace {

// An IDB written field by field, so that each test can damage exactly one field.
struct TinyIdb {
    // Written before every texture record; set to "TEXC", the header gains a packed size field and
    // `data` is written as the packed bytes, while any other four letters are written as they
    // stand.
    char textureTag[5] = "TEX ";
    int textureCount = 1;
    int width = 2, height = 2, bpp = 4;
    // Pixel bytes written after each texture header; the default 16 bytes of 0x7F exactly fill a 2
    // x 2 texture at 4 bytes per pixel.
    std::vector<uint8_t> data = std::vector<uint8_t>(16, 0x7F);
    int packedSizeDelta = 0; // added to the real packed size of a "TEXC" record
    bool cutData = false;    // stop the file in the middle of the pixel data
    // The counts are written as given, so a test can claim any number while bytes() itself writes
    // at most four records of each kind.
    int imageCount = 1;
    int imageTexture = 0;
    int animationCount = 1;
    int frameCount = 1;
    // Section tags in the order written: file start, textures, images, animations; a test can
    // replace one to misspell it.
    const char* tags[4] = {"IDB ", "TEXL", "IMGS", "LIMS"};

    std::vector<uint8_t> bytes() const
    {
        std::vector<uint8_t> b;
        // Appends exactly four characters and never the terminator, so "TEX " and "TEXC" each take
        // four bytes.
        auto tag = [&](const char* t) { b.insert(b.end(), t, t + 4); };
        // Little-endian, through uint32_t so negatives keep their two's complement bits: 258 gives
        // 02 01 00 00 and -1 gives FF FF FF FF.
        auto i32 = [&](int v) {
            for (int k = 0; k < 4; k++)
                b.push_back(uint8_t(uint32_t(v) >> (8 * k)));
        };
        tag(tags[0]);
        tag(tags[1]);
        i32(textureCount);
        // At least one record even for a zero or negative count, so the reader meets a bad count
        // with records after it; the cap of four keeps a count like 0x7FFFFFFF from writing
        // billions.
        for (int t = 0; t < std::max(textureCount, 1) && t < 4; t++) {
            tag(textureTag);
            i32(t);
            i32(0);
            i32(width);
            i32(height);
            i32(0);
            i32(bpp);
            // The size is the real data length plus packedSizeDelta, so a delta of minus the
            // length minus one writes -1.
            if (std::strcmp(textureTag, "TEXC") == 0)
                i32(int(data.size()) + packedSizeDelta);
            // Writes the first half of the data and returns with no closing tags, so the file ends
            // inside the pixels: 8 of the 16 default bytes.
            if (cutData) {
                b.insert(b.end(), data.begin(), data.begin() + long(data.size() / 2));
                return b;
            }
            b.insert(b.end(), data.begin(), data.end());
            tag("tex ");
        }
        tag("texl");
        tag(tags[2]);
        i32(imageCount);
        // Same floor of one and cap of four as the texture records.
        for (int i = 0; i < std::max(imageCount, 1) && i < 4; i++) {
            tag("IMG ");
            i32(0);
            // Each float is copied bit for bit into an int, so 1.0f goes out as 0x3F800000.
            for (float f : {0.0f, 0.0f, 1.0f, 1.0f}) {
                uint32_t u;
                std::memcpy(&u, &f, 4);
                i32(int(u));
            }
            for (int v : {0, 0, 2, 2})
                i32(v);
            // Index into the texture list; -1, or any value at or past textureCount, names a
            // texture that is not there.
            i32(imageTexture);
            tag("img ");
        }
        tag("imgs");
        tag(tags[3]);
        i32(animationCount);
        i32(0);
        // No floor here: a zero or negative animation count writes no LIMG records, and at most
        // four are written otherwise.
        for (int a = 0; a < animationCount && a < 4; a++) {
            tag("LIMG");
            i32(frameCount);
            i32(0);
            // A negative frame count writes no frames; each frame is two zero ints.
            for (int f = 0; f < std::max(frameCount, 0) && f < 4; f++) {
                i32(0);
                i32(0);
            }
            tag("limg");
        }
        tag("lims");
        tag("idb ");
        return b;
    }
};

std::vector<uint8_t> deflated(const std::vector<uint8_t>& raw)
{
    // compressBound gives the largest size the stream can need; the buffer is then shrunk to the
    // size compress2 reports, at level 9.
    uLongf size = compressBound(uLong(raw.size()));
    std::vector<uint8_t> out(size);
    compress2(out.data(), &size, raw.data(), uLong(raw.size()), 9);
    out.resize(size);
    return out;
}

// Reads a damaged bank into `bank`: the fatal text it stops with, and whether it kept any memory.
struct DamagedRead {
    // The fatal text fatalTextOf caught; kept is true when the live allocation count differs after
    // the read.
    std::string text;
    bool kept;
};
// Reads from a memory copy of the bytes; the live count is taken before the file is opened and
// compared after it is closed, so only what the read left behind counts. The bank comes from the
// caller so its fields can be checked after the refusal.
DamagedRead readDamaged(const TinyIdb& idb, t_idb& bank, int loadTextures)
{
    std::vector<uint8_t> bytes = idb.bytes();
    const int liveBefore = memLiveCount();
    tv_file file;
    file.openForRead(bytes.data(), int(bytes.size()));
    std::string text = fatalTextOf([&] { bank.read(file, "damaged.idb", loadTextures); });
    file.close();
    return {text, memLiveCount() != liveBefore};
}

class ImageBank : public RecordingTest {
protected:
    // Tests change the smoothing and packing switches; resetting them here keeps one test's
    // setting from reaching the next.
    void TearDown() override
    {
        EXPECT_EQ(idbRegistry.count, 0) << "a test left a bank registered";
        smoothTextures = 1;
        texturesPackedUntilDrawn = 0;
        RecordingTest::TearDown();
    }
};

TEST_F(ImageBank, BuiltBanksReadBackPixelForPixel)
{
    // Four images, one per line that makes a picture (checker, gradient, art, fill), hence the
    // count of 4 below; the palette lines only name colours.
    const char* images =
        "palette . 00000000\npalette # 10203040\npalette o C0B0A0FF\n"
        "checker 13 7 2 FF000080 00FF00FF\n"
        "gradient 5 9 000000FF FFFFFF00\n"
        "art 3 2\n.#o\no#.\n"
        "fill 40 3 123456\n";
    // "pixels bgr" gives three bytes per pixel, every other setting four.
    struct Case {
        const char* settings;
        int bpp;
    } cases[] = {
        {"", 4},
        {"compression raw\n", 4},
        {"pixels bgr\n", 3},
        {"compression raw\npixels bgr\n", 3},
        {"smooth\nmax-texture 64\n", 4},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.settings);
        std::string text = std::string(c.settings) + images;
        Manifest manifest = parseManifest(text, "test.bank", "");
        std::vector<uint8_t> bytes = writeIdb(layOutBank(manifest));
        t_idb bank{};
        readBank(bytes, bank);
        ASSERT_EQ(bank.images.count, 4);
        for (int i = 0; i < bank.images.count; i++) {
            const t_img& img = bank.images.list[i];
            const t_texture& tex = *img.texture;
            const Picture& source = manifest.images[size_t(i)].picture;
            EXPECT_EQ(tex.bytesPerPixel, c.bpp);
            // Power-of-two check: 64 & 63 is 0, while 48 & 47 is 32.
            EXPECT_EQ(tex.width & (tex.width - 1), 0);
            EXPECT_EQ(tex.height & (tex.height - 1), 0);
            ASSERT_EQ(img.right - img.left, source.width);
            ASSERT_EQ(img.bottom - img.top, source.height);
            // Texture coordinates are the pixel edges divided by the texture size, compared
            // exactly; left 16 in a 64-wide texture would give 0.25.
            EXPECT_EQ(img.uLeft, float(img.left) / float(tex.width));
            EXPECT_EQ(img.vBottom, float(img.bottom) / float(tex.height));
            int wrong = 0;
            for (int y = 0; y < source.height; y++)
                for (int x = 0; x < source.width; x++) {
                    // Pixel offset in the texture is ((top + y) * width + left + x) * bpp; at
                    // width 64, left 2, top 1, x = y = 0 and bpp 4 that is (64 + 2) * 4 = 264.
                    const uint8_t* got =
                        tex.pixels + (size_t(img.top + y) * size_t(tex.width) + size_t(img.left + x)) * size_t(c.bpp);
                    // Counts mismatches instead of failing per pixel, so one message reports a
                    // whole image.
                    wrong += std::memcmp(got, source.at(x, y), size_t(c.bpp)) != 0;
                }
            EXPECT_EQ(wrong, 0) << "image " << i;
        }
        releaseBank(bank);
    }
}

TEST_F(ImageBank, SmoothBanksRepeatEdgePixelsAroundEachImage)
{
    // A 2 x 1 image, red then blue, with a gutter of two, then a one-pixel fill.
    std::vector<uint8_t> bytes = buildBank("gutter 2\npalette a FF0000FF\npalette b 0000FFFF\nart 2 1\nab\nfill 1 1 00FF00\n");
    t_idb bank{};
    readBank(bytes, bank);
    const t_img& img = bank.images.list[0];
    const t_texture& tex = *img.texture;
    // Packs the four bytes most significant first, so the bytes FF 00 00 FF read as 0xFF0000FF.
    auto pixel = [&](int x, int y) {
        const uint8_t* p = tex.pixels + (size_t(y) * size_t(tex.width) + size_t(x)) * 4;
        return uint32_t(p[0]) << 24 | uint32_t(p[1]) << 16 | uint32_t(p[2]) << 8 | p[3];
    };
    // Rows top - 2 to top + 2 cover the two gutter rows above, the image's single row and the two
    // below; columns left - 2 and left - 1 must repeat red, and left + 2 and left + 3, just past
    // the two-wide image, blue.
    for (int dy = -2; dy <= 2; dy++) {
        for (int dx = -2; dx < 0; dx++)
            EXPECT_EQ(pixel(img.left + dx, img.top + dy), 0xFF0000FFu);
        for (int dx = 2; dx < 4; dx++)
            EXPECT_EQ(pixel(img.left + dx, img.top + dy), 0x0000FFFFu);
    }
    releaseBank(bank);
}

TEST_F(ImageBank, RedAndBlueAreSwappedOnLoadAndUpload)
{
    TinyIdb idb;
    // First two pixels 10 20 30 40 and 01 02 03 04; after the swap the upload must begin 30 20 10
    // 40, 03 02 01 04.
    idb.data = {0x10, 0x20, 0x30, 0x40, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12};
    std::vector<uint8_t> bytes = idb.bytes();
    t_idb bank{};
    tv_file file;
    file.openForRead(bytes.data(), int(bytes.size()));
    bank.read(file, "swap.idb", 0);
    file.close();
    const uint8_t expected[8] = {0x30, 0x20, 0x10, 0x40, 3, 2, 1, 4};
    EXPECT_EQ(std::memcmp(glRecording.uploadFirstBytes, expected, 8), 0);
    EXPECT_EQ(glRecording.uploadBytesPerPixel, 4);
    EXPECT_EQ(bank.textures.list[0].pixels, nullptr); // not kept
    EXPECT_EQ(bank.textures.list[0].upload(0, 0), 0);
    releaseBank(bank);

    // swapRedBlue on a lone pixel: bytes 0 and 2 trade places while 1 and 3 stay, so 44 33 22 11
    // becomes 22 33 44 11.
    t_texture t{};
    uint8_t px[4] = {0x44, 0x33, 0x22, 0x11};
    t.pixels = px;
    t.width = t.height = 1;
    t.bytesPerPixel = 4;
    t.swapRedBlue();
    EXPECT_EQ(px[0], 0x22);
    EXPECT_EQ(px[1], 0x33);
    EXPECT_EQ(px[2], 0x44);
    EXPECT_EQ(px[3], 0x11);
}

TEST_F(ImageBank, MisspeltTagsStillLoadWhenCountsAreRight)
{
    TinyIdb idb;
    // Only the first and third section tags are misspelt; the counts and records after them are
    // right.
    idb.tags[0] = "IBD ";
    idb.tags[2] = "IMGZ";
    std::vector<uint8_t> bytes = idb.bytes();
    t_idb bank{};
    readBank(bytes, bank);
    EXPECT_EQ(bank.images.count, 1);
    EXPECT_EQ(bank.animations.count, 1);
    EXPECT_EQ(bank.animations.list[0].images, &bank.images);
    // With one image, indices 1 and -1 are both out of range and give null.
    EXPECT_EQ(bank.getImg(1), nullptr);
    EXPECT_EQ(bank.getImg(-1), nullptr);
    EXPECT_EQ(bank.getImg(0), &bank.images.list[0]);
    releaseBank(bank);
}

// Every damaged bank ends with a message, before the reader has taken any memory.
TEST_F(ImageBank, DamagedBanksAreRefusedBeforeAnythingIsAllocated)
{
    // 16 * 16 * 4 = 1024 bytes of 0x55; `packed` is their stream, shared by every case that writes
    // a "TEXC" texture.
    const std::vector<uint8_t> pixels16(16 * 16 * 4, 0x55);
    const std::vector<uint8_t> packed = deflated(pixels16);
    struct Case {
        const char* what;
        std::function<void(TinyIdb&)> damage;
        const char* message;
    } cases[] = {
        {"no textures", [](TinyIdb& d) { d.textureCount = 0; }, "Bad IDB damaged.idb: texture count 0"},
        {"negative texture count", [](TinyIdb& d) { d.textureCount = -5; }, "texture count -5"},
        {"huge texture count", [](TinyIdb& d) { d.textureCount = 0x7FFFFFFF; }, "texture count 2147483647"},
        {"unknown texture tag", [](TinyIdb& d) { std::strcpy(d.textureTag, "TEXZ"); }, "Texture header failed"},
        {"zero width", [](TinyIdb& d) { d.width = 0; }, "texture 0 is 0 x 2 pixels"},
        {"too wide", [](TinyIdb& d) { d.width = 8193; }, "texture 0 is 8193 x 2 pixels"},
        {"negative height", [](TinyIdb& d) { d.height = -2; }, "texture 0 is 2 x -2 pixels"},
        {"largest texture without its data", [](TinyIdb& d) { d.width = d.height = 8192; d.bpp = 4; }, "needs 268435456 bytes"},
        {"two bytes per pixel", [](TinyIdb& d) { d.bpp = 2; }, "2 bytes per pixel"},
        {"file cut in the pixels", [](TinyIdb& d) { d.cutData = true; }, "texture 0 needs 16 bytes"},
        {"packed size past the end", [&](TinyIdb& d) {
             // The declared packed size runs 1000 bytes past the real stream, beyond the end of
             // the file.
             std::strcpy(d.textureTag, "TEXC"); d.width = d.height = 16; d.data = packed; d.packedSizeDelta = 1000; },
         "packed size"},
        {"negative packed size", [&](TinyIdb& d) {
             std::strcpy(d.textureTag, "TEXC"); d.width = d.height = 16; d.data = packed;
             // Minus the length minus one makes the written size exactly -1.
             d.packedSizeDelta = -int(packed.size()) - 1; },
         "packed size -1"},
        {"stream one byte short", [&](TinyIdb& d) {
             // 1023 bytes inflate one short of the 1024 a 16 x 16 texture at four bytes needs; the
             // next case gives one too many.
             std::strcpy(d.textureTag, "TEXC"); d.width = d.height = 16;
             d.data = deflated(std::vector<uint8_t>(1023, 0x55)); },
         "Problema al descomprimir: tama\xF1os no concuerdan"},
        {"stream longer than the texture", [&](TinyIdb& d) {
             std::strcpy(d.textureTag, "TEXC"); d.width = d.height = 16;
             d.data = deflated(std::vector<uint8_t>(1025, 0x55)); },
         "Problema al descomprimir: tama\xF1os no concuerdan"},
        {"tiny stream claiming a huge texture", [&](TinyIdb& d) {
             // 4096 * 4096 * 4 = 67108864 bytes claimed, while the stream inflates to only 1024.
             std::strcpy(d.textureTag, "TEXC"); d.width = d.height = 4096; d.data = packed; },
         "Problema al descomprimir: tama\xF1os no concuerdan"},
        {"corrupt stream", [&](TinyIdb& d) {
             // Byte 2 is the first after zlib's two-byte header, so the flip damages the deflate
             // data itself.
             std::strcpy(d.textureTag, "TEXC"); d.width = d.height = 16; d.data = packed; d.data[2] ^= 0xFF; },
         "Decode error: finished chunk size but not finished decoding"},
        {"stream cut short", [&](TinyIdb& d) {
             // Dropping the last six bytes removes zlib's four-byte check value and two bytes of
             // data, so the stream runs out before decoding finishes.
             std::strcpy(d.textureTag, "TEXC"); d.width = d.height = 16; d.data = packed; d.data.resize(packed.size() - 6); },
         "Decode error: finished chunk size but not finished decoding"},
        {"bytes after the stream", [&](TinyIdb& d) {
             std::strcpy(d.textureTag, "TEXC"); d.width = d.height = 16; d.data = packed;
             // Three bytes after a complete stream but inside the declared size.
             d.data.insert(d.data.end(), {1, 2, 3}); },
         "Decode error: finished decoding but not finished chunk size"},
        {"no images", [](TinyIdb& d) { d.imageCount = 0; }, "image count 0"},
        {"huge image count", [](TinyIdb& d) { d.imageCount = 1 << 28; }, "image count 268435456"},
        {"image texture -1", [](TinyIdb& d) { d.imageTexture = -1; }, "image 0 names texture -1 of 1"},
        {"image texture past the list", [](TinyIdb& d) { d.imageTexture = 1; }, "image 0 names texture 1 of 1"},
        {"negative animation count", [](TinyIdb& d) { d.animationCount = -1; }, "animation count -1"},
        {"huge animation count", [](TinyIdb& d) { d.animationCount = 1 << 30; }, "animation count 1073741824"},
        {"animation without frames", [](TinyIdb& d) { d.frameCount = 0; }, "animation 0 frame count 0"},
        {"huge frame count", [](TinyIdb& d) { d.frameCount = 1 << 29; }, "animation 0 frame count 536870912"},
    };
    // Each case damages a fresh TinyIdb and reads it with loadTextures 1; the message is a
    // substring looked for in the fatal text.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TinyIdb idb;
        c.damage(idb);
        t_idb bank{};
        const DamagedRead read = readDamaged(idb, bank, 1);
        EXPECT_NE(read.text.find(c.message), std::string::npos) << read.text;
        EXPECT_FALSE(read.kept);
        // The refused bank holds no guard allocation.
        EXPECT_EQ(bank.guard, nullptr);
    }
}

TEST_F(ImageBank, RegistryLoadsOnceFreesInOrderAndForgetsFreedBanks)
{
    // The same bytes go under three names, so only the name tells the banks apart; the fills give
    // each bank two images.
    std::vector<uint8_t> bytes = buildBank("fill 4 4 FF0000\nfill 2 2 00FF00\n");
    writeBytes("a.idb", bytes);
    writeBytes("b.idb", bytes);
    writeBytes("c.idb", bytes);
    t_idb a{}, b{}, c{}, again{};
    EXPECT_EQ(a.loadFile("a.idb", 0, 0), 1);
    EXPECT_EQ(b.loadFile("b.idb", 0, 0), 1);
    EXPECT_EQ(c.loadFile("c.idb", 0, 0), 1);
    // A name already in the registry is fatal when the last argument is 0; with 1, on the next
    // line, the call returns 1 and the record gets no images.
    EXPECT_EQ(fatalTextOf([&] { again.loadFile("a.idb", 0, 0); }), "Idb ya ha sido cargada");
    EXPECT_EQ(again.loadFile("a.idb", 0, 1), 1);
    EXPECT_EQ(again.images.count, 0);
    // Loading into a record that still holds a bank is fatal, whatever the file name.
    EXPECT_EQ(fatalTextOf([&] { a.loadFile("d.idb", 0, 0); }),
              "Esta idb ya contiene datos. Primero deber" "\xED" "a ser liberada");
    // A file that cannot be opened returns 0 with no fatal text, and the registry stays at three.
    EXPECT_EQ(again.loadFile("missing.idb", 0, 0), 0);
    EXPECT_EQ(idbRegistry.count, 3);

    // Freeing the middle bank closes the gap: c moves down to index 1 and b's name is no longer
    // found.
    b.free(1);
    ASSERT_EQ(idbRegistry.count, 2);
    EXPECT_EQ(idbRegistry.banks[0], &a);
    EXPECT_EQ(idbRegistry.banks[1], &c);
    EXPECT_STREQ(findIdbName(&c), "c.idb");
    EXPECT_EQ(findIdbName(&b), nullptr);
    // Nothing of the freed bank can be drawn from any more.
    EXPECT_EQ(b.images.count, 0);
    EXPECT_EQ(b.images.list, nullptr);
    EXPECT_EQ(b.textures.count, 0);
    EXPECT_EQ(b.textures.list, nullptr);
    EXPECT_EQ(b.guard, nullptr);
    EXPECT_EQ(b.getImg(0), nullptr);
    t_sprite s;
    s.reset();
    // A freed bank is reported as unknown with zero images; c has two images, so index 2 is out of
    // range and the message names c.idb.
    EXPECT_EQ(fatalTextOf([&] { s.setImage(&b, 0); }), "image 0 out of range in unknown IDB (img total num:0)");
    EXPECT_EQ(fatalTextOf([&] { s.setImage(&c, 2); }), "image 2 out of range in IDB c.idb");
    // The one delete so far comes from freeing b.
    EXPECT_EQ(glRecording.deletes, 1);

    // Freed, the record can be loaded again.
    EXPECT_EQ(b.loadFile("b.idb", 0, 0), 1);
    // A reloaded bank goes to the end of the registry, after a and c.
    EXPECT_EQ(idbRegistry.banks[2], &b);
    a.free(1);
    b.free(1);
    c.free(1);
    EXPECT_EQ(idbRegistry.count, 0);
}

TEST_F(ImageBank, LongFileNamesAreCutInTheRegistryAndInAllocationNames)
{
    // 204 characters, longer than the 63 the registry keeps.
    std::string name(200, 'n');
    name += ".idb";
    writeBytes(name, buildBank("fill 1 1 FFFFFF\n"));
    t_idb bank{};
    ASSERT_EQ(bank.loadFile(name.c_str(), 0, 0), 1);
    EXPECT_EQ(std::string(findIdbName(&bank)), name.substr(0, 63));
    // Allocation names are cut to leave room for the terminator within kMemNameSize.
    EXPECT_LE(std::strlen(memGetName(bank.guard)), size_t(kMemNameSize - 1));
    EXPECT_LE(std::strlen(memGetName(bank.textures.list)), size_t(kMemNameSize - 1));
    // The cut name still recognises the bank as loaded.
    t_idb again{};
    // The cut name matches on the second load, so with the last argument 1 this returns 1 without
    // a second registry entry.
    EXPECT_EQ(again.loadFile(name.c_str(), 0, 1), 1);
    EXPECT_EQ(idbRegistry.count, 1);
    bank.free(1);
}

// A bank loaded packed gets GL names at load and each texture's pixels at its first draw, by
// either way of drawing; one freed before it was drawn gives everything back.
TEST_F(ImageBank, PackedTexturesAreUploadedWhenFirstDrawn)
{
    // Three textures split by new-texture, one 8 x 8 fill each: red, blue, white.
    writeBytes("later.idb", buildBank("fill 8 8 FF0000\nnew-texture\nfill 8 8 0000FF\nnew-texture\nfill 8 8 FFFFFF\n"));
    const int liveBefore = memLiveCount();
    for (bool drawn : {true, false}) {
        SCOPED_TRACE(drawn ? "drawn" : "freed undrawn");
        t_idb bank{};
        // The switch matters during the load only, so it is cleared straight after.
        texturesPackedUntilDrawn = 1;
        ASSERT_EQ(bank.loadFile("later.idb", 0, 0), 1);
        texturesPackedUntilDrawn = 0;
        ASSERT_EQ(bank.textures.count, 3);
        EXPECT_EQ(glRecording.uploads, 0);
        for (int t = 0; t < 3; t++) {
            const t_texture& tex = bank.textures.list[t];
            EXPECT_NE(tex.glName, 0u);
            EXPECT_EQ(tex.pixels, nullptr);
            EXPECT_NE(tex.packedPixels, nullptr);
        }
        if (drawn) {
            // uploads is the running total expected after each draw and firstPixel the start of
            // the latest upload; a texture already uploaded adds nothing, so the second draw of
            // image 1 and the last draw of image 0 leave both unchanged.
            struct Draw {
                int image;
                bool now;  // putSpriteNow rather than the batch
                int uploads;
                uint8_t firstPixel[4];
            } draws[] = {
                {1, false, 1, {0, 0, 255, 255}},
                {1, false, 1, {0, 0, 255, 255}},
                {0, true, 2, {255, 0, 0, 255}},
                {2, false, 3, {255, 255, 255, 255}},
                {0, false, 3, {255, 255, 255, 255}},
            };
            for (const Draw& d : draws) {
                SCOPED_TRACE(d.image);
                t_sprite s;
                s.reset();
                s.setImage(&bank, d.image);
                if (d.now)
                    putSpriteNow(s);
                else
                    putSprite(s);
                EXPECT_EQ(glRecording.uploads, d.uploads);
                EXPECT_EQ(std::memcmp(glRecording.uploadFirstBytes, d.firstPixel, 4), 0);
                const t_texture& tex = *bank.images.list[d.image].texture;
                // The last draw uploads nothing new, so the latest upload is still texture 2's
                // white one, not texture 0's.
                EXPECT_EQ(glRecording.uploadName, d.uploads == 3 && d.image == 0 ? bank.textures.list[2].glName : tex.glName);
                EXPECT_EQ(tex.packedPixels, nullptr);
                EXPECT_EQ(tex.pixels, nullptr); // not kept
            }
            // The white texel was looked for in the pixels, as at an upload during the load.
            EXPECT_EQ(bank.textures.list[2].hasWhite, 1);
            // Drawn from the right names: the immediate draw, then the batch's runs.
            drawSpriteBatch(SPRITE_NO_TEXTURE);
            ASSERT_EQ(glRecording.draws, 4);
            const int order[4] = {0, 1, 2, 0};
            for (int i = 0; i < 4; i++)
                EXPECT_EQ(glRecording.drawLog[i].texture, bank.textures.list[order[i]].glName) << i;
        }
        bank.free(1);
        // All three GL names are deleted whether or not the pixels were uploaded, and no
        // allocation outlives the free, packed pixels included.
        EXPECT_EQ(glRecording.deletes, 3);
        EXPECT_EQ(memLiveCount(), liveBefore);
        // Clears the counts so the second round starts from zero uploads.
        resetGlRecording();
    }
}

// Packing changes when the pixels are inflated, not whether a bank loads: a damaged stream is
// refused at load as before, and a bank that keeps its pixels has them at once.
TEST_F(ImageBank, PackedLoadsStillCheckEveryStreamAndKeptBanksUnpackAtOnce)
{
    const std::vector<uint8_t> pixels16(16 * 16 * 4, 0x55);
    TinyIdb idb;
    // A valid packed 16 x 16 bank; each case copies it and damages the copy in one way.
    std::strcpy(idb.textureTag, "TEXC");
    idb.width = idb.height = 16;
    idb.data = deflated(pixels16);
    struct Case {
        const char* what;
        std::function<void(TinyIdb&)> damage;
        const char* message;
    } cases[] = {
        {"stream one byte short", [](TinyIdb& d) { d.data = deflated(std::vector<uint8_t>(1023, 0x55)); },
         "Problema al descomprimir: tama\xF1os no concuerdan"},
        {"corrupt stream", [](TinyIdb& d) { d.data[2] ^= 0xFF; }, "Decode error: finished chunk size but not finished decoding"},
        {"bytes after the stream", [](TinyIdb& d) { d.data.insert(d.data.end(), {1, 2, 3}); },
         "Decode error: finished decoding but not finished chunk size"},
    };
    // Reads below use loadTextures 0 under the packing switch; the stream is still checked at load
    // and refused with the same texts as an unpacked read.
    texturesPackedUntilDrawn = 1;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TinyIdb damaged = idb;
        c.damage(damaged);
        t_idb bank{};
        const DamagedRead read = readDamaged(damaged, bank, 0);
        EXPECT_NE(read.text.find(c.message), std::string::npos) << read.text;
        EXPECT_FALSE(read.kept);
    }
    // readBank's bank keeps its pixels, so the valid stream is inflated at once despite the
    // switch: no packed copy remains and one upload happens.
    std::vector<uint8_t> bytes = idb.bytes();
    t_idb kept{};
    readBank(bytes, kept);
    texturesPackedUntilDrawn = 0;
    const t_texture& tex = kept.textures.list[0];
    EXPECT_EQ(tex.packedPixels, nullptr);
    ASSERT_NE(tex.pixels, nullptr);
    EXPECT_EQ(std::memcmp(tex.pixels, pixels16.data(), pixels16.size()), 0);
    EXPECT_EQ(glRecording.uploads, 1);
    releaseBank(kept);
}

// Each image knows whether all its texels are opaque, judged on its own rectangle only.
TEST_F(ImageBank, ImagesKnowWhetherEveryTexelIsOpaque)
{
    // opaque lists, per image, whether every texel of that image's own rectangle has full alpha:
    // the art image is 0 for its one '.' texel beside opaque fills, alpha 80 or FE is 0, six-digit
    // colours and bgr pixels count as opaque, and a bank still packed reports 0.
    struct Case {
        const char* manifest;
        int packed;
        std::vector<int> opaque;
    } cases[] = {
        {"palette . 00000000\npalette # 102030\nfill 4 4 FFFFFF\nart 2 2\n##\n#.\nfill 3 3 000000\n", 0, {1, 0, 1}},
        {"fill 4 4 FFFFFF80\nfill 4 4 FFFFFFFE\nfill 4 4 123456FF\n", 0, {0, 0, 1}},
        {"pixels bgr\nfill 4 4 FFFFFF\nfill 2 2 000000\n", 0, {1, 1}},
        {"fill 4 4 FFFFFF\n", 1, {0}},  // still packed: not looked at
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.manifest);
        std::vector<uint8_t> bytes = buildBank(c.manifest);
        t_idb bank{};
        tv_file file;
        file.openForRead(bytes.data(), int(bytes.size()));
        // The switch matters only during this read, so it is cleared straight after.
        texturesPackedUntilDrawn = c.packed;
        bank.read(file, "opaque.idb", 0);
        texturesPackedUntilDrawn = 0;
        file.close();
        ASSERT_EQ(bank.images.count, int(c.opaque.size()));
        for (int i = 0; i < bank.images.count; i++)
            EXPECT_EQ(bank.images.list[i].opaque, c.opaque[size_t(i)]) << i;
        releaseBank(bank);
    }
}

TEST_F(ImageBank, SmoothFlagIsTakenFromTheSwitchAtLoad)
{
    std::vector<uint8_t> bytes = buildBank("fill 1 1 FFFFFF\n");
    // The switch is copied into each texture at read; the first bank still reports 0 after the
    // switch is set back to 1.
    smoothTextures = 0;
    t_idb nearest{};
    readBank(bytes, nearest);
    smoothTextures = 1;
    t_idb smooth{};
    readBank(bytes, smooth);
    EXPECT_EQ(nearest.textures.list[0].smooth, 0);
    EXPECT_EQ(smooth.textures.list[0].smooth, 1);
    releaseBank(nearest);
    releaseBank(smooth);
}

} // namespace
