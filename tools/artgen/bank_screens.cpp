// Banks of whole screens and large pictures: bosses, the cover, the editor's icons, the Twitch
// friends' portraits and the leaderboard's trophy.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <string>

#include "tools/artgen/banks.h"
#include "tools/artgen/font.h"
#include "tools/artgen/palette.h"
#include "tools/artgen/sprites.h"

namespace artgen {
namespace {

namespace sp = sprites;

constexpr Colour kCoverHull = rgb(0x141326);
constexpr Colour kCoverSeam = rgb(0x1C1B34);

// Small deterministic generator so every build draws the same pictures.
struct Rng {
    uint32_t s;
    explicit Rng(uint32_t seed) : s(seed * 2654435761u + 1) {}
    // Each call applies three xorshift steps to the state in place, so every picture depends on
    // the exact order and number of draws made before it.
    uint32_t next() { s ^= s << 13; s ^= s >> 17; s ^= s << 5; return s; }
    // n must be positive, since n of zero would divide by zero; the result lies in 0..n-1.
    int below(int n) { return int(next() % uint32_t(n)); }
};

// Each star draws four numbers in a fixed order (x, y, colour, sparkle), so one seed and count
// always give the same sky. Roughly one star in four is white and the rest silver, and one in
// twelve gains a four-pixel mist cross.
void starfield(Canvas& c, uint32_t seed, int count) {
    Rng r(seed);
    for (int i = 0; i < count; ++i) {
        int x = r.below(c.w), y = r.below(c.h);
        c.set(x, y, r.below(4) ? pal::silver : pal::white);
        if (r.below(12) == 0) { c.set(x + 1, y, pal::mist); c.set(x - 1, y, pal::mist); c.set(x, y + 1, pal::mist); c.set(x, y - 1, pal::mist); }
    }
}

// A boss: a big machine face, 64 x 64 screen pixels, in the variant's colours.
Canvas boss(int variant) {
    // These four tables are indexed by variant, so only variants 0..3 are valid; variant 3 takes
    // the separate core branch below.
    const Colour body[4] = {pal::slate, pal::forest, pal::plum, pal::wine};
    const Colour light[4] = {pal::silver, pal::green, pal::purple, pal::red};
    const Colour eye[4] = {pal::red, pal::yellow, pal::cyan, pal::white};
    Canvas c(64, 64);
    // The discs go largest first, so each smaller one paints over the middle of the one before it,
    // leaving concentric bands.
    if (variant == 3) {  // the final computer's core
        c.disc(32, 32, 26, pal::steel);
        c.disc(32, 32, 22, body[3]);
        c.disc(32, 32, 14, light[3]);
        c.disc(32, 32, 8, pal::cream);
        c.disc(29, 29, 3, pal::white);
        for (int a = 0; a < 8; ++a) {
            // Steps of 0.785 radians spread eight spokes around the circle; for a = 0 the spoke
            // runs from (54, 32) to (62, 32), outside the steel rim.
            float ang = float(a) * 0.785f;
            c.line(32 + int(22 * std::cos(ang)), 32 + int(22 * std::sin(ang)), 32 + int(30 * std::cos(ang)),
                   32 + int(30 * std::sin(ang)), pal::silver);
        }
    } else {
        // Armoured head: plates with a lit top edge and a shaded lower half.
        c.fill(6, 10, 52, 44, body[variant]);
        // Top 4 rows lit, left 2 columns lit, and rows 40..53 darkened to 0.75, giving a light
        // source from the upper left.
        c.fill(6, 10, 52, 4, light[variant]);
        c.fill(6, 40, 52, 14, darker(body[variant], 0.75f));
        c.fill(6, 10, 2, 44, light[variant]);
        // Plate seams fall at x = 16, 32 and 48.
        for (int x = 16; x < 56; x += 16) c.fill(x, 14, 1, 4, darker(body[variant], 0.6f));
        for (int x : {9, 54}) for (int y : {13, 50}) c.set(x, y, pal::mist);
        // Visor with two eyes and a glint.
        c.fill(10, 18, 44, 16, pal::ink);
        c.fill(11, 19, 42, 1, pal::steel);
        c.disc(22, 26, 5, eye[variant]);
        c.disc(42, 26, 5, eye[variant]);
        // Each eye's centre is mixed 60% toward white, and the white pixels set just after sit up
        // and left of each centre as a glint.
        c.disc(22, 26, 2, mix(eye[variant], pal::white, 0.6f));
        c.disc(42, 26, 2, mix(eye[variant], pal::white, 0.6f));
        c.set(20, 24, pal::white);
        c.set(40, 24, pal::white);
        // Grille mouth.
        c.fill(14, 40, 36, 8, pal::ink);
        // Six bars at x = 16..46; their height grows with the variant (4 rows for variant 0, 6 for
        // variant 2), so that the bars still fit inside the 8-row mouth.
        for (int x = 16; x < 48; x += 6) c.fill(x, 41, 3, 4 + variant, pal::mist);
        // Side guns, antenna and feet.
        c.fill(0, 20, 6, 24, pal::steel);
        c.fill(0, 20, 6, 2, pal::silver);
        c.fill(58, 20, 6, 24, pal::steel);
        c.fill(58, 20, 6, 2, pal::silver);
        c.fill(1, 44, 4, 6, pal::ink);
        c.fill(59, 44, 4, 6, pal::ink);
        c.fill(26, 0, 12, 10, pal::steel);
        c.fill(26, 0, 12, 2, pal::silver);
        c.disc(32, 4, 3, eye[variant]);
        c.fill(10, 54, 12, 10, pal::steel);
        c.fill(42, 54, 12, 10, pal::steel);
        c.fill(10, 54, 12, 2, pal::silver);
        c.fill(42, 54, 12, 2, pal::silver);
        // Variant 1 gets wide coloured feet plates; variant 2 gets seven crest spikes at x = 8..56
        // along the top.
        if (variant == 1) { c.fill(0, 44, 10, 6, light[1]); c.fill(54, 44, 10, 6, light[1]); }
        if (variant == 2) for (int x = 8; x < 58; x += 8) c.fill(x, 6, 3, 6, light[2]);
    }
    // The outline comes last so it follows the finished shape of either branch.
    c.outline(pal::ink);
    return c;
}

Canvas hull() {
    // Half of the final boss's hull; the game draws it again flipped vertically.
    Canvas c(96, 48);
    for (int y = 0; y < 48; ++y) {
        // The inset shrinks by one per row, giving bevelled top corners: row 0 is 56 pixels wide,
        // and every row from 20 down is the full 96.
        int inset = std::max(0, 20 - y);
        c.fill(inset, y, 96 - 2 * inset, 1, y % 8 == 0 ? pal::steel : pal::slate);
    }
    c.fill(20, 30, 56, 10, pal::steel);
    for (int x = 24; x < 76; x += 10) c.fill(x, 32, 6, 6, pal::red);
    c.fill(30, 44, 36, 4, pal::silver);
    c.outline(pal::ink);
    return c;
}

// The width follows a sine over the 64 rows: row 0 has half 1 (2 pixels wide), and the middle rows
// reach half 7 (14 of the 16 columns).
Canvas shield() {
    Canvas c(16, 64);
    for (int y = 0; y < 64; ++y) {
        float f = std::sin(float(y) / 63.0f * 3.14159f);
        int half = int(7 * f) + 1;
        for (int x = 8 - half; x < 8 + half; ++x) {
            // The alpha runs from 120 at the ends up to about 220 in the middle, so the field is
            // most opaque where it is widest.
            uint32_t a = uint32_t(120 + 100 * f);
            // The alpha goes in the top byte while the cyan's lower 24 bits keep its colour.
            c.set(x, y, (a << 24) | (pal::cyan & 0x00FFFFFF));
        }
        // Both edge pixels of every row are painted solid white on top of the translucent fill.
        c.set(8 - half, y, pal::white);
        c.set(8 + half - 1, y, pal::white);
    }
    return c;
}

Canvas cover() {
    // The title menu is written over the lower right (cursor from x 56, rows from y 104), so that
    // part stays a plain dark hull; the picture lives above it and in the left strip.
    Canvas c(256, 192);
    c.gradient(rgb(0x10102A), rgb(0x2A1C48));
    starfield(c, 7, 160);
    // Planet layers: the ring ellipse is drawn over the first two discs, then the disc at 135
    // repaints its middle, so only the ring's ends beyond radius 16 remain, as if passing behind.
    c.disc(228, 26, 18, pal::plum);
    c.disc(224, 22, 16, pal::purple);
    c.ellipse(228, 28, 28, 2, pal::mist);
    c.disc(228, 26, 16, pal::purple);
    c.disc(223, 21, 6, rgb(0xB070E0));
    // The station's hull as a dark horizon: its edge, then quiet plates under the menu.
    c.fill(0, 100, 256, 92, kCoverHull);
    c.fill(0, 100, 256, 1, pal::slate);
    c.fill(0, 101, 256, 1, pal::steel);
    // Horizontal seams land at y = 130 and 160, and vertical seams at x = 24, 88, 152 and 216.
    for (int y = 130; y < 192; y += 30) c.fill(0, y, 256, 1, kCoverSeam);
    for (int x = 24; x < 256; x += 64) c.fill(x, 102, 1, 90, kCoverSeam);
    // Portholes only in the strip left of the menu.
    for (int y = 112; y < 176; y += 22) {
        c.fill(10, y, 16, 10, pal::ink);
        c.fill(11, y + 1, 14, 8, pal::teal);
        c.fill(12, y + 2, 4, 2, pal::cyan);
    }
    // The hero on the hull's edge, a drone by the planet, a cube by the title.
    c.blit(sp::hero(0), 0, 52, 3);
    c.blit(sp::drone(0).flippedX(), 188, 58, 2);
    c.blit(sp::cube(0), 12, 32);
    // Title.
    drawLabel(c, 31, 21, U"LUMA", pal::ink, 5, false);
    drawLabel(c, 28, 18, U"LUMA", pal::yellow, 5, true);
    drawLabel(c, 63, 63, U"BROOK", pal::ink, 4, false);
    drawLabel(c, 60, 60, U"BROOK", pal::cyan, 4, true);
    return c;
}

Canvas button(const std::u32string& label, int w, int h, Colour body) {
    Canvas c(w, h, body);
    c.fill(0, 0, w, 1, mix(body, pal::white, 0.5f));
    c.fill(0, h - 1, w, 1, darker(body, 0.5f));
    c.frame(0, 0, w, h, pal::ink);
    // The label is centred assuming 6 pixels per glyph: "SAVE" on a 46 x 16 button is 24 wide, so
    // it starts at x 12, y 5.
    int tw = int(label.size()) * 6;
    drawLabel(c, (w - tw) / 2 + 1, (h - 8) / 2 + 1, label, pal::white, 1, true);
    return c;
}

// Small editor buttons whose words would not fit: drawn as symbols on the button body.
Canvas symbolButton(int w, int h, Colour body, int symbol) {
    Canvas c(w, h, body);
    c.fill(0, 0, w, 1, mix(body, pal::white, 0.5f));
    c.fill(0, h - 1, w, 1, darker(body, 0.5f));
    // All symbols are placed relative to the centre, so the same code serves buttons of different
    // sizes.
    int cx = w / 2, cy = h / 2;
    switch (symbol) {
        case 0:  // clip: a dashed selection rectangle
            // Stepping by 2 leaves gaps, giving a dashed 13 x 7 rectangle; on the 10-high clip
            // button it spans rows 2..8.
            for (int x = cx - 6; x <= cx + 6; x += 2) { c.set(x, cy - 3, pal::white); c.set(x, cy + 3, pal::white); }
            for (int y = cy - 3; y <= cy + 3; y += 2) { c.set(cx - 6, y, pal::white); c.set(cx + 6, y, pal::white); }
            break;
        case 1:  // cut: scissors
            c.line(cx - 5, cy - 4, cx + 5, cy + 3, pal::white);
            c.line(cx - 5, cy + 3, cx + 5, cy - 4, pal::white);
            c.ring(cx - 6, cy + 3, 1, pal::yellow);
            c.ring(cx + 6, cy + 3, 1, pal::yellow);
            break;
        case 2:  // copy: two sheets
            c.frame(cx - 6, cy - 4, 8, 7, pal::white);
            // The second sheet is first filled with the body colour to hide the back sheet's lines
            // where they overlap.
            c.fill(cx - 2, cy - 2, 8, 7, body);
            c.frame(cx - 2, cy - 2, 8, 7, pal::white);
            break;
        case 3:  // delete: a cross
            // The cross uses rows 1 and h - 2 rather than the centre, so it spans the whole
            // height; on the 7-high delete button that is rows 1..5.
            c.line(cx - 3, 1, cx + 3, h - 2, pal::white);
            c.line(cx - 3, h - 2, cx + 3, 1, pal::white);
            break;
        case 4:  // grid
            for (int x = cx - 6; x <= cx + 6; x += 4) c.fill(x, cy - 6, 1, 13, pal::white);
            for (int y = cy - 6; y <= cy + 6; y += 4) c.fill(cx - 6, y, 13, 1, pal::white);
            break;
        case 5:  // start: a flag
            // The flag is drawn at fixed x positions, so it needs the 24-wide start sign to leave
            // room for the S at x 15.
            c.fill(4, 2, 1, h - 3, pal::white);
            c.fill(5, 2, 10, 6, pal::yellow);
            drawLabel(c, 15, (h - 8) / 2 + 1, U"S", pal::white, 1, true);
            break;
    }
    c.frame(0, 0, w, h, pal::ink);
    return c;
}

Canvas blockToolPicture(int image) {
    // The TILE tab's palette, image 1..7 in the order of its tools, each showing the game's own
    // picture of what the tool paints: floor, rock, ladder, passage spot, shop, fire, ladder top.
    Canvas c(16, 16, pal::night);
    switch (image) {
        // All pictures come from slot 0's pieces. The 16 x 8 floor piece sits in the lower half.
        case 1: c.blit(tilesetPiece(0, 1), 0, 8); break;
        // Only the top-left 16 x 16 of the 32 x 32 rock piece is copied.
        case 2: c.copyRect(tilesetPiece(0, 0), 0, 0, 16, 16, 0, 0); break;
        // The 8-high ladder piece is stacked twice to fill the icon.
        case 3: c.blit(tilesetPiece(0, 5), 0, 0); c.blit(tilesetPiece(0, 5), 0, 8); break;
        case 4:  // a passage: a doorway with arrows out both ways
            c.fill(5, 3, 6, 12, pal::black);
            c.frame(4, 2, 8, 13, pal::silver);
            c.fill(1, 8, 3, 1, pal::yellow); c.set(1, 7, pal::yellow); c.set(1, 9, pal::yellow);
            c.fill(12, 8, 3, 1, pal::yellow); c.set(14, 7, pal::yellow); c.set(14, 9, pal::yellow);
            break;
        case 5: c.fill(2, 4, 12, 10, pal::steel); for (int x = 2; x < 14; x += 4) c.fill(x, 2, 2, 3, pal::red); c.fill(5, 8, 6, 6, pal::black); break;
        case 6: c.blit(sp::flame(0), 4, 4); c.fill(1, 12, 14, 3, pal::orange); break;
        // The ladder piece fills the lower half, with slot 0's plain platform piece laid over it
        // from row 4. Images outside 1..7 leave just the framed night square.
        case 7: c.blit(tilesetPiece(0, 5), 0, 8); c.blit(tilesetPiece(0, 6), 0, 4); break;
    }
    c.frame(0, 0, 16, 16, pal::steel);
    return c;
}

Canvas mobIcon(int type) {
    switch (type) {
        // Types 4, 12 and 14 share a tan square; 12 adds item 18's sprite and 14 adds a cube.
        case 4: case 12: case 14: {
            Canvas c(16, 16, pal::tan);
            c.frame(0, 0, 16, 16, pal::umber);
            if (type == 12) c.blit(sp::item(18).scaled(1), 0, 0);
            if (type == 14) c.blit(sp::cube(0), 4, 4);
            return c;
        }
        case 5: return sp::laserTurret();
        case 6: return sp::drone(0);
        case 7: return sp::rocketSoldier(0);
        case 8: return sp::piston(false);
        case 9: return sp::gunner(0);
        case 10: return sp::crawler(0);
        case 11: return sp::hopper(0);
        case 13: { Canvas c(16, 16); c.blit(sp::mine(1), 4, 8); return c; }
        case 15: return sp::flyingGunner(0);
        case 16: return sp::pistonTop();
        case 17: return sp::verticalGunner(0);
        // Four door segments are stacked 4 rows apart, with only the first getting the true
        // argument.
        case 18: { Canvas c(16, 16); for (int i = 0; i < 4; ++i) c.blit(sp::doorSegment(i == 0), 0, i * 4); return c; }
        case 19: {
            // The 64 x 64 boss face is shrunk by taking every fourth pixel: icon pixel (3, 5)
            // comes from face pixel (12, 20).
            Canvas b = boss(0), c(16, 16);
            for (int y = 0; y < 16; ++y)
                for (int x = 0; x < 16; ++x) c.set(x, y, b.get(x * 4, y * 4));
            return c;
        }
        case 20: return sp::spikeTrap();
        case 21: return sp::barrel();
        case 22: return sp::item(18);
        case 23: return sp::flameSoldier(0);
        case 24: return sp::chaser(0);
        case 25: return sp::charger(0);
        case 26: { Canvas c(16, 16); c.blit(sp::nozzle(), 4, 8); c.blit(sp::flame(0), 4, 0); return c; }
        case 27: return sp::phantom(0);
        // Three flames overlap at x = -1, 4 and 9.
        case 28: { Canvas c(16, 16); for (int j = 0; j < 3; ++j) c.blit(sp::flame(j), j * 5 - 1, 4); return c; }
        case 29: return sp::medic(0);
        // Samples every second texel, so the icon shows the big turret's top-left 32 x 32 at half
        // size.
        case 30: { Canvas c(16, 16); Canvas t = sp::bigTurret(); for (int y = 0; y < 16; ++y) for (int x = 0; x < 16; ++x) c.set(x, y, t.get(x * 2, y * 2)); return c; }
        // Types below 4 or above 30 get an empty 16 x 16 canvas.
        default: return Canvas(16, 16);
    }
}

Canvas portrait(int friendIndex, bool spanishCard) {
    // Twenty-four people told apart at a glance: each has a hair style of eight, and the three
    // groups of eight add headsets, glasses or a beard/freckles; skin, hair and shirt colours are
    // spread so that no two friends share the same look. The Spanish card is the same person on
    // another backdrop.
    const Colour skins[5] = {rgb(0xF4CCA8), rgb(0xE0A878), rgb(0xB87A54), rgb(0x8A5A38), rgb(0x5E3C24)};
    const Colour hairs[8] = {rgb(0x2A1A10), rgb(0x7A4420), rgb(0xE8C060), rgb(0xC83C28),
                             rgb(0x3C7CE8), rgb(0xF060B8), rgb(0xC8C8D0), rgb(0x4CC050)};
    const Colour shirts[8] = {pal::red, pal::yellow, pal::cyan, pal::green, pal::orange, pal::purple, pal::white, pal::pink};
    const Colour backs[6] = {pal::navy, pal::plum, pal::forest, pal::teal, pal::wine, pal::steel};
    // Friend 13 gets style 5 and group 1; from the lines below, skin (39 + 2) % 5 = 1, hair 41 % 8
    // = 1, shirt 66 % 8 = 2, and backdrop 13 % 6 = 1, or 16 % 6 = 4 on the Spanish card.
    const int style = friendIndex % 8, group = friendIndex / 8;
    const Colour skinC = skins[(friendIndex * 3 + group * 2) % 5];
    const Colour hair = hairs[(friendIndex * 3 + group * 2) % 8];
    const Colour shirt = shirts[(friendIndex * 5 + group) % 8];
    const Colour shade = darker(skinC, 0.6f);
    Canvas c(28, 28, backs[(friendIndex + (spanishCard ? 3 : 0)) % 6]);
    // The top strip lightens whatever backdrop was chosen, read back from pixel (0, 0).
    c.fill(0, 0, 28, 2, mix(c.get(0, 0), pal::white, 0.2f));
    // Hair that belongs behind the head is drawn before the shirt and face so that they cover it.
    if (style == 6) c.disc(14, 11, 10, hair);                              // curls behind the head
    if (style == 1) c.fill(6, 8, 16, 16, hair);                            // long hair behind
    c.ellipse(14, 26, 11, 6, shirt);
    c.fill(10, 21, 8, 2, darker(shirt, 0.7f));
    // Only friends with index % 3 == 2 get the wider face (7); the ears then move out one pixel to
    // stay on its edge.
    int faceW = 6 + friendIndex % 3 / 2;
    c.ellipse(14, 14, faceW, 8, skinC);
    c.fill(6 - (faceW - 6), 13, 1, 3, shade);                              // ears
    c.fill(22 + (faceW - 6), 13, 1, 3, shade);
    switch (style) {
        case 0: c.fill(8, 5, 12, 4, hair); c.fill(7, 7, 2, 4, hair); c.fill(19, 7, 2, 4, hair); break;  // short crop
        case 1: c.ellipse(14, 8, 8, 4, hair); c.fill(6, 8, 3, 12, hair); c.fill(19, 8, 3, 12, hair); break;  // long
        case 2: c.fill(8, 5, 12, 3, hair); for (int x = 8; x < 20; x += 3) { c.set(x, 4, hair); c.set(x + 1, 3, hair); } break;  // spikes
        case 3: c.fill(8, 5, 12, 3, hair); c.disc(14, 3, 3, hair); break;  // a bun on top
        case 4: c.fill(12, 1, 4, 7, hair); c.fill(8, 6, 12, 1, shade); break;  // mohawk
        case 5: c.set(11, 8, mix(skinC, pal::white, 0.6f)); c.set(12, 7, mix(skinC, pal::white, 0.6f)); break;  // bald
        case 6: c.ellipse(14, 7, 8, 3, hair); break;                      // curls on top
        case 7: c.fill(7, 5, 14, 3, hair); c.fill(7, 8, 5, 2, hair); c.fill(21, 7, 3, 9, hair); break;  // fringe and ponytail
    }
    // Eyes and mouth: every third friend grins, others smile or look cool.
    c.fill(10, 13, 2, 2, pal::ink);
    c.fill(16, 13, 2, 2, pal::ink);
    // The mouth shares the index % 3 test with the face width, so every wide-faced friend has the
    // plain flat mouth.
    if (friendIndex % 3 == 0) { c.fill(11, 18, 6, 2, pal::ink); c.fill(12, 19, 4, 1, pal::white); }
    else if (friendIndex % 3 == 1) { c.fill(12, 19, 4, 1, shade); c.set(11, 18, shade); c.set(16, 18, shade); }
    else c.fill(12, 19, 5, 1, shade);
    // Group 0's headset: a ring around the head, two earpieces and a microphone arm down the left
    // side.
    if (group == 0) { c.ring(14, 13, 9, pal::ink); c.fill(4, 12, 3, 5, pal::ink); c.fill(21, 12, 3, 5, pal::ink); c.fill(4, 17, 1, 4, pal::ink); c.fill(4, 20, 3, 1, pal::ink); }
    if (group == 1) { c.frame(9, 12, 4, 4, pal::ink); c.frame(15, 12, 4, 4, pal::ink); c.fill(13, 13, 2, 1, pal::ink); }
    // In group 2, even indices get a beard in the hair colour, darkened slightly unless the hair
    // is hairs[6]; odd indices get freckles and a yellow dot by each ear.
    if (group == 2 && friendIndex % 2 == 0) { c.fill(9, 18, 10, 4, hair == hairs[6] ? hair : darker(hair, 0.9f)); c.fill(12, 19, 4, 1, pal::ink); }
    if (group == 2 && friendIndex % 2 == 1) { for (int x : {9, 11, 17, 19}) c.set(x, 16, darker(skinC, 0.75f)); c.set(6, 17, pal::yellow); c.set(22, 17, pal::yellow); }
    c.frame(0, 0, 28, 28, pal::ink);
    return c;
}

}  // namespace

// These wrappers expose the boss and tool pictures to other files while the drawing functions stay
// in the unnamed namespace.
Canvas bossFace(int variant) { return boss(variant); }
Canvas blockTool(int image) { return blockToolPicture(image); }

Bank buildBoss() {
    Bank bank;
    bank.name = "boss";
    Packer packer(bank);
    // Faces are named from 1 (boss_1..boss_4) although variants count from 0.
    for (int v = 0; v < 4; ++v) packer.add(boss(v).scaled(2), "boss_" + std::to_string(v + 1));
    packer.add(hull().scaled(2), "final_hull");
    packer.add(shield().scaled(2), "final_shield");
    return bank;
}

Bank buildCover() {
    Bank bank;
    bank.name = "tapa";
    // The 256 x 192 cover is placed at the texture's top-left of a 256 x 256 texture.
    int t = bank.addTexture(256, 256, 3);
    bank.placeAt(t, 0, 0, cover(), "cover");
    return bank;
}

Bank buildEditor() {
    Bank bank;
    bank.name = "editor";
    Packer packer(bank);
    // Two nested white frames make a 2-pixel border around a 16 x 16 inside, matching the size of
    // the icons it surrounds.
    Canvas frame(18, 18);
    frame.frame(0, 0, 18, 18, pal::white);
    frame.frame(1, 1, 16, 16, pal::white);
    packer.add(frame, "palette_frame");
    const char* toolNames[7] = {"floor", "rock", "ladder", "passage", "shop", "fire", "ladder_top"};
    for (int t = 1; t <= 7; ++t) packer.add(blockTool(t), std::string("block_tool_") + toolNames[t - 1]);
    // 27 icons for mob types 4..30, each named by its type number.
    for (int i = 0; i < 27; ++i) packer.add(mobIcon(4 + i), "mob_type_" + std::to_string(4 + i));
    // 35 + item: 35 is "no item", 36..59 the 24 items; start items run on to 36 + 31.
    for (int item = 0; item <= 32; ++item) {
        Canvas c(16, 16);
        if (item == 0) { c.frame(2, 2, 12, 12, pal::steel); c.line(2, 2, 13, 13, pal::red); }
        else if (item <= 24) c = sprites::item(item);
        else { c.fill(2, 2, 12, 12, pal::steel); c.fill(5, 5, 6, 6, pal::slate); }
        packer.add(c, "item_" + std::to_string(item));
    }
    packer.add(button(U"SAVE", 46, 16, pal::blue), "button_save");       // 68
    packer.add(button(U"LOAD", 46, 16, pal::blue), "button_load");       // 69
    {
        Canvas f(16, 16, pal::night);
        f.fill(3, 2, 2, 12, pal::silver);
        f.fill(5, 2, 8, 6, pal::purple);
        f.frame(0, 0, 16, 16, pal::silver);
        packer.add(f, "final_room_flag");                                 // 70
    }
    {
        Canvas s = blockTool(5);
        // Only pixels exactly equal to pal::red are recoloured, turning the shop's red tops
        // purple.
        for (auto& p : s.px) if (p == pal::red) p = pal::purple;
        packer.add(s, "block_tool_shop_final");                           // 71
    }
    {
        Canvas h(16, 16);
        // Starting at -16 puts the lower ends of early lines left of the canvas; i = -12 runs from
        // (-12, 15) to (3, 0), so the hatching also covers the top-left corner.
        for (int i = -16; i < 16; i += 4) h.line(i, 15, i + 15, 0, rgb(0x808080));
        packer.add(h, "hatching");                                        // 72
    }
    packer.add(symbolButton(25, 10, pal::teal, 0), "button_clip");        // 73
    packer.add(symbolButton(25, 12, pal::teal, 1), "button_cut");          // 74
    packer.add(symbolButton(25, 12, pal::teal, 2), "button_copy");        // 75
    packer.add(button(U"UPLOAD", 46, 16, pal::purple), "button_upload");  // 76
    packer.add(button(U"NEW", 46, 16, pal::forest), "button_new");        // 77
    packer.add(symbolButton(24, 16, pal::forest, 5), "start_sign");      // 78
    packer.add(button(U"C", 16, 16, pal::orange), "capsule_sign");        // 79
    packer.add(button(U"SKIN", 32, 24, pal::plum), "button_skin");        // 80
    {
        Canvas f(16, 16, pal::night);
        f.disc(8, 8, 5, pal::yellow);
        f.disc(8, 8, 2, pal::night);
        f.frame(0, 0, 16, 16, pal::silver);
        packer.add(f, "room_rule_flag");                                  // 81
    }
    packer.add(button(U"TILESET", 60, 12, pal::blue), "button_tileset");  // 82
    for (int s = 0; s < 3; ++s) {
        Canvas b(16, 8, pal::night);
        // Style 0 is a full dark box, style 1 a half-height one, and style 2 a red slash for no
        // shadow.
        if (s < 2) b.fill(1, 1, 14, s == 0 ? 6 : 3, pal::black);
        else b.line(1, 6, 14, 1, pal::red);
        b.frame(0, 0, 16, 8, pal::white);
        packer.add(b, "shadow_style_" + std::to_string(s));               // 83..85
    }
    packer.add(button(U"COPY", 46, 16, pal::blue), "button_save_copy");   // 86
    packer.add(symbolButton(25, 7, pal::wine, 3), "button_delete");     // 87
    packer.add(symbolButton(23, 17, pal::teal, 4), "button_grid");        // 88
    return bank;
}

Bank buildTwitch() {
    Bank bank;
    bank.name = "twitch";
    Packer packer(bank);
    // Entries 0..23 are the 24 friends, and 24..47 are the same friends on their Spanish
    // backdrops; friend_30, for example, is friend 6's Spanish card.
    for (int i = 0; i < 48; ++i) packer.add(portrait(i % 24, i >= 24).scaled(2), "friend_" + std::to_string(i));
    return bank;
}

Bank buildLeaderboard() {
    Bank bank;
    bank.name = "leaderboard1";
    Packer packer(bank);
    Canvas cup(16, 16);
    cup.fill(4, 2, 8, 6, pal::yellow);
    cup.ellipse(8, 8, 4, 3, pal::yellow);
    cup.fill(7, 10, 2, 3, pal::orange);
    cup.fill(4, 13, 8, 2, pal::orange);
    // Two rings at the cup's sides form its handles, and the ink outline is drawn after them so it
    // traces the whole cup.
    cup.ring(3, 5, 2, pal::yellow);
    cup.ring(13, 5, 2, pal::yellow);
    cup.outline(pal::ink);
    packer.add(cup.scaled(2), "trophy");
    return bank;
}

}  // namespace artgen
