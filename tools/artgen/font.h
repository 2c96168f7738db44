#pragma once
// The game's bitmap font: 8 x 8 screen-pixel cells, drawn as 16 x 16 texel glyphs.
#include "tools/artgen/canvas.h"

namespace artgen {

// Glyph of a character of the font's repertoire (ASCII 32..95, the accented capitals and the
// Cyrillic slots of the shared table) as a white 16 x 16 picture with a dark drop shadow, so that
// the text colour tints it. Unknown characters give an empty glyph.
//
// A capital with a mark above it (É È Ê À Â Ô Û Ï, Й Ё) is two pictures: the letter, in its
// cell (the plain capital, its top texel row left out so that the mark stands clear of it), and
// the mark, which the game draws in the texel rows above the cell. Under a line of text, whose
// glyphs reach down to the cell's shadow row, the mark takes only the lower half of that row and
// the cell's top texel row, and the letter is compactGlyph: the capital two texel rows shorter.
// Other characters give the same picture from both.
enum { MARK_ACUTE, MARK_GRAVE, MARK_CIRCUMFLEX, MARK_DIAERESIS, MARK_BREVE, MARK_KINDS };
Canvas glyph(char32_t ch);
Canvas compactGlyph(char32_t ch);
bool hasGlyph(char32_t ch);
// The mark above the character (MARK_*), or -1.
int markOf(char32_t ch);
// A mark, white, as a 16 x 2 texel picture: the width of a glyph, one texel row per design row.
Canvas markPicture(int mark);

// Draws a line of text with glyphs at a whole scale of the 8 x 8 design grid (1 = 8 px cells),
// for labels inside pictures (signs, covers, comic captions). Returns the width drawn.
int drawLabel(Canvas& c, int x, int y, const std::u32string& text, Colour colour, int scale = 1, bool shadow = true);

}  // namespace artgen
