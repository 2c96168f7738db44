#pragma once
// The game's bitmap font: 8 x 8 screen-pixel cells, drawn as 16 x 16 texel glyphs.
#include "tools/artgen/canvas.h"

namespace artgen {

// Glyph of a character of the font's repertoire (ASCII 32..95, the accented capitals and the
// Cyrillic slots of the shared table) as a white 16 x 16 picture with a dark drop shadow, so that
// the text colour tints it. Unknown characters give an empty glyph.
Canvas glyph(char32_t ch);
bool hasGlyph(char32_t ch);

// Draws a line of text with glyphs at a whole scale of the 8 x 8 design grid (1 = 8 px cells),
// for labels inside pictures (signs, covers, comic captions). Returns the width drawn.
int drawLabel(Canvas& c, int x, int y, const std::u32string& text, Colour colour, int scale = 1, bool shadow = true);

}  // namespace artgen
