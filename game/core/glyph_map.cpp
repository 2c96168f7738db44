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
