// splitSprite: a sub-rectangle of a bank picture, texture coordinates narrowed with it.
#include "engine/memory/fatal_test_hook.h"
#include "engine/render/image_bank.h"
#include "engine/render/split_sprite.h"

#include <gtest/gtest.h>

namespace {

// A 32 x 16 picture placed at (64, 32) of a 256 x 128 texture.
t_img picture()
{
    t_img img{};
    // The pointer is only compared with the output's texture, so any distinct non-null value
    // serves.
    img.texture = reinterpret_cast<t_texture*>(0x1000);
    // The coordinates agree with the pixel rectangle: 0.25 × 256 = 64 and 0.375 × 256 = 96 across,
    // 0.25 × 128 = 32 and 0.375 × 128 = 48 down.
    img.uLeft = 0.25f;
    img.uRight = 0.375f;
    img.vTop = 0.25f;
    img.vBottom = 0.375f;
    img.left = 64;
    img.top = 32;
    img.right = 96;
    img.bottom = 48;
    return img;
}

TEST(SplitSprite, NarrowsPixelsAndTextureCoordinatesTogether)
{
    // x, y, w and h are relative to the picture. Each expected u or v equals the resulting pixel
    // edge divided by the texture size. In the middle case, x 8 gives left 64 + 8 = 72 and 72 /
    // 256 = 0.28125. w 16 gives right 88, and 88 / 256 = 0.34375.
    struct Case {
        int x, y, w, h;
        float uLeft, uRight, vTop, vBottom;
        int left, top, right, bottom;
    } cases[] = {
        {0, 0, 32, 16, 0.25f, 0.375f, 0.25f, 0.375f, 64, 32, 96, 48},           // the whole picture
        {0, 0, 32, 5, 0.25f, 0.375f, 0.25f, 0.25f + 5 / 128.0f, 64, 32, 96, 37}, // its top rows
        {8, 4, 16, 8, 0.28125f, 0.34375f, 0.28125f, 0.34375f, 72, 36, 88, 44},   // a middle part
        {16, 8, 16, 8, 0.3125f, 0.375f, 0.3125f, 0.375f, 80, 40, 96, 48},        // the bottom-right quarter
    };
    const t_img source = picture();
    for (const Case& c : cases) {
        t_img out{};
        splitSprite(&out, &source, c.x, c.y, c.w, c.h);
        EXPECT_EQ(out.texture, source.texture);
        EXPECT_FLOAT_EQ(out.uLeft, c.uLeft) << c.x << "," << c.y;
        EXPECT_FLOAT_EQ(out.uRight, c.uRight) << c.x << "," << c.y;
        EXPECT_FLOAT_EQ(out.vTop, c.vTop) << c.x << "," << c.y;
        EXPECT_FLOAT_EQ(out.vBottom, c.vBottom) << c.x << "," << c.y;
        EXPECT_EQ(out.left, c.left);
        EXPECT_EQ(out.top, c.top);
        EXPECT_EQ(out.right, c.right);
        EXPECT_EQ(out.bottom, c.bottom);
    }
}

TEST(SplitSprite, CutsAPictureInPlace)
{
    t_img img = picture();
    // Source and destination are the same object. The results must equal the middle case computed
    // into a separate output.
    splitSprite(&img, &img, 8, 4, 16, 8);
    EXPECT_FLOAT_EQ(img.uLeft, 0.28125f);
    EXPECT_FLOAT_EQ(img.vBottom, 0.34375f);
    EXPECT_EQ(img.right, 88);
}

TEST(SplitSprite, NullPicturesAreFatal)
{
    // This plain TEST has no RecordingTest fixture, so it installs the throwing hook itself. The
    // hook is removed at the end so later tests do not inherit it.
    installThrowingFatalHook();
    t_img source = picture(), out{};
    EXPECT_EQ(fatalTextOf([&] { splitSprite(nullptr, &source, 0, 0, 1, 1); }), "Image in splitSprite is null");
    EXPECT_EQ(fatalTextOf([&] { splitSprite(&out, nullptr, 0, 0, 1, 1); }), "Image list in splitSprite is null");
    setFatalErrorHook(nullptr);
}

} // namespace
