#pragma once
// Texts and screen drawing on top of the engine's sprites: the bitmap font with its layout marks
// and typing effect, window boxes, bars, the screen layouts, the starfield and rectangle outlines.

constexpr int TEXT_INDENT = 1;
constexpr int TEXT_SLOW = 4;
constexpr int TEXT_CENTRE = 8;
constexpr int TEXT_HALF = 0x10;

constexpr int LAYOUT_FULL = 0;
constexpr int LAYOUT_PLAY = 1;
constexpr int LAYOUT_FULL_HIRES = 2;
constexpr int LAYOUT_CENTRE = 3;
constexpr int LAYOUT_ABOVE = 10;
constexpr int LAYOUT_ABOVE_RIGHT = 11;
constexpr int LAYOUT_RIGHT = 12;
constexpr int LAYOUT_BELOW_RIGHT = 13;
constexpr int LAYOUT_BELOW = 14;
constexpr int LAYOUT_BELOW_LEFT = 15;
constexpr int LAYOUT_LEFT = 16;
constexpr int LAYOUT_ABOVE_LEFT = 17;

constexpr unsigned TEXT_INDENT_COLOUR = 0x2575D7;

extern float textTypingClock;
extern int textTypedCount;

// The misc-bank image that shows a text byte.
int glyphImage(unsigned char byte);
// A capital with a mark above it is its letter's image, in the cell, and a mark image drawn over
// the cell: one screen pixel above the cell's top. Under a line of the same text, whose glyphs
// reach down to the cell's last row, it is the compact letter, two texel rows shorter, with its
// mark half a pixel lower.
struct t_markedGlyph {
    int letter, compactLetter, mark;
};
// The marked capital drawn with this glyph image, or null.
const t_markedGlyph* markedGlyph(int image);

int drawText(const char* text, int x, int y, int typing, unsigned colour, int flags);
void resetTextTyping();
void drawBox(int x, int y, int w, int h, int fill);
void drawBar(int x, int y, int count, int filled, int tail);
void setScreenLayout(int mode);
void drawStarfield();
void drawRectOutline(float x, float y, float w, float h, unsigned colour, float thickness);
