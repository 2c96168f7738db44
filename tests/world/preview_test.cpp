// Preview pictures of maps, tilesets and characters: drawn over the clean scratch pictures and
// written unpacked to the Cloud as PNG files.

#include "game/world/character.h"
#include "game/world/map.h"
#include "game/world/tileset.h"
#include "tests/world/world_test_support.h"

namespace {

// Each test gets a fresh fake cloud; the banks are loaded once for the whole suite.
class PreviewTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() { loadWorldBanksOnce(); }
    void SetUp() override { FakeCloud::install(); }
    // Reads pixel (x, y) of an untouched 256-wide scratch picture at 4 bytes per pixel and swaps
    // red and blue. This gives the value a bank picture holds wherever a preview draws nothing.
    static uint32_t clean(int texture, int x, int y)
    {
        uint32_t v;
        std::memcpy(&v, heroLoadedPictures[texture] + (size_t(y) * 256 + size_t(x)) * 4, 4);
        return swapRedBlueOf(v);
    }
    // The file must exceed 57 bytes, carry "PNG" at bytes 1 to 3 of its signature, and have "IEND"
    // 8 bytes from the end, where the last chunk's type sits before its 4-byte checksum.
    static void expectPng(const char* name)
    {
        const auto& f = FakeCloud::get().files[name];
        ASSERT_GT(f.size(), 57u);
        EXPECT_EQ(0, std::memcmp(f.data() + 1, "PNG", 3));
        EXPECT_EQ(0, std::memcmp(f.data() + f.size() - 8, "IEND", 4));
    }
};

TEST_F(PreviewTest, EmptyMapIsALightBlueBandOverTheCleanPicture)
{
    worldMap.clear();
    ASSERT_STREQ(worldMap.savePreview(), "preview_map.png");
    expectPng("preview_map.png");
    const uint32_t* p = bankPicture(bankCharacters, 2);
    // An empty map fills x 7 to 247 and y 29 to 124 (241 × 96 pixels) with 0xFF4EB6FF. Points one
    // pixel outside the band, and the corner, keep the clean picture.
    for (int y = 29; y <= 124; y++)
        for (int x = 7; x <= 247; x++)
            ASSERT_EQ(p[y * 256 + x], 0xFF4EB6FFu) << x << "," << y;
    for (auto [x, y] : {std::pair{6, 29}, {248, 29}, {7, 28}, {7, 125}, {0, 0}})
        EXPECT_EQ(p[y * 256 + x], clean(2, x, y)) << x << "," << y;
}

TEST_F(PreviewTest, MapBlocksGetTheirColours)
{
    worldMap.clear();
    worldMap.block(1, 2) = BLOCK_FIRE;
    worldMap.block(17, 3) = BLOCK_SHOP;  // room 1, column 1
    worldMap.block(2, 2) = 40;           // a floor
    worldMap.block(3, 2) = BLOCK_AIR;
    ASSERT_TRUE(worldMap.savePreview());
    const uint32_t* p = bankPicture(bankCharacters, 2);
    // Block (1, 2) lands at x 7 + 1 on rows 29 + 4 and 30 + 4, two rows per block, and fire gives
    // each row its own colour.
    EXPECT_EQ(p[(29 + 4) * 256 + 8], 0xFFFFFF00u);
    EXPECT_EQ(p[(30 + 4) * 256 + 8], 0xFFFF0000u);
    // Room 1 column 1 lands at x 7 + 15 + 1 = 23, and block row 3 lands at y 29 + 6.
    EXPECT_EQ(p[(29 + 6) * 256 + 7 + 15 + 1], 0xFF0000FFu);
    // The floor code 40 at (2, 2) draws black in its top row and the band colour below it.
    EXPECT_EQ(p[(29 + 4) * 256 + 9], 0xFF000000u);
    EXPECT_EQ(p[(30 + 4) * 256 + 9], 0xFF4EB6FFu);
    EXPECT_EQ(p[(30 + 4) * 256 + 10], 0xFF000000u);
}

