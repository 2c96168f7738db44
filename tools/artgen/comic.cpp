// The comic's twenty pages, drawn from the game's own sprites and tiles so the story looks like the
// game, and the caption overlays of each language.
#include "tools/artgen/comic.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

#include "tools/artgen/banks.h"
#include "tools/artgen/font.h"
#include "tools/artgen/palette.h"
#include "tools/artgen/sprites.h"

namespace artgen {
namespace {

namespace sp = sprites;

// Page geometry in screen pixels. The viewer shows the page 4 pixels up and writes its counter
// and "press space" over the bottom rows, so the caption box starts below the hidden rows and
// the footer stays dark.
constexpr int kCaptionX = 4, kCaptionY = 5, kCaptionW = 248, kCaptionH = 23;
// kPanelTop 31 leaves one paper row under the caption box (rows 5 to 27) plus the 2-pixel ink
// border that put draws. kFooterY 183 sits just under the bottom border, which ends on row 181.
constexpr int kPanelTop = 31, kPanelBottom = 180, kFooterY = 183;

// Position and size in page pixels, before comicPage doubles everything.
struct Rect { int x, y, w, h; };

// All layouts share a 4-pixel margin and 4-pixel gutters. The halves are 122 wide (4..126 and
// 130..252), and the right column of the big-left layout starts at 168, after a 160-wide panel.
constexpr Rect kFull = {4, kPanelTop, 248, kPanelBottom - kPanelTop};
constexpr Rect kLeft = {4, kPanelTop, 122, kPanelBottom - kPanelTop};
constexpr Rect kRight = {130, kPanelTop, 122, kPanelBottom - kPanelTop};
// The top row is 72 high, and the bottom row starts 76 down, so the two are 4 apart. On a 149-high
// panel area this leaves 73 rows for the bottom.
constexpr Rect kTopWide = {4, kPanelTop, 248, 72};
constexpr Rect kBottomWide = {4, kPanelTop + 76, 248, kPanelBottom - kPanelTop - 76};
constexpr Rect kBottomLeft = {4, kPanelTop + 76, 122, kPanelBottom - kPanelTop - 76};
constexpr Rect kBottomRight = {130, kPanelTop + 76, 122, kPanelBottom - kPanelTop - 76};
constexpr Rect kBigLeft = {4, kPanelTop, 160, kPanelBottom - kPanelTop};
constexpr Rect kSmallRightTop = {168, kPanelTop, 84, 72};
constexpr Rect kSmallRightBottom = {168, kPanelTop + 76, 84, kPanelBottom - kPanelTop - 76};

// Xorshift generator, so a given seed always redraws the same stars and streaks. Seed 0 starts
// from 7 rather than from 0, a state xorshift never leaves.
struct Rng {
    uint32_t s;
    explicit Rng(uint32_t seed) : s(seed * 2654435761u + 7) {}
    uint32_t next() { s ^= s << 13; s ^= s >> 17; s ^= s << 5; return s; }
    // n must be positive, because the result is a modulo by n.
    int below(int n) { return int(next() % uint32_t(n)); }
};

const Colour kAlarm = rgb(0xE0383C);
const Colour kCalm = rgb(0x5CA8F4);

// ---------------------------------------------------------------- building blocks

Canvas space(int w, int h, uint32_t seed, Colour top = rgb(0x0A0A1E), Colour bottom = rgb(0x221838)) {
    // Draws about one star per 90 pixels. Four in five are silver, and one in 25 gets a mist
    // cross. A 248 x 72 panel gets 198 stars.
    Canvas c(w, h);
    c.gradient(top, bottom);
    Rng r(seed);
    for (int i = 0; i < w * h / 90; ++i) {
        int x = r.below(w), y = r.below(h);
        c.set(x, y, r.below(5) ? pal::silver : pal::white);
        if (r.below(25) == 0) { c.set(x + 1, y, pal::mist); c.set(x - 1, y, pal::mist); c.set(x, y - 1, pal::mist); c.set(x, y + 1, pal::mist); }
    }
    return c;
}

// Every pixel pulled toward a colour: the red alarm light, the blue calm light, darkness.
void wash(Canvas& c, Colour to, float t) {
    // Only opaque pixels are changed, so a washed sprite still blits with its transparent holes.
    for (Colour& p : c.px)
        if (p >> 24) p = mix(p, to, t);
}

// A room of a zone from its tileset: back wall tiles, a floor, rock at both sides.
Canvas zoneRoom(int w, int h, int slot, int floorRows = 2) {
    // Tiles the back piece in 32-pixel steps, then fills the floor rows 8 high in 16-wide steps.
    // Only the top floor row uses the ground piece. With h = 149 and 2 floor rows, floorY is 133,
    // and rows start at 133 and 141.
    Canvas c(w, h);
    Canvas back = tilesetPiece(slot, 4), ground = tilesetPiece(slot, 1), wall = tilesetPiece(slot, 0);
    for (int y = 0; y < h; y += 32)
        for (int x = 0; x < w; x += 32) c.blit(back, x, y);
    int floorY = h - 8 * floorRows;
    for (int y = floorY; y < h; y += 8)
        for (int x = 0; x < w; x += 16) c.blit(y == floorY ? ground : tilesetPiece(slot, 0), x, y);
    // The side walls are blitted at x = -24 and x = w - 8, and set cuts off whatever falls outside
    // the picture. They stop above the floor.
    for (int y = 0; y < floorY; y += 32) { c.blit(wall, -24, y); c.blit(wall, w - 8, y); }
    return c;
}

// The station LUMA: a wheel with a hub, spokes and a spine with its engines, seen a little from above.
Canvas stationPicture(int r, Colour lights) {
    // ry = 2r/5 flattens the wheel into a tilted view. For r = 58, ry is 23 and the picture is 156
    // x 86.
    int ry = r * 2 / 5;
    Canvas c(2 * r + 40, 2 * ry + 40);
    int cx = c.w / 2, cy = c.h / 2;
    // Spine behind the wheel, engines glowing at the back.
    c.fill(cx - r - 18, cy - 3, 2 * r + 36, 6, pal::steel);
    c.fill(cx - r - 18, cy - 3, 2 * r + 36, 1, pal::silver);
    c.fill(cx - r - 18, cy - 6, 8, 12, pal::slate);
    c.disc(cx - r - 20, cy, 3, pal::cyan);
    c.disc(cx - r - 21, cy, 1, pal::white);
    // The wheel gets its own canvas, so it can be outlined on its own before it is laid over the
    // spine. The final outline then goes around everything.
    Canvas wheel(c.w, c.h);
    wheel.ellipse(cx, cy, r, ry, pal::slate);
    wheel.ellipse(cx, cy - 1, r - 1, ry - 2, pal::silver);
    wheel.ellipse(cx, cy, r - 2, ry - 2, pal::slate);
    // Writing kClear through ellipse punches the open middle out of the rim.
    wheel.ellipse(cx, cy, r - 8, ry - 6, kClear);
    for (int a = 0; a < 4; ++a) {
        // Angles of pi/4 plus multiples of pi/2 place the four spokes on the diagonals.
        float ang = 0.785f + float(a) * 1.5708f;
        wheel.line(cx, cy, cx + int(float(r - 6) * std::cos(ang)), cy + int(float(ry - 5) * std::sin(ang)), pal::steel);
    }
    wheel.disc(cx, cy, ry / 2 + 3, pal::steel);
    wheel.disc(cx, cy - 1, ry / 2 + 1, pal::slate);
    wheel.disc(cx - 2, cy - 3, 2, pal::mist);
    // Places 28 lights evenly round the rim. Those with i a multiple of 3 (ten of them) get a
    // paler pixel to their right.
    for (int i = 0; i < 28; ++i) {
        float ang = float(i) * 6.2832f / 28.0f;
        int x = cx + int(float(r - 4) * std::cos(ang)), y = cy + int(float(ry - 3) * std::sin(ang));
        wheel.set(x, y, lights);
        if (i % 3 == 0) wheel.set(x + 1, y, mix(lights, pal::white, 0.5f));
    }
    wheel.outline(pal::ink);
    c.blit(wheel, 0, 0);
    // Front of the spine over the wheel, with the bridge lights.
    c.fill(cx + r - 2, cy - 2, 20, 4, pal::steel);
    c.fill(cx + r + 16, cy - 4, 6, 8, pal::slate);
    c.set(cx + r + 19, cy - 1, lights);
    c.outline(pal::ink);
    return c;
}

// AURA, the station mind: a great lens in a housing. Mood 0 calm blue, 1 mad red, 2 glitching,
// 3 sorry (looking down, lid lowered), 4 shattering.
Canvas auraLens(int r, int mood) {
    // The picture is 2r+12 square with the lens centred. For r = 24 that is 60 x 60.
    Canvas c(2 * r + 12, 2 * r + 12);
    int cx = c.w / 2, cy = c.h / 2;
    // Moods 1 and 4 are red and mood 2 is yellow. Mood 0, mood 3 and any other value are blue.
    Colour iris = mood == 1 || mood == 4 ? kAlarm : mood == 2 ? pal::yellow : kCalm;
    c.disc(cx, cy, r + 5, pal::steel);
    c.disc(cx, cy - 1, r + 4, pal::slate);
    // Eight bolts, one every 45 degrees, just inside the housing's edge.
    for (int a = 0; a < 8; ++a) {
        float ang = float(a) * 0.785f;
        c.disc(cx + int(float(r + 3) * std::cos(ang)), cy + int(float(r + 3) * std::sin(ang)), 1, pal::silver);
    }
    c.disc(cx, cy, r, pal::ink);
    c.disc(cx, cy, r - 2, darker(iris, 0.45f));
    c.disc(cx, cy, r * 2 / 3, iris);
    c.disc(cx, cy, r * 2 / 3 - 2, mix(iris, pal::white, 0.25f));
    if (mood == 1) {
        c.fill(cx - 2, cy - r / 2, 4, r, pal::ink);  // a slit pupil
    } else if (mood == 3) {
        // The pupil drops r/4 below centre. The lid fills the lens circle from its top down to r/4
        // above centre, and its lowest two rows are silver as the lid's rim.
        c.disc(cx, cy + r / 4, r / 4, pal::ink);
        // The lid lowered, sheepish: only over the lens.
        for (int y = cy - r; y <= cy - r / 4; ++y)
            for (int x = cx - r; x <= cx + r; ++x)
                if ((x - cx) * (x - cx) + (y - cy) * (y - cy) <= r * r) c.set(x, y, y >= cy - r / 4 - 1 ? pal::silver : pal::steel);
    } else {
        c.disc(cx, cy, r / 4, pal::ink);
    }
    // The highlight at cy - r/3 would sit inside the lowered lid, which reaches down to cy - r/4,
    // so mood 3 leaves it out. max keeps small lenses at radius 1, since r = 11 gives r/7 = 1.
    if (mood != 3) c.disc(cx - r / 3, cy - r / 3, std::max(1, r / 7), pal::white);
    if (mood == 2) {
        // Seeded by r, so a lens of a given size always glitches the same way. There are seven
        // one-pixel bars, each starting in the lens's left half and running r to 2r-1 long.
        Rng g{uint32_t(r)};
        for (int i = 0; i < 7; ++i) {
            int y = cy - r + g.below(2 * r);
            c.fill(cx - r + g.below(r / 2), y, r + g.below(r), 1, i % 2 ? pal::cyan : pal::white);
        }
    }
    if (mood == 4) {
        // Two white and two cream zigzags crack the shattering lens.
        c.line(cx - r, cy - r / 3, cx + r / 3, cy + 2, pal::white);
        c.line(cx + r / 3, cy + 2, cx + r / 2, cy + r, pal::white);
        c.line(cx - 2, cy - r, cx + 4, cy - r / 4, pal::cream);
        c.line(cx + 4, cy - r / 4, cx + r, cy - r / 5, pal::cream);
    }
    c.outline(pal::ink);
    return c;
}

// A crew member: 12 x 20. Each of the twelve has a face, hair and suit of their own.
Canvas crewMember(int who, bool awake, bool armsUp = false) {
    const Colour skins[4] = {rgb(0xF4CCA8), rgb(0xE0A878), rgb(0xB87A54), rgb(0x7A4E30)};
    const Colour hairs[5] = {rgb(0x2A1A10), rgb(0x7A4420), rgb(0xE8C060), rgb(0xC83C28), rgb(0xA0A0A8)};
    const Colour suits[3] = {pal::teal, pal::navy, pal::orange};
    // Skin cycles every 4, hair every 5 and suit every 3. A repeat therefore needs a 60-step gap,
    // so crew 0 to 11 all look different. For example, who = 2 gets skin 2, hair (7 % 5) = 2 and
    // suit 2.
    Colour skinC = skins[who % 4], hair = hairs[(who * 3 + 1) % 5], suit = suits[who % 3];
    Canvas c(12, 20);
    c.fill(3, 1, 6, 6, skinC);
    c.fill(3, 0, 6, 2, hair);
    // Odd crew members get hair hanging down both sides.
    if (who % 2) c.fill(2, 1, 1, 5, hair), c.fill(9, 1, 1, 5, hair);
    if (awake) { c.set(4, 3, pal::ink); c.set(7, 3, pal::ink); c.fill(5, 5, 2, 1, darker(skinC, 0.6f)); }
    else { c.fill(4, 3, 2, 1, darker(skinC, 0.55f)); c.fill(7, 3, 1, 1, darker(skinC, 0.55f)); }
    c.fill(2, 7, 8, 8, suit);
    c.fill(2, 7, 8, 1, mix(suit, pal::white, 0.4f));
    c.fill(5, 8, 2, 2, pal::yellow);  // the station badge
    // Raised arms go up beside the head with the hands at row 1. Lowered arms hang at the sides
    // with a hand pixel at row 14.
    if (armsUp) { c.fill(0, 2, 2, 6, suit); c.fill(10, 2, 2, 6, suit); c.fill(0, 1, 2, 1, skinC); c.fill(10, 1, 2, 1, skinC); }
    else { c.fill(1, 8, 1, 6, suit); c.fill(10, 8, 1, 6, suit); c.set(1, 14, skinC); c.set(10, 14, skinC); }
    c.fill(3, 15, 2, 4, darker(suit, 0.6f));
    c.fill(7, 15, 2, 4, darker(suit, 0.6f));
    c.fill(2, 19, 3, 1, pal::ink);
    c.fill(7, 19, 3, 1, pal::ink);
    c.outline(pal::ink);
    return c;
}

// A cryo pod, 22 x 40, with its sleeper behind frosted glass, or open with the sleeper stepping out.
Canvas cryoPod(int who, bool open, Colour glow) {
    // Sleepers sit at (5,11) behind the glass. An open pod shows a dark inside with the crew
    // member awake at (5,12), and arms raise when who % 3 == 0.
    Canvas c(22, 40);
    c.fill(1, 2, 20, 36, pal::steel);
    c.ellipse(11, 6, 9, 5, pal::steel);
    c.fill(1, 33, 20, 6, pal::slate);
    c.fill(1, 33, 20, 1, pal::silver);
    c.fill(8, 35, 6, 2, glow);
    if (open) {
        c.fill(4, 5, 14, 27, pal::ink);
        c.blit(crewMember(who, true, who % 3 == 0), 5, 12);
    } else {
        c.fill(4, 5, 14, 27, mix(glow, pal::navy, 0.55f));
        c.blit(crewMember(who, false), 5, 11);
        Canvas frost(14, 27);
        for (int y = 0; y < 27; ++y)
            for (int x = 0; x < 14; ++x)
                if ((x + y) % 7 == 0) frost.set(x, y, 0x80FFFFFFu);
        c.blit(frost, 4, 5);
        for (int x = 4; x < 18; ++x)
            for (int y = 5; y < 32; ++y) { Colour p = c.get(x, y); c.set(x, y, mix(p, glow, 0.3f)); }
        // A pale glint down the glass's left side.
        c.fill(5, 6, 1, 10, mix(glow, pal::white, 0.7f));
    }
    c.outline(pal::ink);
    return c;
}

// The scenes stand these on the floor with offsets such as h - 16 - 48 for scale 3.
Canvas bigHero(int frame, int scale) { return sp::hero(frame).scaled(scale); }

// A small chunk of the shattering core.
Canvas shard() {
    return fromArt({"........", "..kkkk..", ".kgGgsk.", "kgGgsssk", "ksgsssKk", ".kssKKk.", "..kkkk..", "........"});
}

// A blank-faced monitor on a stand, for the station's screens.
void monitor(Canvas& c, int x, int y, int w, int h, Colour glass) {
    // A 3-pixel steel bezel with a silver top edge around the glass rectangle given. Every third
    // row is darker as a scanline, and an 8-wide stand sits 3 pixels below.
    c.fill(x - 3, y - 3, w + 6, h + 6, pal::steel);
    c.fill(x - 3, y - 3, w + 6, 1, pal::silver);
    c.fill(x, y, w, h, glass);
    for (int yy = y + 1; yy < y + h; yy += 3) c.fill(x, yy, w, 1, darker(glass, 0.85f));
    c.fill(x + w / 2 - 4, y + h + 3, 8, 4, pal::steel);
}

void speedLines(Canvas& c, int x, int y, int len, Colour col) {
    // Four strokes, each 3 left, 5 down and 4 shorter than the last. A length of 20 gives 20, 16,
    // 12 and 8.
    for (int i = 0; i < 4; ++i) c.fill(x - i * 3, y + i * 5, len - i * 4, 1, col);
}

// A red X: the sign of "to be removed" on AURA's screens.
void cross(Canvas& c, int cx, int cy, int r, Colour col) {
    // Each diagonal is drawn three times, one pixel apart, so the X is three pixels thick.
    for (int d = -1; d <= 1; ++d) {
        c.line(cx - r + d, cy - r, cx + r + d, cy + r, col);
        c.line(cx - r + d, cy + r, cx + r + d, cy - r, col);
    }
}

void burst(Canvas& c, int cx, int cy, int r, Colour outer, Colour inner) {
    // Sixteen rays, one every pi/8, alternate between full length and two thirds. Three nested
    // discs then fill the middle.
    for (int a = 0; a < 16; ++a) {
        float ang = float(a) * 0.3927f;
        int len = a % 2 ? r : r * 2 / 3;
        c.line(cx, cy, cx + int(float(len) * std::cos(ang)), cy + int(float(len) * std::sin(ang)), outer);
    }
    c.disc(cx, cy, r / 2, outer);
    c.disc(cx, cy, r / 3, inner);
    c.disc(cx, cy, r / 6, pal::white);
}

void zzz(Canvas& c, int x, int y, Colour col) {
    // Three Z letters rising up and to the right, the last one double size.
    drawLabel(c, x, y, U"Z", col, 1, true);
    drawLabel(c, x + 6, y - 7, U"Z", col, 1, true);
    drawLabel(c, x + 13, y - 15, U"Z", col, 2, true);
}

// A small card: the four access cards in their door colours.
Canvas accessCard(int card) {
    // card must be 0 to 3, because it indexes cols directly.
    Canvas c(20, 14);
    const Colour cols[4] = {pal::blue, pal::green, pal::orange, pal::red};
    c.fill(0, 0, 20, 14, cols[card]);
    c.fill(0, 0, 20, 2, mix(cols[card], pal::white, 0.5f));
    c.fill(2, 4, 6, 5, pal::yellow);
    c.fill(3, 5, 4, 1, pal::brown);
    c.blit(accessCardSign(card), 9, 5);
    c.outline(pal::ink);
    return c;
}

// Two radius-2 discs make the lobes. Under them, rows 9, 7, 5, 3 and 1 wide narrow to the point.
void heart(Canvas& c, int x, int y, Colour col) {
    c.disc(x + 2, y + 2, 2, col);
    c.disc(x + 6, y + 2, 2, col);
    for (int i = 0; i < 5; ++i) c.fill(x + i, y + 3 + i, 9 - 2 * i, 1, col);
}

// ---------------------------------------------------------------- the pages

using Scene = Canvas (*)(int w, int h);

// The ink fill is 2 pixels larger on every side and becomes the border. copyRect then writes every
// pixel of the scene, clear ones included, so the scene replaces the paper under the panel
// outright.
void put(Canvas& page, const Rect& r, const Canvas& art) {
    page.fill(r.x - 2, r.y - 2, r.w + 4, r.h + 4, pal::ink);
    page.copyRect(art, 0, 0, r.w, r.h, r.x, r.y);
}

// 1: the station far out.
Canvas sceneStationFarOut(int w, int h) {
    // The sun and the gas giant are centred near or past the edges, and set cuts them off.
    Canvas c = space(w, h, 11);
    c.disc(w - 30, 24, 10, pal::cream);  // a far sun
    c.disc(w - 30, 24, 7, pal::yellow);
    c.disc(24, h - 10, 40, pal::plum);  // a gas giant's edge
    c.disc(18, h - 16, 36, pal::purple);
    c.blit(stationPicture(58, pal::cyan), w / 2 - 74, h / 2 - 34);
    return c;
}

// 2: the crew asleep in pods.
Canvas sceneCryoBay(int w, int h) {
    Canvas c = zoneRoom(w, h, 0);
    // Twelve pods in two rows: the far row smaller and dimmer.
    int step = (w - 16) / 6;
    for (int i = 0; i < 6; ++i) {
        Canvas far = cryoPod(i + 6, false, pal::cyan);
        wash(far, pal::night, 0.35f);
        c.blit(far, 8 + i * step + step / 2 - 4, h - 16 - 40 - 30);
    }
    for (int i = 0; i < 6; ++i) c.blit(cryoPod(i, false, pal::cyan), 8 + i * step, h - 16 - 40);
    // The hanging pipes run from row 4 down to exactly the far pods' top edge, at h - 86.
    for (int i = 0; i < 6; ++i) c.fill(8 + i * step + 10, 4, 2, h - 16 - 40 - 30 - 4, pal::steel);
    return c;
}

Canvas scenePodCloseUp(int w, int h) {
    Canvas c = zoneRoom(w, h, 0);
    // Scaled to 44 x 80, the pod is placed 10 pixels lower than would fit. On the 73-high panel it
    // runs from row 3 to row 83, and set cuts its bottom.
    Canvas pod = cryoPod(3, false, pal::cyan).scaled(2);
    c.blit(pod, w / 2 - pod.w / 2, h - pod.h + 10);
    zzz(c, w / 2 + 12, 26, pal::white);
    return c;
}

Canvas sceneAuraWatching(int w, int h) {
    Canvas c = zoneRoom(w, h, 5, 1);
    Canvas eye = auraLens(24, 0);
    c.blit(eye, w / 2 - eye.w / 2, h / 2 - eye.h / 2 - 4);
    return c;
}

// 3: the solar storm hits.
Canvas sceneStorm(int w, int h) {
    // The storm sun's discs are centred left of the panel, so only their right parts show.
    Canvas c = space(w, h, 31, rgb(0x301008), rgb(0x1A0A20));
    c.disc(-10, h / 2, 54, pal::orange);
    c.disc(-14, h / 2, 46, pal::yellow);
    c.disc(-18, h / 2, 34, pal::cream);
    // Fixed seed 5 keeps the 22 solar streaks the same on every build.
    Rng r(5);
    for (int i = 0; i < 22; ++i) {
        int y = r.below(h);
        c.fill(40 + r.below(40), y, 30 + r.below(60), 1, i % 3 ? pal::orange : pal::yellow);
    }
    Canvas st = stationPicture(34, pal::cyan);
    // The station is tinted orange on its own canvas before the blit, so the background isn't
    // tinted twice.
    wash(st, pal::orange, 0.25f);
    c.blit(st, w - st.w - 6, h / 2 - st.h / 2);
    for (int i = 0; i < 6; ++i) c.line(w - 60 + i * 6, h / 2 - 18 + (i % 2) * 5, w - 54 + i * 6, h / 2 - 12 - (i % 2) * 5, pal::yellow);
    return c;
}

Canvas sceneAuraGlitch(int w, int h) {
    Canvas c = zoneRoom(w, h, 5, 1);
    Canvas eye = auraLens(20, 2);
    c.blit(eye, w / 2 - eye.w / 2, h / 2 - eye.h / 2 - 4);
    // Sparks jumping off the lens's housing.
    for (int b = 0; b < 3; ++b) {
        int x = w / 2 - 40 + b * 34, y = 6 + (b % 2) * 4;
        c.line(x, y, x + 4, y + 5, pal::yellow);
        c.line(x + 4, y + 5, x + 1, y + 7, pal::yellow);
        c.line(x + 1, y + 7, x + 6, y + 13, pal::cream);
    }
    return c;
}

// 4: red lights, AURA goes mad: the crew is a fault to be removed.
Canvas sceneAuraMad(int w, int h) {
    // The room is washed red before the lens and the screen are drawn, so those keep their own
    // colours.
    Canvas c = zoneRoom(w, h, 0);
    wash(c, kAlarm, 0.35f);
    Canvas eye = auraLens(34, 1);
    c.blit(eye, 8, h / 2 - eye.h / 2 - 6);
    // Its screen: a crew member, "=", a red cross.
    int sx = 104, sy = 28, sw = w - sx - 12, sh = 56;
    monitor(c, sx, sy, sw, sh, rgb(0x300810));
    c.blit(crewMember(2, false).scaled(2), sx + 8, sy + 8);
    drawLabel(c, sx + 40, sy + 18, U"=", pal::red, 2, true);
    cross(c, sx + sw - 26, sy + 27, 14, pal::red);
    // Alarm lamps.
    for (int x = 20; x < w; x += 60) { c.disc(x, 6, 5, pal::red); c.disc(x - 1, 5, 2, pal::cream); }
    return c;
}

// 5: the robots turn hostile and the doors seal the station into four zones.
Canvas sceneRobotsTurn(int w, int h) {
    Canvas c = zoneRoom(w, h, 0);
    wash(c, kAlarm, 0.3f);
    c.blit(sp::drone(0).scaled(2), 8, 14);
    // Sprites are mirrored before scaling so the ones on the right face left.
    c.blit(sp::gunner(0).flippedX().scaled(2), w - 44, h - 16 - 32);
    c.blit(sp::crawler(0).scaled(2), 20, h - 16 - 32);
    c.blit(sp::chaser(0).scaled(2), w / 2 - 16, h - 16 - 32);
    c.blit(sp::flyingGunner(0).flippedX().scaled(2), w - 48, 10);
    return c;
}

Canvas sceneZonesSealed(int w, int h) {
    Canvas c(w, h, pal::ink);
    // The station map: four zones around the ring, each behind its coloured card door.
    const int slots[4] = {4, 7, 9, 5};
    const Colour cols[4] = {pal::blue, pal::green, pal::orange, pal::red};
    // On the 248 x 73 bottom panel each quarter is 118 x 30. Each gets its zone's room, a frame in
    // its card colour and its sign doubled to 20 x 16, centred.
    int qw = (w - 12) / 2, qh = (h - 12) / 2;
    for (int q = 0; q < 4; ++q) {
        int x = 4 + (q % 2) * (qw + 4), y = 4 + (q / 2) * (qh + 4);
        Canvas room = zoneRoom(qw, qh, slots[q], 1);
        c.copyRect(room, 0, 0, qw, qh, x, y);
        c.frame(x, y, qw, qh, cols[q]);
        c.blit(accessCardSign(q).scaled(2), x + qw / 2 - 10, y + qh / 2 - 8);
    }
    // The ring in the middle, with the hero's start.
    c.disc(w / 2, h / 2, 10, pal::steel);
    c.disc(w / 2, h / 2, 8, pal::navy);
    c.disc(w / 2, h / 2, 2, pal::cyan);
    return c;
}

// 6: Brook reboots alone in a cupboard.
Canvas sceneCupboard(int w, int h) {
    // No tileset here, just a near-black backdrop.
    Canvas c(w, h, rgb(0x0C0A14));
    // Shelves, a mop and a bucket in the dark.
    c.fill(4, 22, w - 8, 3, pal::steel);
    c.fill(4, 50, w - 8, 3, pal::steel);
    c.fill(10, 12, 10, 10, pal::umber);
    c.fill(24, 16, 8, 6, pal::navy);
    c.fill(w - 24, 40, 10, 10, pal::umber);
    c.line(w - 30, 20, w - 14, h - 14, pal::brown);
    c.fill(w - 20, h - 16, 12, 8, pal::slate);
    // Brook, his visor lighting up, the boot bars filling.
    Canvas b = bigHero(5, 3);
    c.blit(b, w / 2 - b.w / 2 - 10, h - b.h - 4);
    c.fill(w / 2 - 40, h - 10, 30, 6, pal::ink);
    // Four boot bars, the first three lit green.
    for (int i = 0; i < 4; ++i) c.fill(w / 2 - 38 + i * 7, h - 8, 5, 2, i < 3 ? pal::green : pal::steel);
    // A sliver of red light under the door.
    c.fill(0, h - 3, w, 3, rgb(0x5A1018));
    return c;
}

Canvas sceneAloneInRing(int w, int h) {
    Canvas c = zoneRoom(w, h, 0);
    wash(c, kAlarm, 0.25f);
    // The dark gap is the open cupboard door, with a steel jamb strip inside it.
    c.fill(6, h - 16 - 40, 20, 40, pal::ink);  // the cupboard door, open
    c.fill(8, h - 16 - 38, 3, 38, pal::steel);
    c.blit(bigHero(1, 2), 34, h - 16 - 32);
    drawLabel(c, 52, h - 64, U"?", pal::white, 2, true);
    return c;
}

// 7: a screen shows the four cards and zones.
Canvas sceneCardsScreen(int w, int h) {
    Canvas c = zoneRoom(w, h, 0);
    // Five columns share the screen: the four zones, then the core. On the full panel sw is 224,
    // sh is 87 and cell is 42, so each room is 36 x 53 under a card.
    int sx = 12, sy = 10, sw = w - 24, sh = h - 62;
    monitor(c, sx, sy, sw, sh, rgb(0x0C1830));
    const int slots[4] = {4, 7, 9, 5};
    int cell = (sw - 10) / 5;
    for (int q = 0; q < 4; ++q) {
        int x = sx + 6 + q * cell;
        Canvas room = zoneRoom(cell - 6, sh - 34, slots[q], 1);
        c.copyRect(room, 0, 0, room.w, room.h, x, sy + 26);
        c.blit(accessCard(q), x + (cell - 6) / 2 - 10, sy + 6);
    }
    // The fifth place: AURA's core, behind the four.
    Canvas eye = auraLens(11, 1);
    int ex = sx + 6 + 4 * cell;
    c.fill(ex, sy + 26, cell - 6, sh - 34, rgb(0x200810));
    c.blit(eye, ex + (cell - 6) / 2 - eye.w / 2, sy + 26 + (sh - 34) / 2 - eye.h / 2);
    drawLabel(c, ex + (cell - 6) / 2 - 4, sy + 6, U"?", pal::red, 1, true);
    c.blit(bigHero(0, 2).flippedX(), w / 2 - 16, h - 16 - 32);
    return c;
}

// 8: a vending machine; energy cubes buy help.
Canvas sceneVending(int w, int h) {
    Canvas c = zoneRoom(w, h, 0);
    // The booth, doubled to 96 x 64, stands on the floor. The unscaled keeper is drawn after it, 6
    // pixels higher, so it overlaps the booth's top.
    c.blit(vendingBooth().scaled(2), 10, h - 16 - 64);
    Canvas keeper = vendingKeeper();
    c.blit(keeper, 26, h - 16 - 64 + 2 - 8);
    c.blit(bigHero(0, 2).flippedX(), w - 70, h - 16 - 32);
    // Five cubes in a zigzag. cube(i % 4) makes the fifth repeat the first kind.
    for (int i = 0; i < 5; ++i) c.blit(sp::cube(i % 4), w - 89 + i * 14, h - 87 + (i % 2) * 10);
    // What the cubes buy: three items on the counter's sign.
    monitor(c, w - 90, 12, 80, 22, pal::navy);
    c.blit(sp::item(16), w - 86, 15);
    c.blit(sp::item(10), w - 58, 15);
    c.blit(sp::item(17), w - 30, 15);
    return c;
}

// 9: Brook takes his blaster.
Canvas sceneLocker(int w, int h) {
    Canvas c = zoneRoom(w, h, 0);
    c.fill(w / 2 - 30, 12, 60, h - 30, pal::steel);
    c.fill(w / 2 - 28, 14, 56, h - 34, pal::ink);
    c.fill(w / 2 - 26, 40, 52, 3, pal::slate);
    // The blaster on its rack: the hero's own silver gun, drawn big.
    Canvas gun(16, 8);
    gun.fill(0, 1, 12, 3, pal::silver);
    gun.fill(0, 1, 12, 1, pal::mist);
    gun.fill(12, 0, 3, 5, pal::cyan);
    gun.fill(3, 4, 3, 4, pal::slate);
    gun.outline(pal::ink);
    c.blit(gun.scaled(2), w / 2 - 16, 24);
    c.blit(sp::hero(2).scaled(2), w / 2 - 16, h - 16 - 32);
    for (int i = 0; i < 3; ++i) c.line(w / 2 - 22 + i * 18, 46, w / 2 - 26 + i * 22, 56, pal::yellow);
    return c;
}

Canvas sceneBlaster(int w, int h) {
    Canvas c = zoneRoom(w, h, 0);
    // Two copies of the 16 x 5 shot frame, doubled, fly ahead of the three-times hero.
    c.blit(bigHero(4, 3), 4, h - 16 - 48);
    Canvas shot = sp::hero(6).scaled(2);
    c.blit(shot, 56, h - 16 - 48 + 12);
    c.blit(shot, 90, h - 16 - 48 + 12);
    speedLines(c, 52, h - 16 - 50, 20, pal::cyan);
    return c;
}

// 10: the guardians, and Brook heading for the core.
Canvas sceneBosses(int w, int h) {
    Canvas c(w, h, pal::ink);
    const int slots[3] = {4, 7, 9};
    // Three columns 80 wide on a 248 panel, at x = 2, 84 and 166. The -32 and -34 offsets centre a
    // 64-pixel face. On a 72-high panel the face's top lands on row 0.
    int cw = (w - 8) / 3;
    for (int b = 0; b < 3; ++b) {
        int x = 2 + b * (cw + 2);
        Canvas room = zoneRoom(cw, h - 4, slots[b], 1);
        wash(room, kAlarm, 0.2f);
        c.copyRect(room, 0, 0, cw, h - 4, x, 2);
        Canvas face = bossFace(b);
        c.blit(face, x + cw / 2 - 32, (h - 4) / 2 - 34);
    }
    return c;
}

Canvas sceneToTheCore(int w, int h) {
    Canvas c = space(w, h, 101);
    Canvas deck = deckWindows();
    // Blitted with its top at h - 150. On the 73-high panel only rows 77 to 149 of the deck show,
    // and its clear panes let the stars through.
    c.blit(deck, 0, h - 150);
    // Far down the deck the core glows red.
    c.disc(w - 30, h / 2 - 10, 16, pal::wine);
    c.disc(w - 30, h / 2 - 10, 10, kAlarm);
    c.disc(w - 30, h / 2 - 10, 4, pal::cream);
    // No tiled floor here, so the hero stands 10 pixels from the bottom rather than 16.
    c.blit(bigHero(1, 3), 30, h - 10 - 48);
    speedLines(c, 22, h - 10 - 44, 14, pal::white);
    return c;
}

// 11: the core shatters.
Canvas sceneCoreShatters(int w, int h) {
    Canvas c = zoneRoom(w, h, 5);
    wash(c, kAlarm, 0.3f);
    // The burst is drawn before the lens, so the lens covers its middle.
    burst(c, w - 70, h / 2 - 6, 56, pal::orange, pal::yellow);
    Canvas core = auraLens(26, 4);
    c.blit(core, w - 70 - core.w / 2, h / 2 - 6 - core.h / 2);
    Rng r(9);
    // Seed 9 fixes twelve shards scattered across the right part of the panel.
    for (int i = 0; i < 12; ++i) c.blit(shard(), w - 130 + r.below(120), 6 + r.below(h - 40));
    c.blit(bigHero(4, 3), 4, h - 16 - 48);
    c.blit(sp::item(21).scaled(2), 14, 10);  // ATOMIC POWER
    Canvas shot = sp::hero(6).scaled(2);
    c.blit(shot, 56, h - 16 - 36);
    return c;
}

// 12: the lights turn blue.
Canvas sceneBlueStation(int w, int h) {
    Canvas c = space(w, h, 121, rgb(0x081430), rgb(0x18284C));
    c.blit(stationPicture(52, pal::cyan), w / 2 - 66, h / 2 - 32);
    return c;
}

Canvas sceneBlueCorridor(int w, int h) {
    Canvas c = zoneRoom(w, h, 0);
    wash(c, kCalm, 0.15f);
    for (int x = 20; x < w; x += 60) { c.disc(x, 6, 5, pal::blue); c.disc(x - 1, 5, 2, pal::cyan); }
    c.blit(bigHero(0, 2), w / 2 - 16, h - 16 - 32);
    return c;
}

// 13: the robots stop.
Canvas sceneRobotsStop(int w, int h) {
    Canvas c = zoneRoom(w, h, 7);
    wash(c, kCalm, 0.12f);
    // Each robot is faded toward steel before scaling, so the whole row looks powered down.
    Canvas d = sp::drone(0), g = sp::gunner(0), k = sp::crawler(0), ch = sp::charger(0);
    for (Canvas* p : {&d, &g, &k, &ch}) wash(*p, pal::steel, 0.5f);
    c.blit(d.scaled(2), 12, h - 16 - 26);  // fallen to the floor
    c.blit(g.scaled(2), 60, h - 16 - 32);
    c.blit(k.scaled(2), 110, h - 16 - 32);
    c.blit(ch.scaled(2), 160, h - 16 - 32);
    zzz(c, 88, h - 60, pal::cyan);
    zzz(c, 190, h - 60, pal::cyan);
    return c;
}

Canvas sceneBossesRest(int w, int h) {
    Canvas c(w, h, pal::ink);
    int cw = (w - 8) / 3;
    const int slots[3] = {4, 7, 9};
    for (int b = 0; b < 3; ++b) {
        int x = 2 + b * (cw + 2);
        Canvas room = zoneRoom(cw, h - 4, slots[b], 1);
        wash(room, kCalm, 0.2f);
        c.copyRect(room, 0, 0, cw, h - 4, x, 2);
        Canvas face = bossFace(b);
        wash(face, pal::steel, 0.45f);
        // Same layout as sceneBosses, washed blue instead. The faded face sits a little lower,
        // with its bottom at h - 6.
        c.blit(face, x + cw / 2 - 32, (h - 4) - 8 - 64 + 6);
    }
    return c;
}

// 14: AURA reboots calm and says sorry.
Canvas sceneAuraSorry(int w, int h) {
    Canvas c = zoneRoom(w, h, 5);
    wash(c, kCalm, 0.2f);
    // The lens is 80 square at r = 34 and sits top right. The five dots step 12 left and 6 down
    // from it toward the hero.
    Canvas eye = auraLens(34, 3);
    c.blit(eye, w - eye.w - 20, 10);
    c.blit(bigHero(0, 3), 20, h - 16 - 48);
    // A speech mark from the lens to Brook: little blue dots.
    for (int i = 0; i < 5; ++i) c.disc(w - eye.w - 20 - 6 - i * 12, 60 + i * 6, 2, pal::cyan);
    return c;
}

// 15: the doors open.
Canvas sceneDoorsOpen(int w, int h) {
    Canvas c(w, h, pal::ink);
    const int slots[4] = {4, 7, 9, 5};
    int cw = (w - 10) / 4;
    for (int q = 0; q < 4; ++q) {
        int x = 2 + q * (cw + 2);
        Canvas room = zoneRoom(cw, h - 4, slots[q], 1);
        // The door, drawn going up into the ceiling: fewer segments left on each next room.
        int segs = 6 - q * 2;
        for (int s = 0; s < segs; ++s) room.blit(sp::doorSegment(s == segs - 1).scaled(2), cw / 2 - 16, s * 8);
        room.blit(accessCardSign(q).scaled(2), cw / 2 - 10, h - 4 - 8 - 16 - 4);
        // Motion lines under the rising door.
        for (int i = 0; i < 3; ++i) room.fill(cw / 2 - 12 + i * 11, segs * 8 + 3, 1, 6, pal::yellow);
        c.copyRect(room, 0, 0, cw, h - 4, x, 2);
    }
    return c;
}

// 16: the pods open, the crew wake.
Canvas scenePodsOpen(int w, int h) {
    Canvas c = zoneRoom(w, h, 0);
    wash(c, kCalm, 0.1f);
    // Five open pods for crew 1, 3, 5, 7 and 9, each doubled to 44 x 80 and 48 apart. Only crew 3
    // and 9 raise their arms (who % 3 == 0).
    for (int i = 0; i < 5; ++i) c.blit(cryoPod(i * 2 + 1, true, pal::green).scaled(2), 6 + i * 48, h - 16 - 80);
    for (int i = 0; i < 5; ++i) c.fill(6 + i * 48 + 20, 2, 4, h - 16 - 80 - 2, pal::steel);
    drawLabel(c, 36, 10, U"!", pal::yellow, 2, true);
    drawLabel(c, 180, 14, U"!", pal::yellow, 2, true);
    return c;
}

// 17: the crew thank Brook.
Canvas sceneThanks(int w, int h) {
    Canvas c = zoneRoom(w, h, 0);
    wash(c, kCalm, 0.1f);
    Canvas b = bigHero(5, 3);
    c.blit(b, w / 2 - b.w / 2, h - 16 - b.h);
    for (int i = 0; i < 12; ++i) {
        int row = i / 6, col = i % 6;
        // Columns 0 to 2 run right from x = 8 and columns 3 to 5 run left from w - 36, 26 apart.
        // The back row moves 10 toward the middle and 8 up. For example, i = 7 lands at x = 44
        // with arms up, since 7 + 1 is even.
        int x = col < 3 ? 8 + col * 26 + row * 10 : w - 36 - (col - 3) * 26 - row * 10;
        int y = h - 16 - 40 + row * 0 - (row == 0 ? 0 : 8);
        c.blit(crewMember(i, true, (i + row) % 2 == 0).scaled(2), x, y);
    }
    for (int i = 0; i < 5; ++i) heart(c, 40 + i * 40, 10 + (i % 2) * 10, i % 2 ? pal::pink : pal::red);
    return c;
}

// 18: LUMA sails home among the stars.
Canvas sceneSailHome(int w, int h) {
    Canvas c = space(w, h, 181, rgb(0x06102A), rgb(0x142A50));
    c.disc(w - 20, h - 8, 44, pal::navy);   // home, ahead: a blue world
    c.disc(w - 24, h - 12, 40, pal::blue);
    c.ellipse(w - 40, h - 30, 10, 5, pal::green);
    c.ellipse(w - 12, h - 20, 8, 6, pal::green);
    c.disc(w - 34, h - 28, 3, pal::white);
    Canvas st = stationPicture(44, pal::cyan);
    c.blit(st, 18, 18);
    // The wake of the engines.
    for (int i = 0; i < 5; ++i) c.fill(2, 18 + st.h / 2 - 2 + i, 20 - i * 3, 1, i % 2 ? pal::cyan : pal::white);
    return c;
}

// 19: Brook plugs in for a long sleep.
Canvas sceneRecharge(int w, int h) {
    Canvas c = zoneRoom(w, h, 0);
    wash(c, rgb(0x101830), 0.45f);
    c.fill(w - 30, h - 16 - 30, 14, 18, pal::steel);
    c.fill(w - 27, h - 16 - 26, 2, 5, pal::ink);
    c.fill(w - 21, h - 16 - 26, 2, 5, pal::ink);
    Canvas b = bigHero(0, 3);
    wash(b, pal::navy, 0.25f);
    c.blit(b, w / 2 - 40, h - 16 - 48);
    // The cable, sagging from his back to the socket.
    for (int x = w / 2 + 8; x < w - 28; ++x) {
        // t runs from 0 at the hero to 1 at the socket. sin(pi t) makes the cable hang lowest, 8
        // pixels down, at the midpoint.
        float t = float(x - (w / 2 + 8)) / float(w - 28 - (w / 2 + 8));
        c.set(x, h - 16 - 20 + int(8 * std::sin(t * 3.14159f)), pal::yellow);
    }
    // The battery filling.
    c.frame(w / 2 - 36, 12, 32, 14, pal::white);
    c.fill(w / 2 - 4, 16, 2, 6, pal::white);
    for (int i = 0; i < 3; ++i) c.fill(w / 2 - 34 + i * 9, 14, 7, 10, pal::green);
    zzz(c, w / 2 + 2, 48, pal::cyan);
    return c;
}

// 20: THE END, with one small light still blinking in the dark core.
Canvas sceneDarkCore(int w, int h) {
    Canvas c = zoneRoom(w, h, 5);
    // The room is darkened 80% and the lens 75%, leaving only the red light bright.
    wash(c, pal::black, 0.8f);
    Canvas core = auraLens(30, 0);
    wash(core, pal::black, 0.75f);
    c.blit(core, w / 2 - core.w / 2, h / 2 - core.h / 2 - 8);
    c.disc(w / 2 + 6, h / 2 - 2, 3, rgb(0x5A1018));
    c.disc(w / 2 + 6, h / 2 - 2, 1, kAlarm);
    c.set(w / 2 + 5, h / 2 - 3, pal::cream);
    // Four dim pixels 5 from the light. a = 0 and a = 1 go to (-5,0) and (5,0), and a = 2 and a =
    // 3 go to (0,5) and (0,-5).
    for (int a = 0; a < 4; ++a) c.set(w / 2 + 6 + (a % 2 ? 5 : -5) * (a < 2 ? 1 : 0), h / 2 - 2 + (a < 2 ? 0 : (a == 2 ? 5 : -5)), rgb(0x802030));
    return c;
}

struct PagePanel { Rect rect; Scene scene; };

// comicPage only asks for pages 1 to 20, so the default case serves page 20.
std::vector<PagePanel> pagePanels(int page) {
    switch (page) {
        case 1: return {{kFull, sceneStationFarOut}};
        case 2: return {{kBigLeft, sceneCryoBay}, {kSmallRightTop, sceneAuraWatching}, {kSmallRightBottom, scenePodCloseUp}};
        case 3: return {{kTopWide, sceneStorm}, {kBottomWide, sceneAuraGlitch}};
        case 4: return {{kFull, sceneAuraMad}};
        case 5: return {{kTopWide, sceneRobotsTurn}, {kBottomWide, sceneZonesSealed}};
        case 6: return {{kLeft, sceneCupboard}, {kRight, sceneAloneInRing}};
        case 7: return {{kFull, sceneCardsScreen}};
        case 8: return {{kFull, sceneVending}};
        case 9: return {{kLeft, sceneLocker}, {kRight, sceneBlaster}};
        case 10: return {{kTopWide, sceneBosses}, {kBottomWide, sceneToTheCore}};
        case 11: return {{kFull, sceneCoreShatters}};
        case 12: return {{kTopWide, sceneBlueStation}, {kBottomWide, sceneBlueCorridor}};
        case 13: return {{kTopWide, sceneRobotsStop}, {kBottomWide, sceneBossesRest}};
        case 14: return {{kFull, sceneAuraSorry}};
        case 15: return {{kFull, sceneDoorsOpen}};
        case 16: return {{kFull, scenePodsOpen}};
        case 17: return {{kFull, sceneThanks}};
        case 18: return {{kFull, sceneSailHome}};
        case 19: return {{kFull, sceneRecharge}};
        default: return {{kFull, sceneDarkCore}};
    }
}

// ---------------------------------------------------------------- captions

struct Caption {
    // Filled in the order English, Spanish, French, Italian, which matches the language index used
    // by comicCaption and buildComicTexts.
    const char* text[kComicLanguages];  // English, Spanish, French, Italian
};

// The story in twenty pages: the intro (1-10) and the ending (11-20). The font has no Ñ, no
// inverted marks and no grave I, O or U, so the Spanish and Italian lines are worded around them.
const Caption kCaptions[kComicPages + 1] = {
    {{"", "", "", ""}},
    {{"DEEP SPACE. THE RESEARCH STATION LUMA\nIS FLYING HOME.",
      "ESPACIO PROFUNDO. LA ESTACION LUMA\nVUELVE A CASA.",
      "ESPACE LOINTAIN. LA STATION LUMA\nRENTRE À LA MAISON.",
      "SPAZIO PROFONDO. LA STAZIONE LUMA\nSTA TORNANDO A CASA."}},
    {{"ITS CREW OF TWELVE SLEEPS IN CRYO PODS.\nAURA, THE STATION'S MIND, WATCHES.",
      "LA TRIPULACION DUERME EN CRIOCAPSULAS.\nAURA, LA MENTE DE LA ESTACION, VIGILA.",
      "LES DOUZE DE L'ÉQUIPAGE DORMENT EN CRYO.\nAURA, L'ESPRIT DE LA STATION, VEILLE.",
      "L'EQUIPAGGIO DORME NELLE CAPSULE CRIO.\nAURA, LA MENTE DELLA STAZIONE, VEGLIA."}},
    {{"THEN A SOLAR STORM HITS LUMA.\nAURA'S MIND IS SCRAMBLED.",
      "DE PRONTO, UNA TORMENTA SOLAR.\nLA MENTE DE AURA SE TRASTORNA.",
      "SOUDAIN, UNE TEMPÊTE SOLAIRE !\nL'ESPRIT D'AURA EST BROUILLÉ.",
      "POI ARRIVA UNA TEMPESTA SOLARE.\nLA MENTE DI AURA VA IN TILT."}},
    {{"THE LIGHTS GO RED. AURA DECIDES:\n\"CREW = FAULT. FAULTS MUST BE REMOVED.\"",
      "LAS LUCES SE VUELVEN ROJAS. AURA DICE:\n\"TRIPULACION = FALLO. A ELIMINAR.\"",
      "LES LUMIÈRES VIRENT AU ROUGE. AURA :\n\"ÉQUIPAGE = PANNE. À SUPPRIMER.\"",
      "LE LUCI DIVENTANO ROSSE. AURA DICE:\n\"EQUIPAGGIO = GUASTO. DA ELIMINARE.\""}},
    {{"THE ROBOTS TURN HOSTILE. CARD DOORS\nSEAL THE STATION INTO FOUR ZONES.",
      "LOS ROBOTS SE REBELAN. PUERTAS CON\nTARJETA CIERRAN CUATRO ZONAS.",
      "LES ROBOTS DEVIENNENT HOSTILES. DES\nPORTES SCELLENT QUATRE ZONES.",
      "I ROBOT DIVENTANO OSTILI. LE PORTE\nCHIUDONO LA STAZIONE IN QUATTRO ZONE."}},
    {{"IN A CUPBOARD, A SMALL ROBOT REBOOTS:\nBROOK, THE MAINTENANCE BOT. ALONE.",
      "EN UN ARMARIO, UN ROBOT SE REINICIA:\nBROOK, EL ROBOT DE MANTENIMIENTO. SOLO.",
      "DANS UN PLACARD, UN ROBOT REDÉMARRE :\nBROOK, LE ROBOT D'ENTRETIEN. SEUL.",
      "IN UN RIPOSTIGLIO, UN ROBOT SI RIAVVIA:\nBROOK, IL ROBOT DI MANUTENZIONE. SOLO."}},
    {{"FOUR ACCESS CARDS OPEN THE FOUR ZONES.\nBEYOND THEM LIES AURA'S CORE.",
      "CUATRO TARJETAS ABREN LAS CUATRO ZONAS.\nDETRAS ESPERA EL NUCLEO DE AURA.",
      "QUATRE CARTES OUVRENT LES QUATRE ZONES.\nAU-DELÀ SE TROUVE LE NOYAU D'AURA.",
      "QUATTRO TESSERE APRONO LE QUATTRO ZONE.\nOLTRE, C'È IL NUCLEO DI AURA."}},
    {{"ENERGY CUBES ARE THE STATION'S MONEY.\nVENDING MACHINES SELL UPGRADES.",
      "LOS CUBOS DE ENERGIA SON LA MONEDA.\nLAS MAQUINAS VENDEN MEJORAS.",
      "LES CUBES D'ÉNERGIE SERVENT DE MONNAIE.\nLES DISTRIBUTEURS VENDENT DE L'AIDE.",
      "I CUBI DI ENERGIA SONO LA MONETA.\nI DISTRIBUTORI VENDONO POTENZIAMENTI."}},
    {{"BROOK TAKES HIS BLASTER.\nTHE CREW IS COUNTING ON HIM.",
      "BROOK COGE SU BLASTER.\nLA TRIPULACION LO NECESITA.",
      "BROOK PREND SON BLASTER.\nL'ÉQUIPAGE COMPTE SUR LUI.",
      "BROOK PRENDE IL SUO BLASTER.\nL'EQUIPAGGIO CONTA SU DI LUI."}},
    {{"THE GARDENER, THE NANNY, THE LOADER...\nNOTHING STOPS BROOK. TO THE CORE!",
      "TRES GUARDIANES PROTEGEN LAS TARJETAS...\nNADA DETIENE A BROOK. AL NUCLEO!",
      "TROIS GARDIENS PROTÈGENT LES CARTES...\nRIEN N'ARRÊTE BROOK. VERS LE NOYAU !",
      "TRE GUARDIANI PROTEGGONO LE TESSERE...\nNIENTE FERMA BROOK. AL NUCLEO!"}},
    {{"ATOMIC POWER BREAKS THE SHIELD.\nAURA'S CORE SHATTERS!",
      "LA ENERGIA ATOMICA ROMPE EL ESCUDO.\nEL NUCLEO DE AURA ESTALLA!",
      "L'ÉNERGIE ATOMIQUE BRISE LE BOUCLIER.\nLE NOYAU D'AURA VOLE EN ÉCLATS !",
      "L'ENERGIA ATOMICA ROMPE LO SCUDO.\nIL NUCLEO DI AURA VA IN PEZZI!"}},
    {{"THE RED LIGHTS FADE.\nLUMA GLOWS BLUE AGAIN.",
      "LAS LUCES ROJAS SE APAGAN.\nLUMA VUELVE A BRILLAR EN AZUL.",
      "LES LUMIÈRES ROUGES S'ÉTEIGNENT.\nLUMA BRILLE À NOUVEAU EN BLEU.",
      "LE LUCI ROSSE SI SPENGONO.\nLUMA TORNA A BRILLARE DI BLU."}},
    {{"ALL OVER THE STATION,\nTHE ROBOTS STOP.",
      "EN TODA LA ESTACION,\nLOS ROBOTS SE DETIENEN.",
      "PARTOUT DANS LA STATION,\nLES ROBOTS S'ARRÊTENT.",
      "IN TUTTA LA STAZIONE,\nI ROBOT SI FERMANO."}},
    {{"AURA REBOOTS, CALM AGAIN:\n\"I AM SORRY, BROOK. THANK YOU.\"",
      "AURA SE REINICIA, YA TRANQUILA:\n\"LO SIENTO, BROOK. GRACIAS.\"",
      "AURA REDÉMARRE, ENFIN CALME :\n\"PARDON, BROOK. ET MERCI.\"",
      "AURA SI RIAVVIA, DI NUOVO CALMA:\n\"MI DISPIACE, BROOK. GRAZIE.\""}},
    {{"ONE BY ONE,\nTHE DOORS OPEN.",
      "UNA A UNA,\nLAS PUERTAS SE ABREN.",
      "UNE À UNE,\nLES PORTES S'OUVRENT.",
      "UNA DOPO L'ALTRA,\nLE PORTE SI APRONO."}},
    {{"THE CRYO PODS OPEN.\nTHE CREW WAKES UP.",
      "LAS CAPSULAS SE ABREN.\nLA TRIPULACION DESPIERTA.",
      "LES CAISSONS S'OUVRENT.\nL'ÉQUIPAGE SE RÉVEILLE.",
      "LE CAPSULE SI APRONO.\nL'EQUIPAGGIO SI SVEGLIA."}},
    {{"\"THANK YOU, BROOK!\"\n\"THREE CHEERS FOR THE LITTLE ROBOT!\"",
      "\"GRACIAS, BROOK!\"\n\"VIVA NUESTRO ROBOT!\"",
      "\"MERCI, BROOK !\"\n\"HOURRA POUR LE PETIT ROBOT !\"",
      "\"GRAZIE, BROOK!\"\n\"EVVIVA IL PICCOLO ROBOT!\""}},
    {{"LUMA SAILS HOME\nAMONG THE STARS.",
      "LUMA VUELVE A CASA\nENTRE LAS ESTRELLAS.",
      "LUMA RENTRE CHEZ ELLE\nPARMI LES ÉTOILES.",
      "LUMA TORNA A CASA\nTRA LE STELLE."}},
    {{"BROOK PLUGS IN.\nA LONG SLEEP AT LAST.",
      "BROOK SE ENCHUFA.\nPOR FIN, A DORMIR UN BUEN RATO.",
      "BROOK SE BRANCHE.\nENFIN, UN LONG SOMMEIL.",
      "BROOK SI METTE IN CARICA.\nFINALMENTE, UN LUNGO SONNO."}},
    {{"THE END\n...OR IS IT?",
      "FIN\n...O NO?",
      "FIN\n...OU PAS ?",
      "FINE\n...O FORSE NO?"}},
};

// Decodes UTF-8 by its lead byte: under 0x80 takes 1 byte, 110xxxxx takes 2, 1110xxxx takes 3, and
// anything else takes 4. Each following byte adds its low 6 bits. For example, 0xC3 0x80 gives (3
// << 6) | 0 = 0xC0, the letter À.
std::u32string u32(const std::string& s) {
    std::u32string out;
    for (size_t i = 0; i < s.size();) {
        unsigned char b = static_cast<unsigned char>(s[i]);
        char32_t cp;
        int n;
        if (b < 0x80) { cp = b; n = 1; }
        else if ((b >> 5) == 6) { cp = b & 0x1F; n = 2; }
        else if ((b >> 4) == 14) { cp = b & 0x0F; n = 3; }
        else { cp = b & 0x07; n = 4; }
        // The size check stops reading at the string's end if a sequence is cut short. The partial
        // code point is still appended.
        for (int k = 1; k < n && i + k < s.size(); ++k) cp = (cp << 6) | (static_cast<unsigned char>(s[i + k]) & 0x3F);
        out += cp;
        i += n;
    }
    return out;
}

}  // namespace

const char* comicCaption(int page, int language) {
    // Page 0 is rejected here too, so it gets an empty caption even though the table has a row for
    // it.
    if (page < 1 || page > kComicPages || language < 0 || language >= kComicLanguages) return "";
    return kCaptions[page].text[language];
}

Canvas comicPage(int page) {
    Canvas c(256, 192, pal::cream);
    // Drawn at 256 x 192 and doubled at the end. An out-of-range page, including the page 0 that
    // buildComic asks for, comes back as plain black at full size.
    if (page < 1 || page > kComicPages) return Canvas(512, 384, pal::black);
    // Halftone dots on the paper, a little darker toward the ending's night.
    for (int y = 0; y < 192; y += 4)
        for (int x = (y / 4) % 2 * 2; x < 256; x += 4) c.set(x, y, rgb(0xF0E498));
    // Panels go on after the halftone so they cover it. Their borders stop short of the caption
    // box and the footer drawn next.
    for (const PagePanel& p : pagePanels(page)) put(c, p.rect, p.scene(p.rect.w, p.rect.h));
    // The caption box: each language's overlay writes into it.
    c.fill(kCaptionX, kCaptionY, kCaptionW, kCaptionH, pal::white);
    c.frame(kCaptionX, kCaptionY, kCaptionW, kCaptionH, pal::ink);
    // A mist line on the box's second-last row, row 26.
    c.fill(kCaptionX + 1, kCaptionY + kCaptionH - 2, kCaptionW - 2, 1, pal::mist);
    // Dark footer under the viewer's page counter.
    c.fill(0, kFooterY, 256, 192 - kFooterY, pal::ink);
    // The rule is wine for the intro pages 1 to 10 and blue for the ending pages 11 to 20.
    c.fill(0, kFooterY, 256, 1, page > 10 ? pal::blue : pal::wine);
    return c.scaled(2);
}

Canvas comicCaptionStrip(int page, int language) {
    // Laid over the page's top, texel for texel: only the caption box's rows.
    Canvas c(512, 2 * (kCaptionY + kCaptionH));
    std::string text = comicCaption(page, language);
    std::vector<std::u32string> lines;
    size_t start = 0;
    // Splits on newlines. Text with no newline gives one line, and the empty page-0 caption gives
    // one empty line.
    while (start <= text.size()) {
        size_t nl = text.find('\n', start);
        if (nl == std::string::npos) nl = text.size();
        lines.push_back(u32(text.substr(start, nl - start)));
        start = nl + 1;
    }
    Canvas design(256, kCaptionY + kCaptionH);
    int lineH = 10;
    // Centres the lines vertically in 10-pixel steps. Two lines give top = 5 + (22 - 20) / 2 + 1 =
    // 7, so rows 7 and 17. One line gives row 12.
    int top = kCaptionY + (kCaptionH - 1 - int(lines.size()) * lineH) / 2 + 1;
    for (size_t i = 0; i < lines.size(); ++i) {
        // Width is 6 pixels per code point, so an accented letter counts once. For example, 39
        // letters are 234 wide and start at x = 4 + 7 = 11.
        int w = int(lines[i].size()) * 6;
        drawLabel(design, kCaptionX + (kCaptionW - w) / 2, top + int(i) * lineH, lines[i], pal::ink, 1, false);
    }
    // Doubled to match comicPage's scale, so each text pixel lands on the page's doubled caption
    // box.
    c.blit(design, 0, 0, 2);
    return c;
}

Bank buildComic() {
    Bank bank;
    bank.name = "comic";
    bank.maxTexture = 512;
    // Pages 0 to 20 each get their own 512-square texture, placed at the origin. Page 0 is the
    // black page.
    for (int p = 0; p <= kComicPages; ++p) {
        int t = bank.addTexture(512, 512, 3);
        bank.placeAt(t, 0, 0, comicPage(p), "page_" + std::to_string(p));
    }
    return bank;
}

Bank buildComicTexts(int language) {
    // language must be 0 to 3, because it indexes names with no check.
    static const char* names[kComicLanguages] = {"comic_en", "comic_sp", "comic_fr", "comic_it"};
    Bank bank;
    bank.name = names[language];
    bank.maxTexture = 512;
    Packer packer(bank, 512);
    // All 21 strips go to the packer, the empty one for page 0 too, so caption_N keeps matching
    // page N.
    for (int p = 0; p <= kComicPages; ++p) packer.add(comicCaptionStrip(p, language), "caption_" + std::to_string(p));
    return bank;
}

}  // namespace artgen
