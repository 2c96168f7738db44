/*
 * Maps the one-letter codes used in ASCII sprite rows to colours of the shared palette. The
 * letters are case-sensitive: 'k' gives ink while 'K' gives steel.
 */
#include "tools/artgen/palette.h"

namespace artgen {

Colour paletteColour(char letter) {
    switch (letter) {
        case 'k': return pal::ink;
        case 'n': return pal::night;
        case 'K': return pal::steel;
        case 's': return pal::slate;
        case 'g': return pal::silver;
        case 'G': return pal::mist;
        case 'w': return pal::white;
        case 'r': return pal::red;
        case 'R': return pal::wine;
        case 'o': return pal::orange;
        case 'y': return pal::yellow;
        case 'Y': return pal::cream;
        case 'e': return pal::green;
        case 'E': return pal::forest;
        case 'b': return pal::blue;
        case 'B': return pal::navy;
        case 'c': return pal::cyan;
        case 't': return pal::teal;
        case 'p': return pal::purple;
        case 'P': return pal::plum;
        case 'm': return pal::pink;
        case 'f': return pal::skin;
        case 'F': return pal::tan;
        case 'u': return pal::brown;
        case 'U': return pal::umber;
        case '0': return pal::black;
        // Any letter not listed, including the '.' used for empty cells, gives kClear.
        default: return kClear;
    }
}

}  // namespace artgen
