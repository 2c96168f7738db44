#pragma once
// The one palette every picture of the game is drawn from: a cool space-station set with warm
// accents for danger and pickups. Letters are what the ASCII sprites use.
#include "tools/artgen/canvas.h"

namespace artgen::pal {
constexpr Colour ink = rgb(0x14121E);      // k  outlines
constexpr Colour night = rgb(0x24223A);    // n  deep background
constexpr Colour steel = rgb(0x3C3F5C);    // K  dark metal
constexpr Colour slate = rgb(0x5E6488);    // s  metal
constexpr Colour silver = rgb(0x98A0C0);   // g  light metal
constexpr Colour mist = rgb(0xC8D0E8);     // G  highlight
constexpr Colour white = rgb(0xF6F6FA);    // w
constexpr Colour red = rgb(0xE0383C);      // r
constexpr Colour wine = rgb(0x8C1C34);     // R
constexpr Colour orange = rgb(0xF48C28);   // o
constexpr Colour yellow = rgb(0xF8DC48);   // y
constexpr Colour cream = rgb(0xFFF4A8);    // Y
constexpr Colour green = rgb(0x4CC050);    // e
constexpr Colour forest = rgb(0x1E7440);   // E
constexpr Colour blue = rgb(0x3C7CE8);     // b
constexpr Colour navy = rgb(0x22348C);     // B
constexpr Colour cyan = rgb(0x5CDCF4);     // c
constexpr Colour teal = rgb(0x228C94);     // t
constexpr Colour purple = rgb(0x9450CC);   // p
constexpr Colour plum = rgb(0x4E2A7C);     // P
constexpr Colour pink = rgb(0xF060B8);     // m
constexpr Colour skin = rgb(0xF4BC94);     // f
constexpr Colour tan = rgb(0xB87A54);      // F
constexpr Colour brown = rgb(0x8A5A30);    // u
constexpr Colour umber = rgb(0x553418);    // U
constexpr Colour black = rgb(0x000000);    // 0
}  // namespace artgen::pal

namespace artgen {
Colour paletteColour(char letter);
}
