// Tilesets: pixel rules, the "BACK" format across versions, undo pictures, applying to background
// slots and the tileset list.

#include "game/world/map.h"
#include "engine/render/gl_recorder.h"
#include "game/world/tileset.h"
#include "tests/world/map_file_builder.h"

namespace {

// Every test shares the global customTileset and the world banks, so each one starts from the
// shipped bank pictures and an empty custom tileset.
class TilesetTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() { loadWorldBanksOnce(); }
    void SetUp() override
    {
        // restoreAllBanks runs before clear so that a background slot given a user tileset by an
        // earlier test is reloaded first, and clear then resets the header and the custom picture.
        FakeCloud::install();
        customTileset.restoreAllBanks();
        customTileset.clear();
    }
    // Reads a built block through a tv_file. headerOnly 1 stops after the header, so a block cut
    // short in its pixels still reads (see DamagedBlocks). Returns read's 1 on success and 0 on
    // failure.
    static int readBytes(const Bytes& b, int headerOnly)
    {
        tv_file f;
        f.openForRead(const_cast<uint8_t*>(b.b.data()), int(b.b.size()));
        const int ok = customTileset.read(f, headerOnly);
        f.close();
        return ok;
    }
};

TEST_F(TilesetTest, KindsSitInTheirRowsOfTheCustomPicture)
{
    // Top row of each kind's region in the 256-pixel-wide custom picture, indexed by kind number.
    // Every region starts at column 2.
    const int rows[8] = {2, 110, 122, 38, 74, 134, 146, 158};
    for (int k = 0; k < TILESET_KINDS; k++) {
        int w = -1, h = -1;
        customTileset.kindSize(k, &w, &h);
        // Writing the bottom-right pixel checks both the row offset and that the kind's whole w by
        // h area is inside the picture.
        customTileset.setPixel(w - 1, h - 1, k, 0xA0000000u + uint32_t(k));
        // Pixel (x, y) of kind k sits at (rows[k] + y) * 256 + 2 + x. For example, pixel (0, 0) of
        // kind 0 is at 2 * 256 + 2 = 514, which is where the slot tests look for the wall.
        EXPECT_EQ(customPixels()[(rows[k] + h - 1) * 256 + 2 + w - 1], 0xA0000000u + uint32_t(k)) << k;
        EXPECT_EQ(customTileset.getPixel(w - 1, h - 1, k), 0xA0000000u + uint32_t(k));
    }
    // Kinds 8 and -1 are out of range. The preset 5 and 6 show that kindSize then leaves both
    // outputs untouched.
    int w = 5, h = 6;
    customTileset.kindSize(8, &w, &h);
    customTileset.kindSize(-1, &w, &h);
    EXPECT_EQ(w, 5);
    EXPECT_EQ(h, 6);
}

TEST_F(TilesetTest, SetPixelIgnoresRowsPastGroundAndCeilingAndColumnsPastTheWallEdge)
{
    // Row 118 is the row just below the ground region that starts at 110. Writing y = 8 must not
    // spill into it.
    const uint32_t below = customPixels()[(110 + 8) * 256 + 2];
    customTileset.setPixel(0, 8, TILE_GROUND, 0x12345678);
    EXPECT_EQ(customPixels()[(110 + 8) * 256 + 2], below);
    // Column 18 is one past a 16-pixel-wide wall edge that starts at column 2 of row 38.
    const uint32_t right = customPixels()[38 * 256 + 2 + 16];
    customTileset.setPixel(16, 0, TILE_WALL_EDGE, 0x12345678);
    EXPECT_EQ(customPixels()[38 * 256 + 2 + 16], right);
    // Coordinates that leave the picture are dropped.
    customTileset.setPixel(-1, 0, TILE_WALL, 1);
    customTileset.setPixel(0, 300, TILE_WALL, 1);
    customTileset.setPixel(0, 0, 9, 1);
    // getPixel answers 0 for coordinates outside the picture.
    EXPECT_EQ(customTileset.getPixel(0, 300, TILE_WALL), 0u);
}

