// Sprite setters and the quad recompute.
#include "engine/render/sprite.h"
#include "render_test_support.h"

#include <gtest/gtest.h>

namespace {

// The fixture is needed because reset() requires a declared viewport (see the last test).
class SpriteGeometry : public RecordingTest {};

TEST_F(SpriteGeometry, ResetGivesWhiteOpaqueUnscaledSquareAtOrigin)
{
    t_sprite s;
    s.reset();
    // reset() leaves the quad already computed, so nothing is dirty.
    EXPECT_EQ(s.dirty, 0);
    EXPECT_EQ(s.width, 32);
    EXPECT_EQ(s.height, 32);
    EXPECT_EQ(s.scaleX, 1);
    EXPECT_EQ(s.imgChosen, nullptr);
    for (int i = 0; i < 4; i++) {
        EXPECT_EQ(s.alpha[i], 1);
        EXPECT_EQ(s.color[i][0], 1);
        EXPECT_EQ(s.color[i][1], 1);
        EXPECT_EQ(s.color[i][2], 1);
    }
    EXPECT_EQ(s.cornerX[2], 32);
    EXPECT_EQ(s.cornerY[2], 32);
}

TEST_F(SpriteGeometry, TransparencyTable)
{
    // Alpha is 1 − t, clamped to 0..1. A −1 copies corner 0's alpha, not the previous corner's.
    // For example {−3, 2, −1, 0.25} gives 1, 0, 1, 0.75, and {1, −1, 0, −1} gives 0, 0, 1, 0.
    struct Case {
        float t[4];
        float alpha[4];
    } cases[] = {
        {{0.5f, -1, -1, -1}, {0.5f, 0.5f, 0.5f, 0.5f}},
        {{-3, 2, -1, 0.25f}, {1, 0, 1, 0.75f}},
        {{1, -1, 0, -1}, {0, 0, 1, 0}},
        {{0, 0.1f, 0.2f, 0.3f}, {1, 0.9f, 0.8f, 0.7f}},
    };
    for (const Case& c : cases) {
        t_sprite s;
        s.reset();
        s.setTransparency(c.t[0], c.t[1], c.t[2], c.t[3]);
        for (int i = 0; i < 4; i++)
            EXPECT_FLOAT_EQ(s.alpha[i], c.alpha[i]) << "corner " << i << " of " << c.t[0] << "," << c.t[1];
        EXPECT_TRUE(s.dirty & SPRITE_DIRTY_GEOMETRY);
    }
}

TEST_F(SpriteGeometry, AnchorsPlaceTheLeftAndTopEdges)
{
    struct Case {
        int align;
        float left, top;
    } cases[] = {{0, 100, 50}, {1, 100 - 32, 50 - 32}, {2, 100 - 15.5f, 50 - 15.5f}};
    for (const Case& c : cases) {
        t_sprite s;
        s.reset();
        s.setPosition(100, 50);
        s.setAlign(c.align);
        s.updateQuad();
        EXPECT_FLOAT_EQ(s.cornerX[0], c.left) << "align " << c.align;
        EXPECT_FLOAT_EQ(s.cornerY[0], c.top) << "align " << c.align;
        EXPECT_FLOAT_EQ(s.cornerX[2], c.left + 32);
        EXPECT_FLOAT_EQ(s.cornerY[2], c.top + 32);
        // updateQuad() clears every dirty flag.
        EXPECT_EQ(s.dirty, 0);
    }
}

TEST_F(SpriteGeometry, ClipCoordinatesSpanTheLogicalRectangle)
{
    t_sprite s;
    s.reset();
    // A sprite the size of the logical screen, placed at the origin, spans clip −1..1, with y
    // running from 1 at the top to −1 at the bottom.
    s.setSize(512, 384);
    s.updateQuad();
    EXPECT_FLOAT_EQ(s.clipX[0], -1);
    EXPECT_FLOAT_EQ(s.clipY[0], 1);
    EXPECT_FLOAT_EQ(s.clipX[2], 1);
    EXPECT_FLOAT_EQ(s.clipY[2], -1);
}

TEST_F(SpriteGeometry, RotationByNinetyDegreesMovesTheTopLeftCornerBelowTheCentre)
{
    t_sprite s;
    s.reset();
    s.setPosition(0, 0);
    s.setAngle(90);
    s.updateQuad();
    // Centre (16, 16): the top-left corner turns to the bottom-left on screen.
    EXPECT_NEAR(s.cornerX[0], 0, 1e-3);
    EXPECT_NEAR(s.cornerY[0], 32, 1e-3);
    EXPECT_NEAR(s.cornerX[1], 0, 1e-3);
    EXPECT_NEAR(s.cornerY[1], 0, 1e-3);
}

TEST_F(SpriteGeometry, ImageSizeFlipsAndScales)
{
    std::vector<uint8_t> bytes = buildBank("fill 10 6 FF0000\nfill 4 4 00FF00\n");
    t_idb bank{};
    readBank(bytes, bank);
    const t_img& img = bank.images.list[0];

    t_sprite s;
    s.reset();
    s.setImage(&bank, 0);
    // The 10 × 6 image scaled by 2 and 3 gives 20 × 18.
    s.setScales(2, 3);
    s.updateQuad();
    EXPECT_EQ(s.width, 20);
    EXPECT_EQ(s.height, 18);
    EXPECT_EQ(s.uLeft, img.uLeft);
    EXPECT_EQ(s.vTop, img.vTop);

    // Any non-zero flip value is stored as 1. Flipping swaps only the u pair, and setFlipY below
    // swaps only the v pair.
    s.setFlipX(5);
    s.updateQuad();
    EXPECT_EQ(s.flipX, 1);
    EXPECT_EQ(s.uLeft, img.uRight);
    EXPECT_EQ(s.uRight, img.uLeft);
    EXPECT_EQ(s.vTop, img.vTop);

    s.setFlipY(1);
    s.updateQuad();
    EXPECT_EQ(s.vTop, img.vBottom);
    EXPECT_EQ(s.vBottom, img.vTop);
    // A second recompute takes the size from the image again, not from the scaled size.
    s.setPosition(1, 1);
    s.updateQuad();
    EXPECT_EQ(s.width, 20);
    releaseBank(bank);
}

// Without an image the set size is the base that every recompute scales, once.
TEST_F(SpriteGeometry, SpriteWithoutImageKeepsItsSetSize)
{
    t_sprite s;
    s.reset();
    s.setSize(10, 20);
    // The scale multiplies the set 10 × 20 base, giving 20 × 40. Repeated recomputes must not
    // compound it, and scale 1 returns to 10.
    s.setScale(2);
    s.updateQuad();
    EXPECT_EQ(s.width, 20);
    EXPECT_EQ(s.height, 40);
    for (int i = 0; i < 3; i++) {
        s.setPosition(float(i), 0);
        s.updateQuad();
    }
    EXPECT_EQ(s.width, 20);
    EXPECT_EQ(s.height, 40);
    s.setScale(1);
    s.updateQuad();
    EXPECT_EQ(s.width, 10);
}

TEST_F(SpriteGeometry, ColoursComeFromTheLowTwentyFourBits)
{
    t_sprite s;
    s.reset();
    // Only the low 24 bits count. The 0xAB top byte of the last corner is ignored, and 0x33, 0x66
    // and 0x99 become channel values / 255.
    s.setCornerColors(0xFF0000, 0x00FF00, 0x0000FF, 0xAB336699u);
    EXPECT_EQ(s.color[0][0], 1);
    EXPECT_EQ(s.color[0][1], 0);
    EXPECT_EQ(s.color[1][1], 1);
    EXPECT_EQ(s.color[2][2], 1);
    EXPECT_FLOAT_EQ(s.color[3][0], 0x33 / 255.0f);
    EXPECT_FLOAT_EQ(s.color[3][1], 0x66 / 255.0f);
    EXPECT_FLOAT_EQ(s.color[3][2], 0x99 / 255.0f);
}

TEST_F(SpriteGeometry, ImageIndexOutsideAnUnregisteredBankIsFatal)
{
    std::vector<uint8_t> bytes = buildBank("fill 2 2 FF0000\nfill 2 2 00FF00\n");
    t_idb bank{};
    readBank(bytes, bank);
    t_sprite s;
    s.reset();
    // With 2 images, both index 2 and −1 are fatal. This bank was read without registering it, and
    // the message calls it unknown.
    EXPECT_EQ(fatalTextOf([&] { s.setImage(&bank, 2); }), "image 2 out of range in unknown IDB (img total num:2)");
    EXPECT_EQ(fatalTextOf([&] { s.setImage(&bank, -1); }), "image -1 out of range in unknown IDB (img total num:2)");
    // A valid index returns the bank's own image entry and sets both the geometry and image dirty
    // flags.
    EXPECT_EQ(s.setImage(&bank, 1), &bank.images.list[1]);
    EXPECT_EQ(s.dirty & (SPRITE_DIRTY_GEOMETRY | SPRITE_DIRTY_IMAGE), SPRITE_DIRTY_GEOMETRY | SPRITE_DIRTY_IMAGE);
    releaseBank(bank);
}

// The template is built once per process, so this runs in a fresh child process.
TEST(SpriteReset, WithoutAnyViewportIsFatal)
{
    // The "threadsafe" style re-runs the test binary for the child, so the child starts with no
    // viewport declared.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            setGlBackend(&glBackendRecorder);
            t_sprite s;
            s.reset();
        },
        ::testing::ExitedWithCode(255), "viewport not declared");
}

} // namespace
