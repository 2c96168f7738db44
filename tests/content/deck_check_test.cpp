// The map builder's observation-deck check: in a room of background slot 6, what the room shows
// of a block (ladder, floor, wall, ceiling, booth, item, blocking block) may not lie under an
// opaque part of the corridor picture drawn over it; the rock behind a wall, open air and rooms of
// other slots may. Each case is one room read from its text source, as the builder reads the story
// world, under a small fixture picture: one opaque block at column 4, row 2.

#include "engine/render/image_bank.h"
#include "tools/mapbuild/deck_check.h"
#include "tools/mapbuild/map_source.h"

#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <vector>

namespace {

t_map map;

// Opaque over room pixels (64..79, 64..95), that is block column 4, row 2; clear elsewhere.
t_deckPicture fixturePicture()
{
    t_deckPicture p;
    p.x = 0;
    p.y = 24;
    p.width = 256;
    p.height = 168;
    p.opaque.assign(size_t(p.width) * size_t(p.height), 0);
    for (int y = 64; y < 96; y++)
        for (int x = 64; x < 80; x++)
            p.opaque[size_t(y - p.y) * size_t(p.width) + size_t(x)] = 1;
    return p;
}

std::vector<std::string> coveredIn(int tileset, const std::string& grid)
{
    const std::string name = "deck_room.txt";
    std::ofstream(name) << "room 4,2\ntileset " << tileset << "\n" << grid;
    MapSourceError error;
    EXPECT_TRUE(readMapSources({name}, map, error)) << error.text();
    return blocksUnderDeckPicture(map, fixturePicture());
}

} // namespace

TEST(DeckCheckTest, RefusesWhatARoomShowsUnderTheCorridorPicture)
{
    struct Case {
        const char* what;
        int tileset;
        const char* grid;
        std::vector<std::string> found;
    };
    const char* const ladderThroughColumn4 = "|################|\n"
                                             "|#...T..........#|\n"
                                             "|#...H..........#|\n"
                                             "|#...H..........#|\n"
                                             "|#...H..........#|\n"
                                             "|#___h__________#|\n";
    const Case cases[] = {
        {"a ladder climbing through it", 6, ladderThroughColumn4,
         {"room 4,2 column 4 row 2: the ladder lies under the corridor picture"}},
        {"a platform across it", 6,
         "|################|\n"
         "|#..............#|\n"
         "|#..____........#|\n"
         "|#..............#|\n"
         "|#..............#|\n"
         "|#______________#|\n",
         {"room 4,2 column 4 row 2: the floor lies under the corridor picture"}},
        {"an item in it", 6,
         "|################|\n"
         "|#..............#|\n"
         "|#...*..........#|\n"
         "|#..............#|\n"
         "|#..............#|\n"
         "|#______________#|\n",
         {"room 4,2 column 4 row 2: the item lies under the corridor picture"}},
        {"a cube block in it", 6,
         "|################|\n"
         "|#..............#|\n"
         "|#...Q..........#|\n"
         "|#..............#|\n"
         "|#..............#|\n"
         "|#______________#|\n",
         {"room 4,2 column 4 row 2: the blocking block lies under the corridor picture"}},
        {"the shop booth reaching into it from the spot on its right", 6,
         "|################|\n"
         "|#..............#|\n"
         "|#..._$.........#|\n"
         "|#..............#|\n"
         "|#..............#|\n"
         "|#______________#|\n",
         {"room 4,2 column 4 row 2: the floor lies under the corridor picture",
          "room 4,2 column 5 row 2: the shop booth lies under the corridor picture"}},
        {"the wall of a rock mass ending in it", 6,
         "|################|\n"
         "|#####..........#|\n"
         "|#####..........#|\n"
         "|#####..........#|\n"
         "|#..............#|\n"
         "|#______________#|\n",
         {"room 4,2 column 4 row 2: the wall lies under the corridor picture"}},
        {"the ceiling's edge over the open block below it", 6,
         "|################|\n"
         "|#######........#|\n"
         "|#######........#|\n"
         "|#..............#|\n"
         "|#..............#|\n"
         "|#______________#|\n",
         {"room 4,2 column 4 row 3: the ceiling lies under the corridor picture"}},
        {"rock behind the wall, deep in the rock mass", 6,
         "|################|\n"
         "|#######........#|\n"
         "|#######........#|\n"
         "|#######........#|\n"
         "|#..............#|\n"
         "|#______________#|\n",
         {}},
        {"open air", 6,
         "|################|\n"
         "|#..............#|\n"
         "|#..............#|\n"
         "|#..............#|\n"
         "|#..............#|\n"
         "|#______________#|\n",
         {}},
        {"the same ladder in a room of another slot", 0, ladderThroughColumn4, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(coveredIn(c.tileset, c.grid), c.found);
    }
}

// The picture's opaque texels come from the image the game draws: image 0 of the slot's bank,
// alpha by alpha, placed at (0, 24).
TEST(DeckCheckTest, ReadsThePictureFromTheBanksFirstImage)
{
    t_texture texture{};
    unsigned char pixels[4 * 4 * 4] = {};
    texture.width = 4;
    texture.height = 4;
    texture.bytesPerPixel = 4;
    texture.pixels = pixels;
    // Image 0 is the lower right 2 x 2 texels; one of them is opaque.
    pixels[(3 * 4 + 2) * 4 + 3] = 255;
    t_img image{};
    image.texture = &texture;
    image.left = 2;
    image.top = 2;
    image.right = 4;
    image.bottom = 4;
    t_idb bank{};
    bank.images.list = &image;
    bank.images.count = 1;
    t_deckPicture picture;
    ASSERT_TRUE(deckPictureOf(bank, picture));
    EXPECT_EQ(picture.width, 2);
    EXPECT_EQ(picture.height, 2);
    EXPECT_FALSE(picture.opaqueAt(0, 24));
    EXPECT_FALSE(picture.opaqueAt(1, 24));
    EXPECT_TRUE(picture.opaqueAt(0, 25));
    EXPECT_FALSE(picture.opaqueAt(1, 25));
    EXPECT_FALSE(picture.opaqueAt(0, 26)) << "outside the picture";
    bank.images.count = 0;
    EXPECT_FALSE(deckPictureOf(bank, picture)) << "a bank without an image";
}
