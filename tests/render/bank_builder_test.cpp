// The bank builder's manifest parser and texture packing.
#include "tools/bankbuild/bank_layout.h"
#include "tools/bankbuild/manifest.h"

#include <gtest/gtest.h>

#include <cstring>
#include <stdexcept>
#include <string>

namespace {

std::string errorOf(const std::string& text)
{
    try {
        parseManifest(text, "test.bank", "");
    } catch (const std::runtime_error& e) {
        return e.what();
    }
    return "<no error>";
}

// Each case expects a substring of the error message. Cases that start with "test.bank:N:" also
// pin the file name and the 1-based line of the offending text. The others (a short art block, no
// images, a bad animation frame) match only the reason, so they hold whether or not a location is
// given.
TEST(BankBuilder, ManifestErrorsNameTheLineAndTheReason)
{
    struct Case {
        const char* text;
        const char* message;
    } cases[] = {
        {"fill 1 1 FFFFFF\nsparkle 3\n", "test.bank:2: unknown directive 'sparkle'"},
        {"fill 1 1 FFFFF\n", "test.bank:1: 'FFFFF' is not a colour"},
        {"fill 0 1 FFFFFF\n", "test.bank:1: 0 is outside 1..8192"},
        {"fill 1 x FFFFFF\n", "test.bank:1: 'x' is not a whole number"},
        {"fill 1 1 FFFFFF\ncompression raw\n", "test.bank:2: 'compression' must come before the first image"},
        {"max-texture 100\n", "test.bank:1: max-texture must be a power of two"},
        {"palette a FF0000\nart 2 2\naa\na\n", "test.bank:4: art row has 1 characters, not 2"},
        {"palette a FF0000\nart 2 1\nab\n", "test.bank:3: art character 'b' is not in the palette"},
        {"palette a FF0000\nart 2 2\naa\n", "art block ends after 1 of 2 rows"},
        {"png missing.png\n", "test.bank:1: cannot read PNG missing.png"},
        {"max-texture 16\nfill 17 1 FFFFFF\n", "test.bank:2: image of 17x1 does not fit a texture of 16"},
        {"smooth\nmax-texture 16\nfill 15 1 FFFFFF\n", "does not fit a texture of 16 with its gutter"},
        {"# only a comment\n\n", "the bank has no images"},
        {"fill 1 1 FFFFFF\nanim 0 1:4\n", "animation frame names image 1 of 1"},
        {"fill 1 1 FFFFFF\nanim 0 0-4\n", "test.bank:2: frame '0-4' is not image:value"},
    };
    // The streamed text is built only when the expectation fails, so errorOf runs a second time
    // just to show the full message beside the manifest.
    for (const Case& c : cases)
        EXPECT_NE(errorOf(c.text).find(c.message), std::string::npos) << c.text << " -> " << errorOf(c.text);
}

// Images go into textures in order, filling a row before starting the next, and each texture side
// is a power of two. In the first case the three 16x16 fills land at (0,0), (16,0) and (0,16) of
// one 32x32 texture. A 100x3 fill gives a 128x4 texture. With max-texture 16, each 16x16 fill
// takes a whole texture and the last one shrinks to 8x8. new-texture starts a second texture that
// holds two 4x4 fills side by side at 8x4. With gutter 1, each 6x6 fill takes 8 columns, so the
// fills sit at (1,1) and (9,1) of a 16x8 texture.
TEST(BankBuilder, ImagesArePackedInOrderIntoPowerOfTwoTextures)
{
    struct Place {
        int texture, left, top;
    };
    struct Case {
        const char* text;
        std::vector<std::pair<int, int>> textureSizes;
        std::vector<Place> places;
    } cases[] = {
        {"fill 16 16 FF0000\nfill 16 16 00FF00\nfill 16 16 0000FF\n", {{32, 32}}, {{0, 0, 0}, {0, 16, 0}, {0, 0, 16}}},
        {"fill 100 3 FF0000\n", {{128, 4}}, {{0, 0, 0}}},
        {"max-texture 16\nfill 16 16 FF0000\nfill 16 16 00FF00\nfill 8 8 0000FF\n",
         {{16, 16}, {16, 16}, {8, 8}}, {{0, 0, 0}, {1, 0, 0}, {2, 0, 0}}},
        {"fill 4 4 FF0000\nnew-texture\nfill 4 4 00FF00\nfill 4 4 0000FF\n", {{4, 4}, {8, 4}}, {{0, 0, 0}, {1, 0, 0}, {1, 4, 0}}},
        {"gutter 1\nfill 6 6 FF0000\nfill 6 6 00FF00\n", {{16, 8}}, {{0, 1, 1}, {0, 9, 1}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        // The layout has one picture per texture and, per image, its texture index, pixel
        // rectangle and texture coordinates.
        BankLayout layout = layOutBank(parseManifest(c.text, "test.bank", ""));
        ASSERT_EQ(layout.textures.size(), c.textureSizes.size());
        for (size_t t = 0; t < layout.textures.size(); t++) {
            EXPECT_EQ(layout.textures[t].picture.width, c.textureSizes[t].first) << "texture " << t;
            EXPECT_EQ(layout.textures[t].picture.height, c.textureSizes[t].second) << "texture " << t;
        }
        ASSERT_EQ(layout.images.size(), c.places.size());
        for (size_t i = 0; i < layout.images.size(); i++) {
            const LaidImage& img = layout.images[i];
            EXPECT_EQ(img.texture, c.places[i].texture) << "image " << i;
            EXPECT_EQ(img.left, c.places[i].left) << "image " << i;
            EXPECT_EQ(img.top, c.places[i].top) << "image " << i;
            const Picture& tex = layout.textures[size_t(img.texture)].picture;
            // The coordinates must equal the pixel edges divided by the texture size exactly, with
            // no half-texel offset. For the second image of the first case, uLeft is 16/32 = 0.5.
            EXPECT_EQ(img.uLeft, float(img.left) / float(tex.width));
            EXPECT_EQ(img.uRight, float(img.right) / float(tex.width));
            EXPECT_EQ(img.vTop, float(img.top) / float(tex.height));
            EXPECT_EQ(img.vBottom, float(img.bottom) / float(tex.height));
        }
    }
}

TEST(BankBuilder, GeneratedPicturesHaveTheirPixels)
{
    // The checker is 4x2 with 2-pixel squares. Eight hex digits carry alpha (0x80 here) and six
    // mean opaque (0xFF). Pixel (3,1) falls in square column 1, row 0, so it is the second colour,
    // like (2,0).
    Manifest m = parseManifest("checker 4 2 2 FF000080 00FF00\ngradient 1 3 000000FF FFFFFF00\n", "test.bank", "");
    ASSERT_EQ(m.images.size(), 2u);
    const Picture& checker = m.images[0].picture;
    const uint8_t red[4] = {0xFF, 0, 0, 0x80}, green[4] = {0, 0xFF, 0, 0xFF};
    EXPECT_EQ(std::memcmp(checker.at(0, 0), red, 4), 0);
    EXPECT_EQ(std::memcmp(checker.at(2, 0), green, 4), 0);
    EXPECT_EQ(std::memcmp(checker.at(3, 1), green, 4), 0);
    const Picture& gradient = m.images[1].picture;
    // The 3-pixel gradient runs from the first colour on the top row to the second on the bottom.
    // The middle row is pinned at 127 for the rising channels and 128 for the falling alpha, so
    // the rounding of the halfway point is part of the expectation.
    const uint8_t top[4] = {0, 0, 0, 0xFF}, middle[4] = {127, 127, 127, 128}, bottom[4] = {0xFF, 0xFF, 0xFF, 0};
    EXPECT_EQ(std::memcmp(gradient.at(0, 0), top, 4), 0);
    EXPECT_EQ(std::memcmp(gradient.at(0, 1), middle, 4), 0);
    EXPECT_EQ(std::memcmp(gradient.at(0, 2), bottom, 4), 0);
}

} // namespace