TEST_F(TilesetTest, WriteThenReadRestoresHeaderStylesAndPixels)
{
    std::strcpy(customTileset.title, "MOSSY");
    std::strcpy(customTileset.description, "green walls");
    customTileset.publishedId = 31337;
    customTileset.reserved = -3;
    const uint8_t styles[4] = {1, 2, 0, 7};
    std::memcpy(customTileset.slotStyles[CUSTOM_TILESET_SLOT], styles, 4);
    for (int k = 0; k < TILESET_KINDS; k++)
        customTileset.setPixel(1, 1, k, 0xFF000000u | uint32_t(k * 3));

    tv_file out;
    out.openForWrite(nullptr, 64);
    EXPECT_EQ(customTileset.write(out), 1);
    const int size = out.size();
    // The block totals 12085 bytes. It begins with a 4-byte tag at offset 0, the version at offset
    // 4, a 32-byte title at 8 and a 256-byte description at 40.
    EXPECT_EQ(size, 4 + 4 + 32 + 256 + 4 + 1 + 4 + 11776 + 4);
    Bytes written;
    written.raw(out.start, size_t(size));
    out.close();

    // The fields are wiped so that only the read can bring them back.
    customTileset.clear();
    customTileset.publishedId = 0;
    std::memset(customTileset.slotStyles[CUSTOM_TILESET_SLOT], 0, 4);
    ASSERT_EQ(readBytes(written, 0), 1);
    EXPECT_STREQ(customTileset.title, "MOSSY");
    EXPECT_STREQ(customTileset.description, "green walls");
    EXPECT_EQ(customTileset.publishedId, 31337);
    EXPECT_EQ(customTileset.reserved, -3);
    EXPECT_EQ(0, std::memcmp(customTileset.slotStyles[CUSTOM_TILESET_SLOT], styles, 4));
    for (int k = 0; k < TILESET_KINDS; k++)
        EXPECT_EQ(customTileset.getPixel(1, 1, k), 0xFF000000u | uint32_t(k * 3));
}

TEST_F(TilesetTest, OlderVersions)
{
    // Version 0: seven kinds, no styles; the falling platform keeps its pixels.
    customTileset.setPixel(3, 3, TILE_FALLING_PLATFORM, 0xDEADBEEF);
    // Style 3 is set before reading a version 0 block, which has no styles.
    customTileset.slotStyles[CUSTOM_TILESET_SLOT][3] = 44;
    ASSERT_EQ(readBytes(backBlock(0, "ZERO", 0x100), 0), 1);
    EXPECT_EQ(customTileset.getPixel(3, 3, TILE_FALLING_PLATFORM), 0xDEADBEEFu);
    EXPECT_EQ(customTileset.getPixel(3, 3, TILE_PLATFORM), 0x106u);
    // Entries 0 to 2 take built-in values, while entry 3 keeps the 44 set above.
    const uint8_t builtIn[4] = {0, 0, 2, 44};
    EXPECT_EQ(0, std::memcmp(customTileset.slotStyles[CUSTOM_TILESET_SLOT], builtIn, 4));
    // Version 1: eight kinds, still no styles. Version 9: read as 2.
    ASSERT_EQ(readBytes(backBlock(1, "ONE", 0x200), 0), 1);
    EXPECT_EQ(customTileset.getPixel(3, 3, TILE_FALLING_PLATFORM), 0x207u);
    ASSERT_EQ(readBytes(backBlock(2, "TWO", 0x300), 0), 1);
    Bytes nine = backBlock(2, "NINE", 0x400);
    // Byte 4 holds the version. A version of 9 is read with the version 2 layout.
    nine.b[4] = 9;
    ASSERT_EQ(readBytes(nine, 0), 1);
    EXPECT_EQ(customTileset.getPixel(0, 0, TILE_WALL), 0x400u);
    EXPECT_EQ(customTileset.slotStyles[CUSTOM_TILESET_SLOT][0], 1);
}

TEST_F(TilesetTest, DamagedBlocks)
{
    Bytes badTag = backBlock(2, "X", 1);
    // Lowercasing the first tag byte makes the tag unknown, so the read fails.
    badTag.b[0] = 'b';
    EXPECT_EQ(readBytes(badTag, 0), 0);
    Bytes badEnd = backBlock(2, "X", 1);
    badEnd.b.back() = 'X';
    EXPECT_EQ(readBytes(badEnd, 0), 0);
    Bytes cut = backBlock(2, "X", 1);
    // Halving the block keeps the header but loses most of the pixels.
    cut.b.resize(cut.b.size() / 2);
    EXPECT_EQ(readBytes(cut, 0), 0);
    EXPECT_EQ(readBytes(cut, 1), 1);  // the header is all there
    // The description always ends inside its field.
    Bytes noNul = backBlock(2, "X", 1);
    // Fills the title and description, from offset 8 through 295, with no terminator. The read
    // still cuts the description to 255 characters.
    std::memset(noNul.b.data() + 8, 'D', 32 + 256);
    ASSERT_EQ(readBytes(noNul, 1), 1);
    EXPECT_EQ(std::strlen(customTileset.description), 255u);
}

