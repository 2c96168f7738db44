// Batching of sprites into draw calls, through the recording backend.
#include "engine/render/sprite.h"
#include "render_test_support.h"

#include <gtest/gtest.h>

namespace {

class SpriteBatch : public RecordingTest {
protected:
    void SetUp() override
    {
        // The base SetUp runs first so the recording backend is active when the bank's textures
        // are read.
        RecordingTest::SetUp();
        // Two textures: image 0 in the first, image 1 in the second.
        bytes = buildBank("fill 8 8 FF0000\nnew-texture\nfill 8 8 0000FF\n");
        readBank(bytes, bank);
        ASSERT_EQ(bank.textures.count, 2);
        texA = bank.textures.list[0].glName;
        texB = bank.textures.list[1].glName;
        // Clears anything the bank load recorded, so each test counts only its own sprite work.
        resetGlRecording();
    }

    void TearDown() override
    {
        // The base TearDown flushes the batch and detaches the backend before the bank's textures
        // are freed.
        RecordingTest::TearDown();
        releaseBank(bank);
    }

    // A negative index leaves the sprite untextured after reset().
    t_sprite sprite(int image)
    {
        t_sprite s;
        s.reset();
        if (image >= 0)
            s.setImage(&bank, image);
        return s;
    }

    std::vector<uint8_t> bytes;
    t_idb bank{};
    unsigned texA = 0, texB = 0;
};

// The batch holds 256 sprites. The 257th draws those 256 quads (1,024 vertices) as one call and
// stays queued alone. It is drawn as 4 vertices at the end of the frame.
TEST_F(SpriteBatch, FullBatchIsDrawnWhenThe257thSpriteArrives)
{
    t_sprite s = sprite(0);
    for (int i = 0; i < 257; i++)
        putSprite(s);
    ASSERT_EQ(glRecording.draws, 1);
    EXPECT_EQ(glRecording.drawLog[0].vertices, 256 * 4);
    EXPECT_EQ(glRecording.drawLog[0].texture, texA);
    EXPECT_EQ(spriteBatchCount(), 1);
    drawSpriteBatch(SPRITE_KEEP_TEXTURE); // the end of the frame
    ASSERT_EQ(glRecording.draws, 2);
    EXPECT_EQ(glRecording.drawLog[1].vertices, 4);
    EXPECT_EQ(glRecording.flushes, 2);
    EXPECT_EQ(spriteBatchTexture(), int(texA));
}

TEST_F(SpriteBatch, AlternatingTexturesDrawOneQuadEach)
{
    // Each change of texture draws the queued quad, so three sprites give three draws and three
    // binds.
    t_sprite a = sprite(0), b = sprite(1);
    putSprite(a);
    putSprite(b);
    putSprite(a);
    drawSpriteBatch(SPRITE_KEEP_TEXTURE);
    ASSERT_EQ(glRecording.draws, 3);
    const unsigned expected[3] = {texA, texB, texA};
    for (int i = 0; i < 3; i++) {
        EXPECT_EQ(glRecording.drawLog[i].vertices, 4);
        EXPECT_EQ(glRecording.drawLog[i].texture, expected[i]);
        EXPECT_EQ(glRecording.drawLog[i].texturing, 1);
    }
    EXPECT_EQ(glRecording.binds, 3);
}

TEST_F(SpriteBatch, UntexturedSpriteBetweenTexturedOnesFlushesTwiceAndDrawsItsColour)
{
    // The untextured sprite changes the state twice, on arrival and when `a` follows it, which
    // gives two flushes. The second `a` is still queued.
    t_sprite a = sprite(0), plain = sprite(-1);
    plain.setColor(0x00FF00);
    putSprite(a);
    putSprite(plain);
    putSprite(a);
    EXPECT_EQ(glRecording.flushes, 2);
    ASSERT_EQ(glRecording.draws, 2);
    EXPECT_EQ(glRecording.drawLog[1].texturing, 0);
    // The last arrays are those of the plain quad: green, opaque on every corner.
    for (int v = 0; v < 4; v++) {
        EXPECT_EQ(glRecording.rgba[v * 4 + 0], 0);
        EXPECT_EQ(glRecording.rgba[v * 4 + 1], 1);
        EXPECT_EQ(glRecording.rgba[v * 4 + 3], 1);
    }
}

TEST_F(SpriteBatch, FullyTransparentSpriteDrawsNothingAndKeepsTheBatch)
{
    t_sprite a = sprite(0), hidden = sprite(1);
    // Corner 0 gets alpha 0, and -1 copies it to the other corners, so every corner is invisible.
    // The sprite is dropped without touching the queued batch or its texture.
    hidden.setTransparency(1, -1, -1, -1);
    putSprite(a);
    putSprite(hidden);
    EXPECT_EQ(glRecording.draws, 0);
    EXPECT_EQ(spriteBatchCount(), 1);
    EXPECT_EQ(spriteBatchTexture(), int(texA));
    t_sprite partly = sprite(0);
    // Three corners are invisible, but the fourth has alpha 0.5, so the sprite is still queued.
    partly.setTransparency(1, 1, 1, 0.5f);
    putSprite(partly);
    EXPECT_EQ(spriteBatchCount(), 2);
}

TEST_F(SpriteBatch, EndOfFrameFlushWithNothingQueuedChangesNothing)
{
    t_sprite a = sprite(0);
    putSprite(a);
    drawSpriteBatch(SPRITE_KEEP_TEXTURE);
    resetGlRecording();
    // A second end-of-frame flush and a flushSprites() with nothing queued must neither draw nor
    // bind.
    drawSpriteBatch(SPRITE_KEEP_TEXTURE);
    flushSprites();
    EXPECT_EQ(glRecording.draws, 0);
    EXPECT_EQ(glRecording.binds, 0);
    EXPECT_EQ(spriteBatchTexture(), int(texA));
}

TEST_F(SpriteBatch, VerticesCarryClipPositionsColoursAndEdgeCoordinates)
{
    // Moving the logical origin to x 256 of a 512-wide view shifts clip x by -1.
    viewport.set(256, 0, 512, 384); // clip offset x = -1
    t_sprite s = sprite(1);
    s.setPosition(256, 192);
    s.setTransparency(0, 0.5f, -1, -1);
    putSprite(s);
    flushSprites();
    ASSERT_EQ(glRecording.lastVertices, 4);
    const t_img& img = bank.images.list[1];
    // x 256 maps to 2 × 256 / 512 − 1 = 0, minus 1 for the offset, so −1. The 8-pixel-wide image
    // ends at 264. y is flipped, so 192 maps to 0.
    const float x0 = 2 * 256.0f / 512 - 1 - 1, x1 = 2 * 264.0f / 512 - 1 - 1;
    const float y0 = -(2 * 192.0f / 384 - 1), y1 = -(2 * 200.0f / 384 - 1);
    const float xs[4] = {x0, x1, x1, x0}, ys[4] = {y0, y0, y1, y1};
    const float us[4] = {img.uLeft, img.uRight, img.uRight, img.uLeft};
    const float vs[4] = {img.vTop, img.vTop, img.vBottom, img.vBottom};
    // Transparency (0, 0.5, −1, −1) gives alphas 1, 0.5, then copies of corner 0's alpha, 1.
    const float alphas[4] = {1, 0.5f, 1, 1}; // -1 repeats the first corner
    for (int v = 0; v < 4; v++) {
        EXPECT_FLOAT_EQ(glRecording.xyz[v * 3 + 0], xs[v]) << v;
        EXPECT_FLOAT_EQ(glRecording.xyz[v * 3 + 1], ys[v]) << v;
        EXPECT_EQ(glRecording.xyz[v * 3 + 2], 0);
        EXPECT_EQ(glRecording.uv[v * 2 + 0], us[v]) << v;
        EXPECT_EQ(glRecording.uv[v * 2 + 1], vs[v]) << v;
        EXPECT_FLOAT_EQ(glRecording.rgba[v * 4 + 3], alphas[v]) << v;
    }
}

TEST_F(SpriteBatch, EveryViewportChangeDrawsWhatWasQueuedUnderTheOldMapping)
{
    t_sprite s = sprite(0);
    putSprite(s);
    // Changing the viewport first draws the queued sprite under the old mapping, with x at clip −1
    // and offset 0.
    viewport.set(256, 0, 512, 384);
    ASSERT_EQ(glRecording.draws, 1);
    EXPECT_FLOAT_EQ(glRecording.xyz[0], -1); // drawn with clip offset 0
    EXPECT_EQ(spriteBatchCount(), 0);

    putSprite(s);
    // apply() also flushes. The sprite queued after set() draws with offset −1, so x is −2.
    viewport.apply(0, 0, 256, 192);
    ASSERT_EQ(glRecording.draws, 2);
    EXPECT_FLOAT_EQ(glRecording.xyz[0], -2); // drawn with clip offset -1

    viewport.set(0, 0, 512, 384);
    viewport.apply(0, 0, 512, 384);
    EXPECT_EQ(glRecording.draws, 2); // nothing queued, nothing drawn
    EXPECT_EQ(spriteBatchTexture(), int(texA)); // the current texture is kept
}

TEST_F(SpriteBatch, SpriteDrawnAtOnceLeavesTheBatchAlone)
{
    t_sprite a = sprite(0), b = sprite(1);
    putSprite(a);
    // putSpriteNow draws b at once with its own texture, neither flushing the batch nor changing
    // its texture.
    putSpriteNow(b);
    EXPECT_EQ(glRecording.draws, 1);
    EXPECT_EQ(glRecording.flushes, 0);
    EXPECT_EQ(glRecording.drawLog[0].texture, texB);
    EXPECT_EQ(spriteBatchCount(), 1);
    EXPECT_EQ(spriteBatchTexture(), int(texA));
}

TEST_F(SpriteBatch, MagnificationFilterFollowsTheTexturesSmoothFlag)
{
    // The flags are changed after loading, and each draw reports the value its texture holds at
    // that point.
    bank.textures.list[0].smooth = 0;
    bank.textures.list[1].smooth = 1;
    t_sprite a = sprite(0), b = sprite(1);
    putSprite(a);
    putSprite(b);
    drawSpriteBatch(SPRITE_KEEP_TEXTURE);
    ASSERT_EQ(glRecording.draws, 2);
    EXPECT_EQ(glRecording.drawLog[0].smooth, 0);
    EXPECT_EQ(glRecording.drawLog[1].smooth, 1);
}

} // namespace
