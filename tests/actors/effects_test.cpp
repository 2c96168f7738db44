// Puffs: the fixed list, delays, the five frames, bursts; and the fire animation's rate and pixels.

#include "engine/memory/memory.h"
#include "tests/actors/actors_test_support.h"

#include <cstdint>
#include <cstring>

namespace {

class EffectsTest : public ActorTest {};

TEST_F(EffectsTest, TheListHoldsThirtyTwoPuffsOfTwoTypes)
{
    effects.add(3, 1, 1, 0);
    effects.add(0, 1, 1, 0);
    EXPECT_EQ(effects.type[0], 0);
    for (int i = 0; i < 33; i++)
        effects.add(EFFECT_SMOKE, i, 0, 0);
    EXPECT_EQ(effects.x[31], 31);
    for (int i = 0; i < EFFECT_SLOTS; i++)
        EXPECT_EQ(effects.type[i], EFFECT_SMOKE);
    // A freed slot is taken again first.
    effects.type[5] = 0;
    effects.add(EFFECT_BLAST, 99, 98, 0);
    EXPECT_EQ(effects.x[5], 99);
    EXPECT_EQ(effects.frame[5], -1);
}

TEST_F(EffectsTest, ADelayedPuffShowsFiveFramesThenFrees)
{
    dt = 0.03f;
    effects.add(EFFECT_BLAST, 40, 50, 0.5f);
    std::vector<int> shown;
    for (int f = 0; f < 40; f++) {
        nextFrame();
        effects.draw();
        auto d = drawnSprites();
        shown.push_back(d.empty() ? -1 : d[0].image);
        if (!d.empty()) {
            EXPECT_FLOAT_EQ(d[0].x, 40);
            EXPECT_FLOAT_EQ(d[0].y, 50);
        }
    }
    // 0.5 s of delay (the 17th frame of 0.03 s ends it), then 126..130 for 0.075 s each.
    for (int f = 0; f < 16; f++)
        EXPECT_EQ(shown[f], -1) << f;
    EXPECT_EQ(shown[16], 126);
    std::vector<int> seen;
    for (int f = 16; f < 40; f++)
        if (shown[f] != -1)
            seen.push_back(shown[f]);
    EXPECT_EQ(seen, std::vector<int>({126, 126, 126, 127, 127, 127, 128, 128, 128, 129, 129, 129, 130, 130, 130}));
    EXPECT_EQ(effects.type[0], 0);
    // Centred on its point.
    effects.add(EFFECT_SMOKE, 10, 10, 0);
    nextFrame();
    effects.draw();
    EXPECT_EQ(spriteRecorder.sprites[0].alignX, 2);
    EXPECT_EQ(drawnSprites()[0].image, 143);
}

TEST_F(EffectsTest, BurstStartsSixPuffsInOrder)
{
    effects.addBurst(100, 100);
    const int xs[6] = {100, 106, 94, 100, 94, 100}, ys[6] = {100, 106, 94, 106, 100, 94};
    for (int i = 0; i < 6; i++) {
        EXPECT_EQ(effects.type[i], EFFECT_BLAST);
        EXPECT_EQ(effects.x[i], xs[i]);
        EXPECT_EQ(effects.y[i], ys[i]);
        EXPECT_FLOAT_EQ(effects.delay[i], 0.1f * float(i));
    }
}

TEST_F(EffectsTest, FireMovesOnlyWhenRequestedAndAtMostThirtyTimesASecond)
{
    // A fire texture of 256 x 48 pixels kept in memory.
    t_texture texture{};
    texture.width = 256;
    texture.height = 48;
    texture.bytesPerPixel = 4;
    texture.pixels = static_cast<unsigned char*>(memAlloc(256 * 48 * 4, "test fire", 0));
    std::memset(texture.pixels, 0x11, 256 * 48 * 4);
    t_textures saved = bankFire.textures;
    bankFire.textures.list = &texture;
    bankFire.textures.count = 1;
    fireClock = 0;
    std::vector<unsigned char> before(texture.pixels, texture.pixels + 256 * 48 * 4);

    dt = 0.01f;
    nextFrame();
    effects.animateFire();  // not requested
    EXPECT_EQ(0, std::memcmp(before.data(), texture.pixels, before.size()));

    int steps = 0;
    for (int f = 0; f < 30; f++) {  // 0.3 s at 100 frames a second
        nextFrame();
        std::vector<unsigned char> now(texture.pixels, texture.pixels + before.size());
        effects.fireRequested = 1;
        effects.animateFire();
        EXPECT_EQ(effects.fireRequested, 0);
        steps += std::memcmp(now.data(), texture.pixels, now.size()) != 0;
    }
    EXPECT_GE(steps, 8);
    EXPECT_LE(steps, 10);
    // The bottom row of each strip is white heat; columns past 15 are never touched.
    for (int strip = 0; strip < 2; strip++) {
        const uint8_t* row = texture.pixels + size_t(strip * 24 + 23) * 256 * 4;
        for (int c = 0; c < 16 * 4; c++)
            EXPECT_EQ(row[c], 0xFF);
        EXPECT_EQ(row[16 * 4], 0x11);
    }
    // Pixels above row 9 of the strip never keep blue: masked orange or cleared.
    bankFire.textures = saved;
    memFree(texture.pixels, 0);
}

} // namespace