TEST_F(TilesetTest, UndoPicturesAndClear)
{
    customTileset.setPixel(0, 0, TILE_WALL, 0x11);
    customTileset.storeUndo(2);
    customTileset.setPixel(0, 0, TILE_WALL, 0x22);
    customTileset.restoreUndo(2);
    EXPECT_EQ(customTileset.getPixel(0, 0, TILE_WALL), 0x11u);
    std::strcpy(customTileset.title, "T");
    // clear resets the title and reloads the picture from undo slot 0, so the 0x11 pixel is gone.
    customTileset.clear();  // back to the shipped picture of undo slot 0
    EXPECT_EQ(customTileset.title[0], 0);
    EXPECT_NE(customTileset.getPixel(0, 0, TILE_WALL), 0x11u);
    // These calls have no expectations. They only show that slot 3 and slot -1 are passed over
    // without failing.
    customTileset.storeUndo(3);  // no such slot
    customTileset.restoreUndo(-1);
}

TEST_F(TilesetTest, ApplyingAndRestoringSlots)
{
    const uint32_t original5 = bankPicture(bankBackgrounds[5], 0)[2 * 256 + 2];
    customTileset.setPixel(0, 0, TILE_WALL, 0xFEEDFACE);
    customTileset.slotStyles[CUSTOM_TILESET_SLOT][1] = 1;
    // Copies the custom picture and the custom slot's styles into background slot 5, and marks
    // slot 5 in customTilesetSlots.
    customTileset.applyToBank(5, 1);
    EXPECT_EQ(customTilesetSlots[5], 1);
    EXPECT_EQ(bankPicture(bankBackgrounds[5], 0)[2 * 256 + 2], 0xFEEDFACEu);
    EXPECT_EQ(customTileset.slotStyles[5][1], 1);
    // The slot's images now cut the user kinds out of its own texture.
    EXPECT_EQ(bankBackgrounds[5].images.list[0].texture, &bankBackgrounds[5].textures.list[0]);
    // Slot 5's images use slot 5's own texture but keep the custom background's cut-out positions.
    EXPECT_EQ(bankBackgrounds[5].images.list[1].top, bankCustomBackground.images.list[1].top);

    // Only the slot that held a user tileset is read again from its file.
    resetGlRecording();
    // Only slot 5 was marked, so exactly one texture is deleted and one is uploaded. The slot's
    // styles return to their built-in values.
    customTileset.restoreAllBanks();
    EXPECT_EQ(glRecording.deletes, 1);
    EXPECT_EQ(glRecording.uploads, 1);
    EXPECT_EQ(customTilesetSlots[5], 0);
    EXPECT_EQ(bankPicture(bankBackgrounds[5], 0)[2 * 256 + 2], original5);
    EXPECT_EQ(customTileset.slotStyles[5][1], 0);
    EXPECT_EQ(customTileset.slotStyles[5][2], 2);

    // Slots that do not exist are refused.
    customTileset.applyToBank(10, 1);
    customTileset.applyToBank(-1, 1);
    customTileset.applyToBank(15, 1);
    for (int s = 10; s < 16; s++)
        EXPECT_EQ(customTilesetSlots[s], 0);
}

TEST_F(TilesetTest, SaveGoesToTheCloudPackedAndLoadsBack)
{
    std::strcpy(customTileset.title, "SAVED");
    customTileset.setPixel(2, 2, TILE_LADDER, 0x55AA55AA);
    // The live allocation count is the same after save, so save frees whatever it allocates.
    const int live = memLiveCount();
    ASSERT_TRUE(customTileset.save("mine.bkg"));
    EXPECT_EQ(memLiveCount(), live);
    // save stores the file under the "tilesets/" prefix. load takes that full path back.
    const auto& stored = FakeCloud::get().files["tilesets/mine.bkg"];
    ASSERT_GT(stored.size(), 8u);
    EXPECT_EQ(0, std::memcmp(stored.data() + stored.size() - 4, "AEF1", 4));
    customTileset.clear();
    ASSERT_TRUE(customTileset.load("tilesets/mine.bkg", CONTENT_SOURCE_CLOUD, 0));
    EXPECT_STREQ(customTileset.title, "SAVED");
    EXPECT_EQ(customTileset.getPixel(2, 2, TILE_LADDER), 0x55AA55AAu);
    EXPECT_FALSE(customTileset.load("tilesets/none.bkg", CONTENT_SOURCE_CLOUD, 0));
}