TEST_F(PreviewTest, TilesetSceneIsClippedAndDoubled)
{
    customTileset.clear();
    int w, h;
    customTileset.kindSize(TILE_WALL, &w, &h);
    for (int y = 0; y < h; y++)
        for (int x = 0; x < w; x++)
            customTileset.setPixel(x, y, TILE_WALL, 0xFF0000AAu);  // red 0xAA in the low byte
    // Setting style 2 in all three style bytes of the custom slot picks the scene whose cells the
    // checks below use.
    customTileset.slotStyles[CUSTOM_TILESET_SLOT][0] = 2;
    customTileset.slotStyles[CUSTOM_TILESET_SLOT][1] = 2;
    customTileset.slotStyles[CUSTOM_TILESET_SLOT][2] = 2;
    ASSERT_STREQ(customTileset.savePreview(), "preview_ambient.png");
    expectPng("preview_ambient.png");
    const uint32_t* p = bankPicture(bankCharacters, 3);
    // The WALL at cell (2, 0) covers picture x 16..47, y 0..31; only y >= 3 is drawn, doubled.
    EXPECT_EQ(p[(2 * 3) * 256 + 2 * 20], 0xFFAA0000u);
    EXPECT_EQ(p[(2 * 3 + 1) * 256 + 2 * 20 + 1], 0xFFAA0000u);
    EXPECT_EQ(p[(2 * 2) * 256 + 2 * 20], clean(3, 40, 4));
    // The WALL at (-2, 0) reaches x 15 only: x 3..15 drawn, x 0..2 not.
    EXPECT_EQ(p[(2 * 10) * 256 + 2 * 3], 0xFFAA0000u);
    EXPECT_EQ(p[(2 * 10) * 256 + 2 * 2], clean(3, 4, 20));
}

TEST_F(PreviewTest, BusyTilesetPreviewOutgrowingItsBufferIsWrittenWhole)
{
    // Noise does not compress: with a noisy clean picture under the scene the PNG is larger than
    // the 64 KiB buffer it starts in.
    uint32_t seed = 1;
    // Keeps the clean picture to copy back at the end, because clean() in later tests reads it.
    std::vector<uint8_t> keptClean(heroLoadedPictures[3], heroLoadedPictures[3] + HERO_PICTURE_BYTES);
    for (int i = 0; i < HERO_PICTURE_BYTES; i++) {
        // A linear congruential step; each byte takes bits 16 to 23 of the seed.
        seed = seed * 1103515245u + 12345u;
        heroLoadedPictures[3][i] = uint8_t(seed >> 16);
    }
    for (int k = 0; k < TILESET_KINDS; k++) {
        int w = 0, h = 0;
        customTileset.kindSize(k, &w, &h);
        for (int y = 0; y < h; y++)
            for (int x = 0; x < w; x++) {
                seed = seed * 1103515245u + 12345u;
                customTileset.setPixel(x, y, k, 0xFF000000u | (seed >> 8));
            }
    }
    const int live = memLiveCount();
    ASSERT_TRUE(customTileset.savePreview());
    EXPECT_EQ(memLiveCount(), live);
    const auto& f = FakeCloud::get().files["preview_ambient.png"];
    // The file is larger than the 64 KiB buffer the preview starts in, so it was written whole
    // after the buffer grew, and the allocation count shows nothing was left live.
    EXPECT_GT(f.size(), 65536u);
    expectPng("preview_ambient.png");
    std::memcpy(heroLoadedPictures[3], keptClean.data(), HERO_PICTURE_BYTES);
}

TEST_F(PreviewTest, CharacterFrameEightTimesEnlarged)
{
    currentCharacter.clear();
    currentCharacter.adultContent = 0;
    currentCharacter.setPixel(3, 2, 0, 0xFF102030u);
    currentCharacter.setPixel(4, 2, 5, 0xFF405060u);
    ASSERT_STREQ(currentCharacter.savePreview(), "preview_char.png");
    expectPng("preview_char.png");
    const uint32_t* p0 = bankPicture(bankCharacters, 0);
    // Frame 0 pixel (3, 2) covers the 8 × 8 square from (64 + 24, 64 + 16) = (88, 80) to (95, 87),
    // and 0xFF102030 comes out as 0xFF302010.
    EXPECT_EQ(p0[(64 + 16) * 256 + 64 + 24], 0xFF302010u);
    EXPECT_EQ(p0[(64 + 16 + 7) * 256 + 64 + 24 + 7], 0xFF302010u);
    EXPECT_EQ(p0[(64 + 16) * 256 + 64 + 32], clean(0, 96, 80));  // transparent pixel: not drawn
    currentCharacter.adultContent = 1;
    // With adultContent set the preview goes to picture 1, where (4, 2) shows frame 5's colour.
    ASSERT_TRUE(currentCharacter.savePreview());
    EXPECT_EQ(bankPicture(bankCharacters, 1)[(64 + 16) * 256 + 64 + 32], 0xFF605040u);
}

TEST_F(PreviewTest, FailedCloudWriteGivesNull)
{
    // Offline storage makes every preview write fail, and each savePreview then returns nullptr
    // instead of a file name.
    contentStorage = offlineContentStorage();
    EXPECT_EQ(worldMap.savePreview(), nullptr);
    EXPECT_EQ(customTileset.savePreview(), nullptr);
    EXPECT_EQ(currentCharacter.savePreview(), nullptr);
}

} // namespace
