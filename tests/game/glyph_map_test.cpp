// Text bytes to font images.
#include "game/core/text.h"

#include <gtest/gtest.h>

namespace {

// Most printable bytes map to the byte minus 32 ('A', 65, gives 33; '!' gives 1), lowercase takes
// its own run from 329 to 354, and a few high bytes map to 355 to 363.
TEST(GlyphMap, BytesToImages)
{
    struct Case {
        unsigned char byte;
        int image;
    } cases[] = {
        {' ', 0},   {'A', 33},  {'Z', 58},  {'0', 16},  {'\'', 7},  {0x92, 7},   {'a', 329},
        {'z', 354}, {0xC9, 355}, {0xC8, 356}, {0xC7, 357}, {0xD4, 358}, {0xDB, 359}, {0xC0, 360},
        {0xCA, 361}, {0xC2, 362}, {0xCF, 363}, {'!', 1},  {0xE9, 0xE9 - 32},
    };
    for (const Case& c : cases)
        EXPECT_EQ(glyphImage(c.byte), c.image) << int(c.byte);
}

} // namespace
