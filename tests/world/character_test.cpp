// Characters: frame geometry, the "CHAR" format with frame masks, slots and the selection list.

#include "game/world/character.h"
#include "tests/world/map_file_builder.h"

namespace {

class CharacterTest : public ::testing::Test {
protected:
    // The world banks are loaded once for the whole suite, not before every test.
    static void SetUpTestSuite() { loadWorldBanksOnce(); }
    void SetUp() override
    {
        // Installed before every test, so the cloud calls made by save, load and scanList go to
        // the fake.
        FakeCloud::install();
        std::memset(heroPixels(), 0, PICTURE_BYTES);
        // adultContent is reset by hand after clear(), as the tests below also do each time they
        // clear.
        currentCharacter.clear();
        currentCharacter.adultContent = 0;
    }
    // Reads a built block straight from its buffer; mask chooses which of the file's frames to
    // take and first is the frame the first chosen one lands in; the result is 1 on success and 0
    // on failure.
    static int readBytes(const Bytes& b, int mask, int first)
    {
        tv_file f;
        f.openForRead(const_cast<uint8_t*>(b.b.data()), int(b.b.size()));
        const int ok = currentCharacter.read(f, mask, first);
        f.close();
        return ok;
    }
    // The hero picture is 256 pixels wide, one uint32_t per pixel.
    static uint32_t heroAt(int x, int y) { return heroPixels()[y * 256 + x]; }
};

TEST_F(CharacterTest, FramesSitTwelveToAColumn)
{
    // Frame f starts at x = 2 + 20·(f / 12) and y = 2 + 20·(f % 12): frame 11 starts at y = 222,
    // and frame 12 opens the second column at x = 22.
    currentCharacter.setPixel(0, 0, 0, 1);
    currentCharacter.setPixel(15, 15, 11, 2);
    currentCharacter.setPixel(3, 4, 12, 3);
    EXPECT_EQ(heroAt(2, 2), 1u);
    EXPECT_EQ(heroAt(2 + 15, 2 + 220 + 15), 2u);
    EXPECT_EQ(heroAt(22 + 3, 2 + 4), 3u);
    EXPECT_EQ(currentCharacter.getPixel(3, 4, 12), 3u);
    // Frame 6 is five rows high; coordinates past a frame or the picture are dropped.
    currentCharacter.setPixel(0, 4, 6, 7);
    currentCharacter.setPixel(0, 5, 6, 8);
    EXPECT_EQ(currentCharacter.getPixel(0, 4, 6), 7u);
    EXPECT_EQ(currentCharacter.getPixel(0, 5, 6), 0u);
    // x past 15, frame 200 and frame -2 are all ignored, and reading frame 200 gives 0.
    currentCharacter.setPixel(16, 0, 0, 9);
    currentCharacter.setPixel(0, 0, 200, 9);
    currentCharacter.setPixel(0, 0, -2, 9);
    EXPECT_EQ(currentCharacter.getPixel(0, 0, 200), 0u);
    // Frame -1 is the selection picture itself.
    currentCharacter.setPixel(100, 200, SELECTION_FRAME, 0x42);
    EXPECT_EQ(selectionPixels()[200 * 256 + 100], 0x42u);
    // x = 256 is past the picture's width, so the write is dropped.
    currentCharacter.setPixel(256, 0, SELECTION_FRAME, 0x42);
    // Bytes 0 and 2 swap places, while alpha and green stay put.
    EXPECT_EQ(t_character::swapRedBlue(0x11223344), 0x11443322u);
}

TEST_F(CharacterTest, WriteThenReadRestoresHeaderAndAllSixteenRowsOfTheLastFrame)
{
    std::strcpy(currentCharacter.title, "KNIGHT");
    std::strcpy(currentCharacter.description, "shiny");
    currentCharacter.publishedId = 88;
    currentCharacter.adultContent = 1;
    // Each frame gets its own value, so a frame read back into the wrong place would be caught.
    for (int f = 0; f < 7; f++)
        currentCharacter.setPixel(2, 3, f, 0xFF000000u + uint32_t(f));
    // Row 10 of frame 6 cannot be painted but is in the picture, and goes into the file.
    heroPixels()[(frameTop(6) + 10) * 256 + frameLeft(6)] = 0x600D;

    tv_file out;
    out.openForWrite(nullptr, 64);
    currentCharacter.write(out);
    // Fixed parts of 301 bytes plus seven frames of 1024 bytes (16 rows of 64 bytes) and a 4-byte
    // end: 7473 bytes in all.
    EXPECT_EQ(out.size(), 4 + 4 + 32 + 256 + 4 + 1 + 7168 + 4);
    Bytes file;
    file.raw(out.start, size_t(out.size()));
    out.close();
    // Byte 0x0D, the low byte of 0x600D, comes first, so the pixel is stored low byte first.
    const size_t row10 = 4 + 4 + 32 + 256 + 4 + 1 + 6 * 1024 + 10 * 64;
    EXPECT_EQ(file.b[row10], 0x0D);

    currentCharacter.clear();
    currentCharacter.adultContent = 0;
    ASSERT_EQ(readBytes(file, 0xFF, 0), 1);
    EXPECT_STREQ(currentCharacter.title, "KNIGHT");
    EXPECT_EQ(currentCharacter.publishedId, 88);
    EXPECT_EQ(currentCharacter.adultContent, 1);
    for (int f = 0; f < 7; f++)
        EXPECT_EQ(currentCharacter.getPixel(2, 3, f), 0xFF000000u + uint32_t(f));
}

TEST_F(CharacterTest, FrameMaskPicksFramesIntoConsecutivePlaces)
{
    // Mask 0x05 selects file frames 0 and 2, which go to frames 20 and 21; each file frame f holds
    // the base value + f.
    ASSERT_EQ(readBytes(charBlock(1, "MOB", 0x100), 0x05, 20), 1);
    EXPECT_EQ(currentCharacter.getPixel(0, 0, 20), 0x100u);  // file frame 0
    EXPECT_EQ(currentCharacter.getPixel(0, 0, 21), 0x102u);  // file frame 2
    EXPECT_EQ(heroAt(22, 2 + 20 * 8), 0x100u);               // column 1, row 8
    EXPECT_EQ(heroAt(22, 2 + 20 * 9), 0x102u);
    EXPECT_EQ(currentCharacter.getPixel(0, 0, 22), 0u);
    EXPECT_EQ(currentCharacter.getPixel(0, 0, 0), 0u);
}

TEST_F(CharacterTest, VersionZeroKeepsTheAdultFlagAndDamagedFilesFail)
{
    currentCharacter.adultContent = 1;
    // A version-0 block leaves adultContent as it was, and its frame 3 holds 0x10 + 3.
    ASSERT_EQ(readBytes(charBlock(0, "OLD", 0x10), 0xFF, 0), 1);
    EXPECT_EQ(currentCharacter.adultContent, 1);
    EXPECT_EQ(currentCharacter.getPixel(5, 5, 3), 0x13u);

    Bytes badTag = charBlock(1, "X", 1);
    // Byte 3 is the last byte of the tag; the next two cases break the final byte or cut the block
    // to 500 bytes, and each must make read return 0.
    badTag.b[3] = 'X';
    EXPECT_EQ(readBytes(badTag, 0xFF, 0), 0);
    Bytes badEnd = charBlock(1, "X", 1);
    badEnd.b.back() = 0;
    EXPECT_EQ(readBytes(badEnd, 0xFF, 0), 0);
    Bytes cut = charBlock(1, "X", 1);
    cut.b.resize(500);
    EXPECT_EQ(readBytes(cut, 0xFF, 0), 0);
    // Frames from 140 on run off the picture; those are dropped, and the read still succeeds.
    EXPECT_EQ(readBytes(charBlock(1, "FAR", 1), 0xFF, 140), 1);  // frames past the picture dropped
}

TEST_F(CharacterTest, SlotsKeepRecordAndPicture)
{
    std::strcpy(currentCharacter.title, "SLOTTED");
    currentCharacter.setPixel(1, 1, 1, 0xAB);
    currentCharacter.storeSlot(1);
    currentCharacter.clear();
    currentCharacter.loadSlot(1);
    EXPECT_STREQ(currentCharacter.title, "SLOTTED");
    EXPECT_EQ(currentCharacter.getPixel(1, 1, 1), 0xABu);
    currentCharacter.storeSlot(3);
    // Slot -1 loads nothing and leaves the record as it was.
    currentCharacter.loadSlot(-1);
    EXPECT_STREQ(currentCharacter.title, "SLOTTED");
}

TEST_F(CharacterTest, SaveLoadThroughTheCloud)
{
    std::strcpy(currentCharacter.title, "CLOUDY");
    currentCharacter.setPixel(4, 4, 4, 0x4444);
    const int live = memLiveCount();
    // The live allocation count must be the same after save, so save frees whatever it allocates;
    // the file is found later under "chars/".
    ASSERT_TRUE(currentCharacter.save("c.chr"));
    EXPECT_EQ(memLiveCount(), live);
    currentCharacter.clear();
    ASSERT_TRUE(currentCharacter.load("chars/c.chr", CONTENT_SOURCE_CLOUD, 0xFF, 0));
    EXPECT_STREQ(currentCharacter.title, "CLOUDY");
    EXPECT_EQ(currentCharacter.getPixel(4, 4, 4), 0x4444u);
    EXPECT_FALSE(currentCharacter.load("chars/missing.chr", CONTENT_SOURCE_CLOUD, 0xFF, 0));
    EXPECT_FALSE(currentCharacter.load("missing.chr", CONTENT_SOURCE_DISK, 0xFF, 0));
}

TEST_F(CharacterTest, ListOf150KeepsTheFirst143AndTheCurrentCharacter)
{
    auto& cloud = FakeCloud::get();
    char name[64];
    for (int i = 0; i < 150; i++) {
        std::snprintf(name, sizeof name, "chars/c%03d.chr", i);
        Bytes b = charBlock(1, i == 0 ? "A-TITLE-THAT-FILLS-ALL-32-BYTES" : "C", 0x1000u * uint32_t(i + 1));
        // Offset 8 + 31 is the last byte of the 32-byte title field, which then holds no
        // terminator.
        if (i == 0)
            b.b[8 + 31] = 'Z';  // no terminator inside the field
        cloud.put(name, b.b);
    }
    cloud.put("chars/zz-broken.chr", {0});
    std::strcpy(currentCharacter.title, "CURRENT");
    currentCharacter.publishedId = 5;
    currentCharacter.adultContent = 1;
    currentCharacter.setPixel(7, 7, 5, 0x777);
    // Cell 0 shows the standard hero; its pixel is kept to check that scanning does not change it.
    const uint32_t standardHero = selectionPixels()[(2 + 5) * 256 + 2 + 5];
    // An empty source still clears the old entries' cells.
    selectionPixels()[(2 + 20 * 7 + 1) * 256 + 2 + 20 * 7 + 1] = 0x99;
    // Scanning an empty source must still clear the marked pixel in cell (7, 7).
    currentCharacter.scanList(CONTENT_SOURCE_WORKSHOP);
    EXPECT_EQ(currentCharacter.count, 0);
    EXPECT_EQ(selectionPixels()[(2 + 20 * 7 + 1) * 256 + 2 + 20 * 7 + 1], 0u);

    currentCharacter.scanList(CONTENT_SOURCE_CLOUD);
    // 150 good files and a one-byte broken one, but the list holds 143 entries, plus the standard
    // hero in cell 0.
    EXPECT_EQ(currentCharacter.count, 143);
    EXPECT_STREQ(currentCharacter.titles[0], "A-TITLE-THAT-FILLS-ALL-32-BYT");
    EXPECT_EQ(std::strlen(currentCharacter.titles[0]), 29u);
    EXPECT_STREQ(currentCharacter.fileNames[11], "chars/c011.chr");
    // Entry 0 is the standard hero; listed character n shows its frame 5 in cell n + 1.
    EXPECT_EQ(selectionPixels()[(2 + 5) * 256 + 2 + 5], standardHero);
    // Cells fill a column of 12 before moving right, like frames: listed file 0 is cell 1 at (0,
    // 1), and file 11 is cell 12 at (1, 0).
    EXPECT_EQ(selectionPixels()[(2 + 20 * 1) * 256 + 2], 0x1000u * 1 + 5);   // cell (0, 1)
    EXPECT_EQ(selectionPixels()[2 * 256 + 2 + 20], 0x1000u * 12 + 5);        // 12th: cell (1, 0)
    // The current character is as it was.
    EXPECT_STREQ(currentCharacter.title, "CURRENT");
    EXPECT_EQ(currentCharacter.publishedId, 5);
    EXPECT_EQ(currentCharacter.adultContent, 1);
    EXPECT_EQ(currentCharacter.getPixel(7, 7, 5), 0x777u);
}

} // namespace
