// The misc bank: the font, the interface pieces in the glyph slots the font never uses, and every
// sprite of the play screen, at their fixed indices.
#include <algorithm>
#include <cmath>
#include <map>
#include <stdexcept>
#include <string>

#include "tools/artgen/banks.h"
#include "tools/artgen/font.h"
#include "tools/artgen/palette.h"
#include "tools/artgen/sprites.h"
#include "tools/textconv/cyrillic_map.h"

namespace artgen {
namespace {

namespace sp = sprites;
// The images the game addresses: 0..368 as the design numbers them, then 369..378, the compact
// letters of the ten marked capitals (Й Ё É È Ô Û À Ê Â Ï), and 379..383 the marks above them
// (acute, grave, circumflex, diaeresis, breve).
constexpr int MISC_IMAGES = 384;
// Doubles a picture, so a design drawn on an 8 x 8 cell fills the 16 x 16 texels of that cell.
Canvas up(const Canvas& c) { return c.scaled(2); }

// Interface pieces share the glyph grid: 16 x 16 texels for an 8 x 8 cell.
// The box frame's pieces: the game draws the same edge image on opposite sides without flipping
// it, so an edge is symmetric across its cell (dark, a two-tone line, dark); the corners turn
// that same line.
Canvas boxCorner() {
    // The silver band covers rows and columns 2..5, with its mist centre on 3..4, the same bands
    // boxEdge uses, so corners and edges join. buildMisc mirrors this one corner to get the other
    // three.
    Canvas c(8, 8, pal::black);
    c.fill(2, 2, 6, 4, pal::silver);
    c.fill(2, 2, 4, 6, pal::silver);
    c.fill(3, 3, 5, 2, pal::mist);
    c.fill(3, 3, 2, 5, pal::mist);
    c.set(2, 2, pal::steel);
    c.fill(6, 6, 2, 2, pal::black);
    c.set(0, 0, kClear);
    return c;
}

// The bands sit on rows (or columns) 2..5, with mist on 3..4 and dark texels on both sides. The
// edge therefore looks the same whichever side of the box it is drawn on.
Canvas boxEdge(bool horizontal) {
    Canvas c(8, 8, pal::black);
    if (horizontal) {
        c.fill(0, 2, 8, 4, pal::silver);
        c.fill(0, 3, 8, 2, pal::mist);
    } else {
        c.fill(2, 0, 4, 8, pal::silver);
        c.fill(3, 0, 2, 8, pal::mist);
    }
    return c;
}

// Row y moves to row h - 1 - y. For an 8-high picture, row 0 becomes row 7.
Canvas flippedY(const Canvas& c) {
    Canvas o(c.w, c.h);
    for (int y = 0; y < c.h; ++y)
        for (int x = 0; x < c.w; ++x) o.set(x, c.h - 1 - y, c.get(x, y));
    return o;
}

// The left cap's body starts at column 3 and the right cap's at column 0, so each cap is open on
// the side that meets the bar segments.
Canvas barCap(bool left) {
    Canvas c(8, 8);
    c.fill(left ? 3 : 0, 1, 5, 6, pal::steel);
    c.fill(left ? 3 : 0, 1, 5, 1, pal::silver);
    c.fill(left ? 2 : 5, 2, 1, 4, pal::silver);
    c.fill(left ? 4 : 0, 2, 4, 4, pal::ink);
    c.outline(pal::ink);
    return c;
}

// The segment is 4 wide so segments tile side by side. The body stops at column 2, leaving column
// 3 steel as the divider between neighbours.
Canvas barSegment(Colour body, Colour light) {
    Canvas c(4, 8);
    c.fill(0, 1, 4, 6, pal::steel);
    c.fill(0, 2, 3, 4, body);
    c.fill(0, 2, 3, 1, light);
    return c;
}

// Column 2 + i spans 7 - 2i texels from row 1 + i. This gives heights 7, 5, 3, 1, all centred on
// row 4: a triangle pointing right.
Canvas arrowRight() {
    Canvas c(8, 8);
    for (int i = 0; i < 4; ++i) c.fill(2 + i, 1 + i, 1, 7 - 2 * i, pal::white);
    c.outline(pal::ink);
    return c;
}

// Columns 1 + i, each 2 wide and overlapping, span heights 7, 5, 3, 1 centred on row 3. The
// widest, leftmost column is orange and the rest yellow.
Canvas menuCursor() {
    Canvas c(8, 8);
    for (int i = 0; i < 4; ++i) c.fill(1 + i, i, 2, 7 - 2 * i, i == 0 ? pal::orange : pal::yellow);
    c.set(2, 2, pal::cream);
    c.outline(pal::ink);
    return c;
}

// The rails fill columns 2..3 and 12..13 on all 8 rows, so rungs stacked vertically form a
// continuous ladder. The rung itself sits on rows 3..4, with a shadow on row 5.
Canvas ladderRung() {
    Canvas c(16, 8);
    c.fill(2, 0, 2, 8, pal::slate);
    c.fill(12, 0, 2, 8, pal::slate);
    c.fill(2, 0, 1, 8, pal::silver);
    c.fill(12, 0, 1, 8, pal::silver);
    c.fill(4, 3, 8, 2, pal::silver);
    c.fill(4, 3, 8, 1, pal::mist);
    c.fill(4, 5, 8, 1, pal::ink);
    return c;
}

// The top and left borders are lighter and the bottom and right darker, so each tile reads as a
// raised panel. There is a rivet at (2,2) and one at (13,13).
Canvas blockBackground() {
    // The back wall behind open blocks: dark panels with rivets, tiling at 16 x 16.
    Canvas c(16, 16, rgb(0x2E2C48));
    c.fill(0, 0, 16, 1, rgb(0x3A3858));
    c.fill(0, 0, 1, 16, rgb(0x3A3858));
    c.fill(0, 15, 16, 1, rgb(0x201E34));
    c.fill(15, 0, 1, 16, rgb(0x201E34));
    c.set(2, 2, rgb(0x4A4870));
    c.set(13, 13, rgb(0x4A4870));
    c.fill(5, 7, 6, 2, rgb(0x26243E));
    return c;
}

// The radius grows as 2, 4, 6, 8, 10 over frames 0..4. The outer disc is capped at 7 to stay
// inside 16 x 16. From frame 3 the blast hollows out. Frame 3 clears a hole of radius 4 plus the
// texels (0,0), (3,5), (6,10), (9,15), (12,4) and (15,9).
Canvas blast(int frame) {
    Canvas c(16, 16);
    int r = 2 + frame * 2;
    Colour outer = frame < 3 ? pal::orange : pal::slate;
    Colour inner = frame < 2 ? pal::cream : frame < 4 ? pal::yellow : pal::silver;
    c.disc(8, 8, std::min(r, 7), outer);
    if (frame < 4) c.disc(8, 8, std::max(1, r - 2), inner);
    if (frame >= 3) {
        for (int i = 0; i < 16; i += 3) c.set(i, (i * 7) % 16, kClear);
        c.disc(8, 8, r - 4, kClear);
    }
    return c;
}

Canvas smoke(int frame) {
    Canvas c(16, 16);
    // The colour moves from mist toward slate with weight frame / 4, from 0 at frame 0 to 1 at
    // frame 4.
    Colour col = mix(pal::mist, pal::slate, float(frame) / 4.0f);
    int r = 2 + frame;
    // Each frame the puffs grow by 1 and drift up-left by frame / 2. From frame 3 a clear hole of
    // radius frame - 2 opens in the middle.
    c.disc(8 - frame / 2, 9, r, col);
    c.disc(9, 7 - frame / 2, r - 1, mix(col, pal::white, 0.3f));
    if (frame >= 3) c.disc(8, 8, frame - 2, kClear);
    return c;
}

Canvas shopFront() {
    // 32 x 32: a booth with an awning over the spot block and the floor block left of it (the
    // room draws it 16 px left of the spot); the doorway sits 8 px in and 8 px down, 16 x 16.
    // Nothing of it reaches the block right of the spot, which the room draws after it.
    Canvas c(32, 32);
    c.fill(2, 6, 28, 26, pal::steel);
    c.fill(4, 8, 24, 22, pal::slate);
    // Stripes repeat every 6 columns: 3 red, then 3 white.
    for (int x = 0; x < 32; x += 6) {
        c.fill(x, 0, 3, 6, pal::red);
        c.fill(x + 3, 0, 3, 6, pal::white);
    }
    c.fill(0, 5, 32, 1, pal::wine);
    c.fill(7, 7, 18, 19, pal::ink);            // doorway frame
    c.fill(8, 8, 16, 16, pal::black);           // the door slides over this
    c.fill(26, 9, 3, 14, pal::cyan);            // a lit strip beside the door
    c.fill(27, 10, 1, 4, pal::white);
    c.fill(0, 30, 32, 2, pal::ink);
    c.outline(pal::ink);
    return c;
}

// Same size as the black 16 x 16 doorway that shopFront leaves at (8,8), so the door covers it
// exactly. Grooves run on rows 3, 7, 11 and 15.
Canvas shopDoor() {
    Canvas c(16, 16, pal::silver);
    c.fill(0, 0, 16, 1, pal::mist);
    for (int y = 3; y < 16; y += 4) c.fill(1, y, 14, 1, pal::slate);
    c.fill(7, 6, 2, 4, pal::yellow);
    c.frame(0, 0, 16, 16, pal::ink);
    return c;
}

// Four variants: final-room signs are purple or plum, the others orange or wine. The lit state
// also swaps the mark colour to cream.
Canvas shopSign(bool lit, bool finalRoom) {
    Canvas c(16, 8, pal::ink);
    Colour bg = finalRoom ? (lit ? pal::purple : pal::plum) : (lit ? pal::orange : pal::wine);
    c.fill(1, 1, 14, 6, bg);
    // "$" mark in the middle: readable at 16 x 8.
    Colour fg = lit ? pal::cream : pal::yellow;
    c.fill(6, 2, 4, 1, fg); c.fill(6, 3, 1, 1, fg); c.fill(6, 4, 4, 1, fg); c.fill(9, 5, 1, 1, fg);
    c.fill(6, 6, 4, 1, fg); c.fill(7, 1, 1, 1, fg); c.fill(8, 6, 1, 1, fg);
    c.set(2, 2, fg); c.set(13, 2, fg); c.set(2, 5, fg); c.set(13, 5, fg);
    return c;
}

Canvas shopkeeper() {
    // 40 x 48 design: a round merchant robot behind a counter.
    Canvas c(40, 48);
    c.ellipse(20, 16, 13, 12, pal::teal);
    c.ellipse(20, 14, 11, 9, pal::cyan);
    c.fill(11, 10, 18, 8, pal::ink);
    c.disc(15, 14, 2, pal::yellow);
    c.disc(25, 14, 2, pal::yellow);
    c.fill(16, 22, 8, 2, pal::ink);
    c.line(20, 2, 20, 5, pal::silver);
    c.disc(20, 1, 1, pal::red);
    c.fill(8, 27, 24, 10, pal::teal);
    c.fill(4, 28, 5, 8, pal::cyan);
    c.fill(31, 28, 5, 8, pal::cyan);
    c.fill(0, 36, 40, 12, pal::brown);
    c.fill(0, 36, 40, 2, pal::tan);
    c.fill(4, 40, 8, 5, pal::yellow);
    c.outline(pal::ink);
    return c;
}

Canvas cornerBracket() {
    Canvas c(8, 8);
    c.fill(0, 0, 6, 2, pal::yellow);
    c.fill(0, 0, 2, 6, pal::yellow);
    c.outline(pal::ink);
    return c;
}

// Only the middle two texels across carry the colour, so the link is narrower than the cells it
// joins.
Canvas connector(bool vertical, Colour col) {
    // Drawn at scale 2 across the shared border of two 16 x 8 map cells: an opening 2 pixels wide.
    Canvas c(4, 4);
    if (vertical) c.fill(1, 0, 2, 4, col);
    else c.fill(0, 1, 4, 2, col);
    return c;
}

// A zoom x zoom tile with black only on its last column or row. Tiled, it repeats the line every
// zoom texels. buildMisc stores it without doubling, for zoom 3, 4, 5 and 6.
Canvas filterLine(int zoom, bool vertical) {
    Canvas c(zoom, zoom);
    if (vertical) c.fill(zoom - 1, 0, 1, zoom, pal::black);
    else c.fill(0, zoom - 1, zoom, 1, pal::black);
    return c;
}

Canvas controlLegend() {
    // Drawn at scale 2 at (6, 24) beside the six labels of the first room, so one texel is one
    // logical pixel: the default keys (arrows, Space, X, C, S, L) left of MOVE / FIRE,
    // ITEMS/MAP / FIRE EXTRA and SAVE / LOAD, on the labels' two text rows.
    Canvas c(212, 22);
    // Every key is 10 texels tall, so the two key rows at y = 2 and y = 12 match the labels' two
    // text rows.
    auto keyCap = [&](int x, int y, int w) {
        c.fill(x, y, w, 10, pal::mist);
        c.fill(x + 1, y + 8, w - 2, 1, pal::silver);
        c.frame(x, y, w, 10, pal::ink);
    };
    auto key = [&](int x, int y, const std::u32string& label) {
        keyCap(x, y, 11);
        drawLabel(c, x + 2, y + 1, label, pal::ink, 1, false);
    };
    // dir 0 widens downward from the tip (pointing up) and 1 points down. 2 grows columns
    // rightward (pointing left) and 3 points right.
    auto arrowKey = [&](int x, int y, int dir) {
        keyCap(x, y, 9);
        for (int i = 0; i < 3; ++i) {
            if (dir == 0) c.fill(x + 4 - i, y + 2 + i, 1 + 2 * i, 1, pal::ink);
            if (dir == 1) c.fill(x + 4 - i, y + 6 - i, 1 + 2 * i, 1, pal::ink);
            if (dir == 2) c.fill(x + 2 + i, y + 4 - i, 1, 1 + 2 * i, pal::ink);
            if (dir == 3) c.fill(x + 6 - i, y + 4 - i, 1, 1 + 2 * i, pal::ink);
        }
    };
    // The arrow keys sit 10 apart, ordered left, up, down, right. The space bar spans the four of
    // them on the second row.
    arrowKey(0, 2, 2);
    arrowKey(10, 2, 0);
    arrowKey(20, 2, 1);
    arrowKey(30, 2, 3);
    keyCap(0, 12, 40);  // the space bar
    c.fill(14, 15, 12, 1, pal::silver);
    key(102, 2, U"X");
    key(102, 12, U"C");
    key(198, 2, U"S");
    key(198, 12, U"L");
    return c;
}

Canvas mapArrow() {
    Canvas c(6, 4);
    c.fill(0, 3, 6, 1, pal::white);
    c.fill(1, 2, 4, 1, pal::white);
    c.fill(2, 1, 2, 1, pal::white);
    c.fill(2, 0, 2, 1, pal::white);
    return c;
}

// Clearing the four corner texels rounds the yellow square into a dot.
Canvas shopMarker() {
    Canvas c(4, 4, pal::yellow);
    c.set(0, 0, kClear); c.set(3, 0, kClear); c.set(0, 3, kClear); c.set(3, 3, kClear);
    return c;
}

// Bars of steel every 3 columns from column 1 cover rows 0..6. A slate strip fills the bottom
// three rows.
Canvas firePitBase() {
    // Drawn at scale 2 and tinted: a grate of white bars (the tint makes it glow).
    Canvas c(16, 10);
    c.fill(0, 0, 16, 10, pal::silver);
    for (int x = 1; x < 16; x += 3) c.fill(x, 0, 1, 7, pal::steel);
    c.fill(0, 7, 16, 3, pal::slate);
    c.frame(0, 0, 16, 10, pal::ink);
    return c;
}

Canvas forceField() {
    Canvas c(22, 24);
    c.ellipse(11, 12, 10, 11, 0x505CDCF4u);  // a see-through bubble
    c.ring(11, 12, 10, pal::cyan);
    // One texel per row is cleared, at column 4 when y is a multiple of 3 and at 18 otherwise.
    // This breaks up the outer ring's sides.
    for (int y = 2; y < 22; ++y) c.set(y % 3 == 0 ? 4 : 18, y, kClear);
    c.ring(11, 12, 9, rgb(0xA0F0FF));
    // Twelve points around the inner ring are cleared, at angles 0.26 radians apart.
    for (int i = 0; i < 24; i += 2) c.set(11 + int(9 * std::cos(i * 0.26)), 12 + int(10 * std::sin(i * 0.26)), kClear);
    return c;
}

Canvas tickBox(bool ticked) {
    Canvas c(8, 8);
    c.fill(0, 0, 8, 8, pal::ink);
    c.fill(1, 1, 6, 6, pal::night);
    c.frame(1, 1, 6, 6, pal::silver);
    if (ticked) {
        c.set(2, 4, pal::green); c.set(3, 5, pal::green); c.set(4, 4, pal::green); c.set(5, 3, pal::green);
        c.set(6, 2, pal::green); c.set(3, 4, pal::green);
    }
    return c;
}

Canvas aimCross() {
    Canvas c(12, 12);
    c.ring(6, 6, 5, pal::red);
    c.fill(5, 0, 2, 4, pal::red); c.fill(5, 8, 2, 4, pal::red);
    c.fill(0, 5, 4, 2, pal::red); c.fill(8, 5, 4, 2, pal::red);
    c.set(6, 6, pal::white);
    return c;
}

// Distance is measured from the centre and divided by half the side (59). Below 0.8 the texel is
// clear; from 0.8 to 1.0 black alpha ramps from 0 to 255; beyond 1 the corners stay solid black.
// Example: a texel at distance 0.9 gets alpha 127.
Canvas darknessHole() {
    // Black everywhere except a soft round opening; drawn at scale 3 to cover 176 logical pixels.
    const int n = 118;
    Canvas c(n, n, pal::black);
    for (int y = 0; y < n; ++y)
        for (int x = 0; x < n; ++x) {
            float dx = x - (n - 1) / 2.0f, dy = y - (n - 1) / 2.0f;
            float d = std::sqrt(dx * dx + dy * dy) / (n / 2.0f);
            if (d < 0.8f) c.set(x, y, kClear);
            else if (d < 1.0f) c.set(x, y, (uint32_t(255 * (d - 0.8f) / 0.2f) << 24));
        }
    return c;
}

// Actions 0..7 each draw one icon; any other value leaves an empty framed box. The frame is drawn
// again at the end so a blitted sprite reaching the border cannot cover it.
Canvas trollIcon(int action) {
    Canvas c(22, 22, pal::night);
    c.frame(0, 0, 22, 22, pal::silver);
    switch (action) {
        case 0: {  // shoot him: two bullets
            Canvas b = sp::enemyBullet(1);
            c.blit(b, 4, 7); c.blit(b, 11, 9);
            break;
        }
        case 1: c.blit(sp::barrel(), 3, 3); break;
        case 2: c.blit(sp::blindBullet(), 3, 3); break;
        case 3: c.blit(sp::kangaroo(0), 3, 3); break;
        case 4: c.blit(sp::medic(0), 3, 3); c.line(3, 3, 18, 18, pal::red); c.line(3, 4, 18, 19, pal::red); break;
        case 5: c.blit(sp::crawler(0), 3, 4); c.fill(15, 3, 5, 1, pal::green); c.fill(17, 1, 1, 5, pal::green); break;
        case 6: c.blit(sp::crawler(1), 3, 4); c.line(2, 14, 6, 14, pal::cyan); c.line(1, 11, 5, 11, pal::cyan); break;
        case 7:
            c.fill(3, 10, 16, 4, pal::slate); c.fill(3, 10, 16, 1, pal::silver);
            for (int x = 4; x < 19; x += 3) c.set(x, 14, pal::night);
            c.fill(9, 4, 4, 4, pal::yellow); c.set(10, 8, pal::yellow);
            break;
    }
    c.frame(0, 0, 22, 22, pal::silver);
    return c;
}

Canvas linkIcon(bool friends) {
    // HUD icons left of their counters: two friends side by side, or a linked screen.
    Canvas c(9, 8);
    if (friends) {
        for (int p = 0; p < 2; ++p) {
            int x = p * 5;
            c.fill(x + 1, 0, 2, 2, pal::green);
            c.fill(x, 3, 4, 4, pal::green);
            c.fill(x + 1, 2, 2, 1, pal::forest);
        }
    } else {
        c.fill(0, 0, 8, 5, pal::red);
        c.fill(1, 1, 6, 3, pal::night);
        c.fill(3, 5, 2, 1, pal::silver);
        c.fill(1, 6, 6, 1, pal::silver);
    }
    return c;
}

Canvas coverBadge() {
    Canvas c(64, 8);
    drawLabel(c, 0, 0, U"(C) 2026", pal::silver, 1, true);
    return c;
}

// cols has five entries, so card must be 0..4. Cards 0..3 show the digits 1..4 and card 4 shows
// "?".
Canvas cardSign(int card) {
    Canvas c(10, 8, pal::ink);
    const Colour cols[5] = {pal::blue, pal::green, pal::orange, pal::red, pal::slate};
    c.fill(1, 1, 8, 6, cols[card]);
    Canvas digit(8, 8);
    drawLabel(digit, 0, 0, card < 4 ? std::u32string(1, char32_t(U'1' + card)) : U"?", pal::white, 1, false);
    c.blit(digit, 2, 0);
    return c;
}

// i % 4 picks the kind, and i % 3 and i % 6 vary its size and colour. buildMisc passes the slot
// index itself. Example: 260 gives a planet of radius 6 in body[2] with no ring, since 260 is
// even. 262 gives a panel lit in body[4].
Canvas decoration(int i) {
    // Station decorations: planets, stars and lights, small scenery the editor places and the
    // story map uses between rooms.
    Canvas c(16, 16);
    const Colour body[6] = {pal::blue, pal::orange, pal::purple, pal::green, pal::red, pal::teal};
    switch (i % 4) {
        case 0:
            c.disc(8, 8, 4 + i % 3, body[i % 6]);
            c.disc(6, 6, 1, pal::white);
            if (i % 2) c.ellipse(8, 9, 7, 1, pal::mist);
            break;
        case 1:
            c.fill(7, 2 + i % 3, 2, 12 - 2 * (i % 3), pal::cream);
            c.fill(2 + i % 3, 7, 12 - 2 * (i % 3), 2, pal::cream);
            c.fill(7, 7, 2, 2, pal::white);
            break;
        case 2:
            c.fill(3, 3, 10, 10, pal::steel);
            c.fill(5, 5, 6, 6, body[i % 6]);
            c.fill(5, 5, 2, 2, pal::white);
            break;
        case 3:
            c.fill(2, 10, 12, 4, pal::slate);
            c.disc(8, 8, 3, body[(i + 1) % 6]);
            c.line(8, 2, 8, 5, pal::silver);
            break;
    }
    c.outline(pal::ink);
    return c;
}

}  // namespace

// These wrappers give other files the pictures kept in the unnamed namespace above.
Canvas vendingBooth() { return shopFront(); }
Canvas vendingKeeper() { return shopkeeper(); }
Canvas accessCardSign(int card) { return cardSign(card); }

// style % 8 picks the fill colour. The top row is that colour mixed with white at weight 0.4.
Canvas mapRoom(int style) {
    // 16 x 8 map cells: 0 unvisited, 1 visited, 2 current, then the zone colours.
    Canvas c(16, 8, pal::ink);
    const Colour fills[] = {pal::steel, pal::blue, pal::yellow, pal::green, pal::purple, pal::teal, pal::orange,
                            pal::red};
    c.fill(1, 1, 14, 6, fills[style % 8]);
    c.fill(1, 1, 14, 1, mix(fills[style % 8], pal::white, 0.4f));
    return c;
}

// The rim colour repeats every four indices. Each picture is drawn into a 12 x 12 inner canvas
// placed inside the two frames. Sprites are placed at (-2,-2) so their middle fills that inner
// area. Index 20 shares case 1, and any index not listed gets a plain yellow disc.
Canvas achievementIcon(int index) {
    Canvas c(16, 16, pal::navy);
    const Colour rims[4] = {pal::yellow, pal::silver, pal::orange, pal::cyan};
    c.frame(0, 0, 16, 16, rims[index % 4]);
    c.frame(1, 1, 14, 14, pal::ink);
    Canvas inner(12, 12);
    switch (index) {
        case 0: inner.fill(3, 2, 6, 9, pal::brown); inner.fill(4, 3, 4, 8, pal::ink); inner.set(7, 7, pal::yellow); break;
        case 1: case 20: drawLabel(inner, 0, 2, U"1", pal::yellow, 1, false); inner.blit(sp::hero(5), 5, 2); break;
        case 2: case 3: case 4: inner.blit(sp::item(11 + index), -2, -2); break;
        case 5: inner.fill(2, 1, 1, 10, pal::silver); inner.fill(3, 1, 7, 5, pal::green); inner.fill(5, 3, 2, 1, pal::white); break;
        case 6: inner.blit(sp::item(2), -2, -2); break;
        case 7: inner.fill(1, 3, 10, 8, pal::brown); inner.fill(1, 3, 10, 2, pal::tan); inner.disc(6, 7, 1, pal::yellow); break;
        case 8: inner.blit(sp::item(16), -2, -2); break;
        case 9: inner.fill(2, 3, 8, 6, pal::purple); inner.fill(4, 9, 4, 2, pal::purple); inner.fill(4, 5, 1, 2, pal::white); inner.fill(7, 5, 1, 2, pal::white); break;
        case 10: inner.ring(6, 6, 5, pal::white); inner.line(6, 6, 6, 2, pal::red); inner.line(6, 6, 9, 6, pal::red); break;
        case 11: inner.blit(sp::item(4), -2, -2); break;
        case 12: inner.disc(6, 6, 4, pal::white); inner.line(6, 2, 6, 10, pal::ink); inner.line(6, 6, 3, 9, pal::ink); inner.line(6, 6, 9, 9, pal::ink); break;
        case 13: case 14: case 15: {
            std::u32string n(1, char32_t(U'1' + index - 13));
            inner.disc(6, 6, 5, pal::red); drawLabel(inner, 2, 2, n, pal::white, 1, false);
            break;
        }
        case 16: inner.blit(sp::item(20), -2, -2); inner.line(9, 1, 11, 3, pal::yellow); break;
        case 17: inner.blit(sp::kangaroo(0), -2, -2); break;
        case 18: inner.ring(6, 6, 5, pal::cyan); inner.line(6, 6, 6, 3, pal::white); inner.line(6, 6, 8, 8, pal::white); break;
        case 19: inner.blit(sp::weaponIcon(1), -2, -2); inner.line(0, 0, 11, 11, pal::red); break;
        case 21: inner.blit(sp::rocket(), -2, 2); break;
        case 22: inner.fill(0, 5, 12, 2, pal::cyan); inner.fill(0, 6, 12, 1, pal::white); break;
        case 23: inner.blit(sp::mine(1), 2, 2); break;
        default: inner.disc(6, 6, 3, pal::yellow); break;
    }
    c.blit(inner, 2, 2);
    return c;
}

Canvas achievementLocked() {
    Canvas c(16, 16, pal::steel);
    c.frame(0, 0, 16, 16, pal::silver);
    c.ring(8, 6, 3, pal::mist);
    c.fill(4, 7, 9, 6, pal::mist);
    c.fill(7, 9, 3, 2, pal::ink);
    return c;
}

// Pictures are collected by slot in a map first, so a later put for the same slot replaces an
// earlier one. That is how UI pieces take over glyph slots: put(4, ...) replaces glyph_36, the
// '$'.
Bank buildMisc() {
    std::map<int, std::pair<Canvas, std::string>> at;
    auto put = [&](int i, const Canvas& c, const std::string& label) { at[i] = {c, label}; };

    // Font: image = byte - 32 for the printable ASCII range.
    for (int b = 32; b < 97; ++b) put(b - 32, glyph(char32_t(b)), std::string("glyph_") + std::to_string(b));
    // Glyph slots the font never prints (';' '\' and the like are layout marks) hold UI pieces.
    put(4, up(arrowRight()), "arrow");
    put(27, up(barCap(true)), "bar_cap_left");
    put(28, up(barCap(false)), "bar_cap_right");
    put(29, up(barSegment(pal::wine, pal::red)), "bar_segment_limit");
    put(59, up(barSegment(pal::green, pal::cream)), "bar_segment_filled");
    put(61, up(menuCursor()), "menu_cursor");
    put(63, up(barSegment(pal::night, pal::steel)), "bar_segment_empty");
    put(64, up(ladderRung()), "ladder_rung");
    put(65, up(blockBackground()), "block_background");
    // Hero frames 0..4 take slots 66..70. Frame 6 goes to 71 and frame 5 to 132 as the portrait.
    for (int f = 0; f < 5; ++f) put(66 + f, up(sp::hero(f)), "hero_" + std::to_string(f));
    put(71, up(sp::hero(6)), "hero_shot");
    put(72, up(sp::debris()), "debris");
    for (int f = 0; f < 4; ++f) put(73 + f, up(sp::cube(f)), "cube_" + std::to_string(f));
    put(77, up(sp::barrel()), "barrel");
    for (int f = 0; f < 3; ++f) put(78 + f, up(sp::crawler(f)), "crawler_" + std::to_string(f));
    put(81, up(shopFront()), "shop_front");
    put(82, up(shopSign(false, false)), "shop_sign");
    put(83, up(shopSign(true, false)), "shop_sign_lit");
    put(84, up(shopDoor()), "shop_door");
    put(85, up(boxCorner()), "box_corner_tl");
    // The other corners come from mirroring. Top-right flips across x, bottom-right flips both
    // ways, and bottom-left flips across y only.
    put(86, up(boxCorner().flippedX()), "box_corner_tr");
    put(87, up(flippedY(boxCorner().flippedX())), "box_corner_br");
    put(88, up(flippedY(boxCorner())), "box_corner_bl");
    put(89, up(boxEdge(true)), "box_edge_h");
    put(90, up(boxEdge(false)), "box_edge_v");
    // Items 1..24 go to slots 91..114.
    for (int i = 1; i <= 24; ++i) put(90 + i, up(sp::item(i)), "item_" + std::to_string(i));
    for (int f = 0; f < 3; ++f) put(115 + f, up(sp::drone(f)), "drone_" + std::to_string(f));
    put(118, up(sp::gunner(0)), "gunner_0");
    put(119, up(sp::gunner(1)), "gunner_1");
    put(120, up(sp::enemyBullet(0)), "enemy_bullet_0");
    put(121, up(sp::enemyBullet(1)), "enemy_bullet_1");
    put(122, up(sp::piston(false)), "spike_piston");
    for (int f = 0; f < 3; ++f) put(123 + f, up(sp::spikes(f)), "spikes_" + std::to_string(f));
    for (int f = 0; f < 5; ++f) put(126 + f, up(blast(f)), "blast_" + std::to_string(f));
    put(131, up(shopkeeper()), "shopkeeper");
    put(132, up(sp::hero(5)), "hero_portrait");
    put(133, up(mapRoom(0)), "map_room_unvisited");
    put(134, up(cornerBracket()), "cursor_corner");
    put(135, up(mapRoom(1)), "map_room_visited");
    put(136, up(mapRoom(2)), "map_room_current");
    put(137, up(sp::doorSegment(true)), "door_top");
    put(138, up(sp::doorSegment(false)), "door_segment");
    for (int f = 0; f < 3; ++f) put(139 + f, up(sp::rocketSoldier(f)), "rocket_soldier_" + std::to_string(f));
    put(142, up(sp::rocket()), "rocket");
    for (int f = 0; f < 5; ++f) put(143 + f, up(smoke(f)), "smoke_" + std::to_string(f));
    put(148, up(sp::mine(0)), "mine_0");
    put(149, up(sp::mine(1)), "mine_1");
    put(150, up(sp::flyingGunner(0)), "flying_gunner_0");
    put(151, up(sp::flyingGunner(1)), "flying_gunner_1");
    put(152, up(sp::laserTurret()), "laser_turret");
    put(153, up(sp::laserOrigin(false)), "laser_origin");
    put(154, up(sp::laserBody(false)), "laser_body");
    put(155, up(sp::laserOrigin(true)), "laser_origin_lit");
    put(156, up(sp::laserBody(true)), "laser_body_lit");
    put(157, up(sp::laserTurret()), "laser_turret_alt");
    for (int f = 0; f < 4; ++f) put(158 + f, up(sp::hopper(f)), "hopper_" + std::to_string(f));
    put(162, up(sp::trapWarning(0)), "trap_warning_0");
    put(163, up(sp::trapWarning(1)), "trap_warning_1");
    // Filter lines, the control legend and the links are stored at their drawn size, without
    // doubling.
    put(164, filterLine(4, false), "filter_line_h");
    put(165, filterLine(4, true), "filter_line_v");
    put(166, controlLegend(), "control_legend");
    put(167, connector(true, pal::silver), "map_link_v");
    put(168, connector(false, pal::silver), "map_link_h");
    put(169, up(mapRoom(3)), "map_room_slot1");
    put(170, up(mapRoom(4)), "map_room_slot4");
    put(171, up(mapRoom(5)), "map_room_slot0");
    put(172, up(mapRoom(6)), "map_room_special");
    put(173, connector(true, pal::green), "map_link_v_slot1");
    put(174, connector(true, pal::purple), "map_link_v_slot4");
    put(175, connector(true, pal::teal), "map_link_v_slot0");
    put(176, connector(true, pal::orange), "map_link_v_special");
    put(177, connector(false, pal::green), "map_link_h_slot1");
    put(178, connector(false, pal::purple), "map_link_h_slot4");
    put(179, connector(false, pal::teal), "map_link_h_slot0");
    put(180, connector(false, pal::orange), "map_link_h_special");
    put(181, up(shopMarker()), "map_shop");
    put(182, up(decoration(0)), "deco_planet");
    put(183, up(decoration(1)), "deco_star");
    put(184, filterLine(3, false), "filter_line_h_z3");
    put(185, filterLine(3, true), "filter_line_v_z3");
    put(186, filterLine(5, false), "filter_line_h_z5");
    put(187, filterLine(5, true), "filter_line_v_z5");
    put(188, filterLine(6, false), "filter_line_h_z6");
    put(189, filterLine(6, true), "filter_line_v_z6");
    put(190, up(sp::spikeTrap()), "spike_trap");
    for (int f = 0; f < 3; ++f) put(191 + f, up(sp::flameSoldier(f)), "flame_soldier_" + std::to_string(f));
    put(194, up(sp::verticalGunner(0)), "vertical_gunner_0");
    put(195, up(sp::verticalGunner(1)), "vertical_gunner_1");
    put(196, up(sp::pistonTop()), "gun_piston_top");
    put(197, up(sp::piston(true)), "gun_piston");
    for (int f = 0; f < 4; ++f) put(198 + f, up(sp::bossShot(f)), "boss_shot_" + std::to_string(f));
    put(202, up(sp::weaponIcon(1)), "weapon_icon_1");
    put(203, up(sp::weaponIcon(2)), "weapon_icon_2");
    put(204, up(sp::weaponShot(3, 0)), "weapon_mine_0");
    put(205, up(sp::weaponShot(3, 1)), "weapon_mine_1");
    put(206, up(sp::weaponIcon(3)), "weapon_icon_3");
    put(207, up(sp::weaponShot(4, 0)), "weapon_pillar");
    put(208, up(sp::weaponIcon(4)), "weapon_icon_4");
    put(209, up(sp::weaponShot(5, 0)), "weapon_orb");
    put(210, up(sp::weaponIcon(5)), "weapon_icon_5");
    put(211, up(sp::weaponShot(6, 0)), "weapon_star");
    for (int f = 0; f < 4; ++f) put(212 + f, up(sp::chaser(f)), "chaser_" + std::to_string(f));
    for (int f = 0; f < 3; ++f) put(215 + f, up(sp::charger(f)), "charger_" + std::to_string(f));
    for (int f = 0; f < 3; ++f) put(218 + f, up(sp::flame(f)), "flame_" + std::to_string(f));
    put(221, up(sp::nozzle()), "fire_nozzle");
    put(222, up(forceField()), "force_field");
    for (int f = 0; f < 3; ++f) put(223 + f, up(sp::phantom(f)), "phantom_" + std::to_string(f));
    put(226, up(sp::weaponIcon(6)), "weapon_icon_6");
    for (int f = 0; f < 3; ++f) put(227 + f, up(sp::medic(f)), "medic_" + std::to_string(f));
    put(230, up(mapArrow()), "map_arrow");
    put(231, up(mapRoom(7)), "map_room_slot7");
    put(232, connector(true, pal::red), "map_link_v_slot7");
    put(233, connector(false, pal::red), "map_link_h_slot7");
    put(234, firePitBase(), "fire_pit_base");
    put(235, up(sp::bigTurret()), "turret");
    for (int i = 0; i < 24; ++i) put(236 + i, up(achievementIcon(i)), "achievement_" + std::to_string(i));
    // Decorations fill 260..295 and continue at 297..301 after the locked achievement. Their
    // labels count from slot 260, so slot 297 is decoration_37.
    for (int i = 260; i < 296; ++i) put(i, up(decoration(i)), "decoration_" + std::to_string(i - 260));
    put(296, up(achievementLocked()), "achievement_locked");
    for (int i = 297; i < 302; ++i) put(i, up(decoration(i)), "decoration_" + std::to_string(i - 260));
    put(302, up(tickBox(false)), "tick_off");
    put(303, up(tickBox(true)), "tick_on");
    put(304, up(shopSign(false, true)), "shop_sign_final");
    put(305, up(shopSign(true, true)), "shop_sign_final_lit");
    put(306, up(sp::friendBox(false)), "friend_box");
    put(307, up(sp::friendBox(true)), "friend_box_open");
    put(308, up(aimCross()), "aim_cross");
    put(309, darknessHole(), "darkness_hole");
    for (int f = 0; f < 5; ++f) put(310 + f, up(sp::kangaroo(f)), "kangaroo_" + std::to_string(f));
    for (int a = 0; a < 4; ++a) put(315 + a, trollIcon(a), "troll_action_" + std::to_string(a));
    put(319, up(sp::blindBullet()), "blind_bullet");
    put(320, up(sp::kangarooBullet()), "kangaroo_bullet");
    put(321, up(linkIcon(false)), "link_peers");
    // Troll actions 4..7 go to 322..325, after the three pictures at 319..321.
    for (int a = 4; a < 8; ++a) put(318 + a, trollIcon(a), "troll_action_" + std::to_string(a));
    put(326, up(decoration(326)), "decoration_66");
    put(327, coverBadge(), "cover_badge");
    put(328, up(linkIcon(true)), "link_friends");
    for (int s = 0; s < 26; ++s) put(329 + s, glyph(textconv::kCyrillicSlots[s].capital), "glyph_ru_" + std::string(1, char('a' + s)));
    const char32_t accents[9] = {U'É', U'È', U'Ç', U'Ô', U'Û', U'À', U'Ê', U'Â', U'Ï'};
    for (int i = 0; i < 9; ++i) put(355 + i, glyph(accents[i]), "glyph_accent_" + std::to_string(i));
    for (int k = 0; k < 5; ++k) put(364 + k, up(cardSign(k)), "door_card_" + std::to_string(k));
    // The marked capitals' letters for a place under a line of text, in the order of their glyphs,
    // then the marks drawn above them.
    int compact = 369;
    // Compact letters are numbered from 369 in glyph order: first the Cyrillic capitals that have
    // a mark, then the accented ones. Together they must come to ten to fill 369..378 exactly.
    // Fewer leave a gap the final loop rejects. More spill into 379 and beyond, where the marks
    // below replace them.
    for (int s = 0; s < 26; ++s)
        if (markOf(textconv::kCyrillicSlots[s].capital) >= 0)
            put(compact++, compactGlyph(textconv::kCyrillicSlots[s].capital),
                "glyph_compact_ru_" + std::string(1, char('a' + s)));
    for (int i = 0; i < 9; ++i)
        if (markOf(accents[i]) >= 0) put(compact++, compactGlyph(accents[i]), "glyph_compact_accent_" + std::to_string(i));
    // Marks start at 379. Only slots below 384 are packed, so kinds past the fifth are never
    // stored.
    for (int m = 0; m < MARK_KINDS; ++m) put(379 + m, markPicture(m), "glyph_mark_" + std::to_string(m));

    Bank bank;
    bank.name = "misc";
    Packer packer(bank);
    // Packing in slot order into an empty bank makes each image index equal its slot. Any slot
    // below MISC_IMAGES without a picture stops the build with an error.
    for (int i = 0; i < MISC_IMAGES; ++i) {
        auto it = at.find(i);
        if (it == at.end()) throw std::runtime_error("misc image " + std::to_string(i) + " has no picture");
        packer.add(it->second.first, it->second.second);
    }
    return bank;
}

}  // namespace artgen
