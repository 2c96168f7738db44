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

int drawText(const char* text, int x, int y, int typing, unsigned colour, int flags);
void resetTextTyping();
void drawBox(int x, int y, int w, int h, int fill);
void drawBar(int x, int y, int count, int filled, int tail);
void setScreenLayout(int mode);
void drawStarfield();
void drawRectOutline(float x, float y, float w, float h, unsigned colour, float thickness);
