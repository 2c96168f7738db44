#include "game/core/text.h"

// Windows-1252 bytes to font images of the misc bank. Lower-case letters are a second alphabet
// (the Russian glyphs); the accented capitals the French texts use have images of their own.
int glyphImage(unsigned char byte)
{
    switch (byte) {
    case 0x92: return 0x27 - 32;
    case 0xC9: return 355;
    case 0xC8: return 356;
    case 0xC7: return 357;
    case 0xD4: return 358;
    case 0xDB: return 359;
    case 0xC0: return 360;
    case 0xCA: return 361;
    case 0xC2: return 362;
    case 0xCF: return 363;
    default: break;
    }
    if (byte >= 'a' && byte <= 'z')
        return byte + 232;
    return byte - 32;
}

namespace {

enum { MARK_ACUTE = 379, MARK_GRAVE, MARK_CIRCUMFLEX, MARK_DIAERESIS, MARK_BREVE };

// The marked capitals in the order of their compact letters (369 on): Й and Ё of the second
// alphabet, then É È Ô Û À Ê Â Ï (Ç's mark is under it, in its cell).
const t_markedGlyph markedGlyphs[] = {
    {335, 369, MARK_BREVE},      {350, 370, MARK_DIAERESIS}, {355, 371, MARK_ACUTE},
    {356, 372, MARK_GRAVE},      {358, 373, MARK_CIRCUMFLEX}, {359, 374, MARK_CIRCUMFLEX},
    {360, 375, MARK_GRAVE},      {361, 376, MARK_CIRCUMFLEX}, {362, 377, MARK_CIRCUMFLEX},
    {363, 378, MARK_DIAERESIS},
};

} // namespace

const t_markedGlyph* markedGlyph(int image)
{
    for (const t_markedGlyph& m : markedGlyphs)
        if (m.letter == image)
            return &m;
    return nullptr;
}