TEST_F(TilesetTest, ListKeepsTheFirst143AndLeavesTheOwnHeaderAlone)
{
    auto& cloud = FakeCloud::get();
    char name[64];
    for (int i = 0; i < 200; i++) {
        std::snprintf(name, sizeof name, "tilesets/t%03d.BKG", i);
        // File 0 gets a 32-character title. The list keeps only its first 29 characters.
        cloud.put(name, backBlock(2, i == 0 ? "EXACTLY-THIRTY-TWO-CHARACTERS-XX" : "T", 1).b);
    }
    cloud.put("tilesets/broken.bkg", {1, 2, 3});
    cloud.put("tilesets/other.txt", backBlock(2, "NOT LISTED", 1).b);
    // The current header is set before the scan. The checks below show that reading the other
    // files' headers leaves it as it was.
    std::strcpy(customTileset.title, "MINE");
    customTileset.publishedId = 9;
    customTileset.reserved = 4;
    customTileset.slotStyles[CUSTOM_TILESET_SLOT][0] = 1;

    customTileset.scanList(CONTENT_SOURCE_CLOUD);
    // Of the 200 valid files, only the first 143 are listed, in name order. The .BKG ending is
    // matched without regard to case.
    EXPECT_EQ(customTileset.count, 143);
    EXPECT_STREQ(customTileset.fileNames[0], "tilesets/t000.BKG");
    EXPECT_STREQ(customTileset.titles[0], "EXACTLY-THIRTY-TWO-CHARACTERS");  // 29 characters
    EXPECT_STREQ(customTileset.descriptions[0], "about");
    EXPECT_STREQ(customTileset.title, "MINE");
    EXPECT_EQ(customTileset.publishedId, 9);
    EXPECT_EQ(customTileset.reserved, 4);
    EXPECT_EQ(customTileset.slotStyles[CUSTOM_TILESET_SLOT][0], 1);
}

TEST_F(TilesetTest, WorkshopAndDiskSources)
{
    auto& cloud = FakeCloud::get();
    // Workshop items come as folder, backslash, then file name. Only the two tileset endings are
    // listed, and each listed name is given the "workshop/" prefix.
    cloud.workshopItems = {"123\\rock.bkg", "124\\map.map", "125\\grass.BKG"};
    cloud.put("workshop/123\\rock.bkg", backBlock(2, "ROCK", 1).b);
    cloud.put("workshop/125\\grass.BKG", backBlock(2, "GRASS", 1).b);
    customTileset.scanList(CONTENT_SOURCE_WORKSHOP);
    ASSERT_EQ(customTileset.count, 2);
    EXPECT_STREQ(customTileset.fileNames[1], "workshop/125\\grass.BKG");
    EXPECT_STREQ(customTileset.titles[1], "GRASS");

    // Disk scanning reads the local "tilesets" folder, so the test creates it and writes a version
    // 1 block there.
    mkdir("tilesets", 0755);
    Bytes b = backBlock(1, "ON DISK", 1);
    FILE* f = std::fopen("tilesets/disk.bkg", "wb");
    ASSERT_NE(f, nullptr);
    std::fwrite(b.b.data(), 1, b.b.size(), f);
    std::fclose(f);
    customTileset.scanList(CONTENT_SOURCE_DISK);
    ASSERT_EQ(customTileset.count, 1);
    EXPECT_STREQ(customTileset.fileNames[0], "tilesets/disk.bkg");
    EXPECT_STREQ(customTileset.titles[0], "ON DISK");
    ASSERT_TRUE(customTileset.load("tilesets/disk.bkg", CONTENT_SOURCE_DISK, 0));
    EXPECT_EQ(customTileset.getPixel(0, 0, TILE_GROUND), 2u);
}

} // namespace
