// The item catalogue: pictures and texts, pickups sharing items 16 and 17, alternative texts.

#include "game/actors/items.h"
#include "game/core/settings.h"

#include <gtest/gtest.h>

#include <cstring>

namespace {

// Each case pairs an id with its picture index and English name: ids 16, 25 and 28 share picture
// 15, ids 29 and 32 share picture 16, and ids 0, 33 and -3 give -1 with an empty name.
TEST(ItemsTest, PicturesAndNamesOfItemsAndPickups)
{
    // The language is global state, so each test sets it and does not rely on the order the tests
    // run in.
    language = 0;
    struct Case {
        int id, picture;
        const char* name;
    } cases[] = {
        {1, 0, "MINE DETECTOR"}, {16, 15, "PROTECTION"}, {25, 15, "PROTECTION"}, {28, 15, "PROTECTION"},
        {29, 16, "BATTERY"},     {32, 16, "BATTERY"},    {24, 23, "FOUR LEAF CLOVER"}, {0, -1, ""},
        {33, -1, ""},            {-3, -1, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.id);
        EXPECT_EQ(itemPictureIndex(c.id), c.picture);
        EXPECT_STREQ(itemName(c.id), c.name);
    }
}

TEST(ItemsTest, TextsPerLanguageInTheGamesBytes)
{
    language = 1;
    EXPECT_STREQ(itemName(15), "TARJETA     4");
    language = 2;
    EXPECT_STREQ(itemName(7), "CIRCUIT D\x92" "AM\xC9LIORATION");
    EXPECT_STREQ(itemDescription(4), "VOUS VOYEZ DANS L\x92OBSCURIT\xC9");
    language = 3;
    EXPECT_STREQ(itemName(24), "QUADRIFOGLIO");
    language = 4;
    // Language 4 is only checked for giving non-empty texts.
    EXPECT_GT(std::strlen(itemName(1)), 0u);
    EXPECT_GT(std::strlen(itemDescription(24)), 0u);
    // Out-of-range languages read as English.
    language = 9;
    EXPECT_STREQ(itemName(5), "LEAF");
    // Restores English for any later code reading the global.
    language = 0;
}

TEST(ItemsTest, AlternativeDescriptionsReplaceWhereGiven)
{
    language = 0;
    for (int id = 1; id <= 32; id++) {
        SCOPED_TRACE(id);
        // j is the picture index plus one; ids without a picture give j 0, which is outside the
        // alternative set.
        const int j = itemPictureIndex(id) + 1;
        const bool hasAlt = j == 9 || j == 16 || j == 17 || j == 18 || j == 20;
        // An alternative text counts as present exactly when its first byte is non-zero.
        EXPECT_EQ(itemAltDescription(id)[0] != 0, hasAlt);
        EXPECT_STREQ(itemShownDescription(id), hasAlt ? itemAltDescription(id) : itemDescription(id));
    }
    EXPECT_STREQ(itemShownDescription(27), ";INCREASES YOUR MAXIMUM;;\\;;;HEALTH BY 4 POINTS");
    EXPECT_STREQ(itemDescription(3), "YOUR SHOTS REACH FURTHER");
}

} // namespace
