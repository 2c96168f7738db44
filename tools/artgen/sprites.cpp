/*
 * Draws the game's individual sprites as small canvases. Most come from ASCII rows whose letters
 * fromArt turns into palette colours. The rest are built from Canvas shape calls and usually
 * finished with an ink outline. Animated sprites start from one base design and, for each frame,
 * overwrite a few rows, shift rows, add pixels, or swap exact colours through recolour. Some reuse
 * another sprite entirely: flameSoldier is built from rocketSoldier, and one weapon shot from
 * mine. Each function builds and returns a new canvas, and the only data shared between calls is
 * constant art tables.
 */
#include "tools/artgen/sprites.h"

#include <cmath>
#include <string>
#include <vector>

#include "tools/artgen/palette.h"

namespace artgen::sprites {
namespace {

using Art = std::vector<std::string>;

// Shorthand used by every ASCII design in this file.
Canvas art(const Art& rows) { return fromArt(rows); }

// Replaces one palette letter's colour by another in a finished design (team colours, lit states).
Canvas recolour(Canvas c, Colour from, Colour to) {
    for (auto& p : c.px)
        if (p == from) p = to;
    return c;
}

// Hero body parts: helmet with visor looking right, blue suit, yellow belt.
const Art kHeroHead = {
    "................",
    ".....kkkkkk.....",
    "....kGGgggGk....",
    "...kGgggggggk...",
    "...kggkkkkkkk...",
    "...kgkccwwcck...",
    "...kgkcccccck...",
    "...kggkkkkkkk...",
    "....kgggggggk...",
};

// The nine head rows are shared by every pose. Each case adds seven body rows to make a 16-row
// design.
Art heroRows(int frame) {
    Art a = kHeroHead;
    switch (frame) {
        case 0:  // standing
            a.insert(a.end(), {
                "...kkbbbbbbkk...",
                "..kbbbbbbbbbbk..",
                "..kfkyyyyyykfk..",
                "...kkbbbbbbkk...",
                "....kbbkkbbk....",
                "....kgk..kgk....",
                "...kkkk..kkkk..."});
            break;
        case 1:  // walking
            a.insert(a.end(), {
                "...kkbbbbbbkk...",
                "..kbbbbbbbbbbk..",
                "..kfkyyyyyykfk..",
                "...kkbbbbbbkk...",
                "...kbbk..kbbk...",
                "..kgkk....kkgk..",
                "..kkk......kkk.."});
            break;
        case 2:  // rising: arms out, knees tucked
            a.insert(a.end(), {
                "..kbkbbbbbbkbk..",
                "...kbbbbbbbbk...",
                "....kyyyyyyk....",
                "...kbbbbbbbbk...",
                "..kbbkk..kkbbk..",
                "..kgkk....kkgk..",
                "...k........k..."});
            break;
        case 3:  // falling: arms out
            a.insert(a.end(), {
                ".kkkbbbbbbbkkk..",
                "kfbbbbbbbbbbbfk.",
                ".kk.kyyyyyyk.kk.",
                "....kbbbbbbk....",
                "....kbbkkbbk....",
                "....kgk..kgk....",
                "....kkk..kkk...."});
            break;
        case 4:  // firing: arm and blaster forward
            a.insert(a.end(), {
                "...kkbbbbbbkkkk.",
                "..kbbbbbbbfkGGGk",
                "..kfkyyyyyykkkk.",
                "...kkbbbbbbkk...",
                "....kbbkkbbk....",
                "....kgk..kgk....",
                "...kkkk..kkkk..."});
            break;
    }
    return a;
}

}  // namespace

Canvas hero(int frame) {
    // Frame 5 is a front-facing portrait on its own 16 x 16 design. iconPicture uses it for the
    // window icon.
    if (frame == 5) {
        return art({
            "................",
            "....kkkkkkkk....",
            "...kGGGgggGGk...",
            "..kGggggggggGk..",
            "..kgkkkkkkkkgk..",
            "..kkcccwwccckk..",
            "..kkccwwcccckk..",
            "..kkcccccccckk..",
            "..kgkkkkkkkkgk..",
            "..kggggggggggk..",
            "...kgggggggggk..",
            "..kkbbbbbbbbkk..",
            ".kbbbyyyyyybbbk.",
            ".kbbbbbbbbbbbbk.",
            ".kbbbbbbbbbbbbk.",
            "................"});
    }
    // Frame 6 is a separate design of five rows of sixteen, not built from the head and body rows.
    if (frame == 6) {
        return art({
            "..........kkkk..",
            "...kkkkkkkcwwck.",
            "kkccccccccwwwwck",
            "...kkkkkkkcwwck.",
            "..........kkkk.."});
    }
    // Frames 0..4 are assembled by heroRows.
    return art(heroRows(frame));
}

Canvas kangaroo(int frame) {
    Art a = {
        "........kk......",
        ".......kuuk.kk..",
        ".......kuuukuuk.",
        "......kuuuuuuk..",
        "......kuuuuwkuk.",
        "......kuuuuuuuuk",
        ".......kuuuukkk.",
        "...kkkkkuuuuk...",
        "..kuuuuuuuuuk...",
        ".kuuuFFFuuuufk..",
        "kuuk.kFFFuuuk...",
        "kuk..kFFuuuk....",
        "kk...kuuuuk.....",
        ".....kuk.kuk....",
        "....kuuk.kuuk...",
        "....kkkkkkkkkk..",
    };
    // Frames 2 and 3 share one leg layout, and frame 1 has another. Frame 4 changes body rows 9
    // and 10 instead, adding a GG patch at the right edge. Any other frame keeps the base rows.
    if (frame == 2 || frame == 3) {  // in the air: legs stretched
        a[13] = "....kuuk.kuuk...";
        a[14] = "...kuuk...kuuk..";
        a[15] = "...kkk.....kkk..";
    } else if (frame == 1) {
        a[13] = ".....kuuuuuk....";
        a[14] = "....kuuk.kuk....";
        a[15] = "...kkkkk.kkkk...";
    } else if (frame == 4) {
        a[9] = ".kuuuFFFuuuufkkk";
        a[10] = "kuuk.kFFFuuukGGk";
    }
    return art(a);
}

Canvas cube(int frame) {
    // Turning about its upright axis: face on, half turned, edge on, half turned the other way.
    static const Art faces[4] = {
        {"..kkkk..", ".kYYyyk.", "kYYyyyyk", "kYyyyyok", "kyyyyook", "koyyoook", ".kooook.", "..kkkk.."},
        {"..kkkk..", "..kYyk..", ".kYyyyk.", ".kYyyok.", ".kyyyok.", ".koyook.", "..kook..", "..kkkk.."},
        {"...kk...", "..kYyk..", "..kYyk..", "..kyyk..", "..kyok..", "..kyok..", "..kook..", "...kk..."},
        {"..kkkk..", "..kyYk..", ".kyyYyk.", ".koyyyk.", ".kooyyk.", ".kooyok.", "..kook..", "..kkkk.."},
    };
    // frame & 3 cycles through the four faces for any frame number: frame 5 shows face 1.
    return art(faces[frame & 3]);
}

Canvas barrel() {
    // The barrel block keeps its 2 x 2 cells solid, so the drum fills them edge to edge.
    return art({
        "..kkkkkkkkkkkk..",
        ".kuUUUUUUUUUUuk.",
        "kuuuuuuuuuuuuuuk",
        "kUUUUUUUUUUUUUUk",
        "kyyyyyyyyyyyyyyk",
        "kyyyyykkkkyyyyyk",
        "kyyyykykykkyyyyk",
        "kyyyyykkkkyyyyyk",
        "kyyyykkykkkyyyyk",
        "kyyyyyyyyyyyyyyk",
        "kUUUUUUUUUUUUUUk",
        "kuuuuuuuuuuuuuuk",
        "kuUuuuuuuuuuuUuk",
        "kuuuuuuuuuuuuuuk",
        ".kuUUUUUUUUUUuk.",
        "..kkkkkkkkkkkk.."});
}

// Frames 1 and 2 redraw only the two leg rows, 13 and 14. Every other frame uses the base rows.
Canvas crawler(int frame) {
    Art a = {
        "................",
        "................",
        "................",
        "................",
        "................",
        "................",
        ".....kkkkkk.....",
        "...kkeeeeeekk...",
        "..keeEeeeEeeek..",
        ".keeeeeeeeewkek.",
        ".keEeeeeeeekkek.",
        ".kEEEEEEEEEEEEk.",
        "..kkkkkkkkkkkk..",
        "..k.k.k..k.k.k..",
        ".k..k..k.k..k.k.",
        "................",
    };
    if (frame == 1) { a[13] = "...k.k.kk.k.k..."; a[14] = "...k.k.kk.k.k..."; }
    if (frame == 2) { a[13] = "..k.k.k..k.k.k.."; a[14] = "..k..k.kk.k..k.."; }
    return art(a);
}

Canvas drone(int frame) {
    Art a = {
        "................",
        "..kkkkk..kkkkk..",
        "......kkkk......",
        ".......kk.......",
        ".....kkkkkk.....",
        "...kkgGGGGgkk...",
        "..kgGgggggggGk..",
        "..kgkkkkkkkkgk..",
        "..kgkrrRrrrkgk..",
        "..kgkkkkkkkkgk..",
        "..kKggggggggKk..",
        "...kKKkkkkKKk...",
        "....kk....kk....",
        "................",
        "................",
        "................",
    };
    // Across frames 0, 1 and 2 the top row changes from two runs of five ink pixels to one run of
    // eight, then to one of four.
    if (frame == 1) a[1] = "....kkkkkkkk....";
    if (frame == 2) a[1] = "......kkkk......";
    return art(a);
}

Canvas gunner(int frame) {
    Art a = {
        "................",
        "................",
        "....kkkkkk......",
        "...kRrrrrrk.....",
        "...krkkkkrk.....",
        "...krkwyykk.....",
        "...krrrrrrk.....",
        "....kkkkkk......",
        "...kRRRRRRkkkkk.",
        "..kRrrrrrRkgggGk",
        "..kRrrrrrRkkkkk.",
        "..kkRRRRRRk.....",
        "...kKKkkKKk.....",
        "...kgk..kgk.....",
        "..kkkk..kkkk....",
        "................",
    };
    // Frame 1 changes only the end of row 9, replacing the gGk tip with y and o.
    if (frame == 1) a[9] = "..kRrrrrrRkgggyo";
    return art(a);
}

Canvas enemyBullet(int frame) {
    if (frame == 0)
        return art({"........", "..kkkk..", ".kRrrRk.", ".krYrrk.", ".krrrrk.", ".kRrrRk.", "..kkkk..", "........"});
    // Frame 0 is the small shot inside the 8 x 8 box. Every other frame is the full-size shot.
    return art({"..kkkk..", ".kRrrRk.", "kRrYrrRk", "krYrrrrk", "krrrrrrk", "kRrrrrRk", ".kRrrRk.", "..kkkk.."});
}

Canvas blindBullet() {
    // This design has no ink outline: its edge is purple, with black ('0') inside.
    return art({"..pppp..", ".p0000p.", "p00PP00p", "p0pPPP0p", "p0PPPP0p", "p00PP00p", ".p0000p.", "..pppp.."});
}

Canvas kangarooBullet() {
    return art({"..kuuk..", ".kuuuuk.", ".kGGGGk.", ".kggggk.", ".kGGGGk.", ".kggggk.", ".kuuuuk.", "..kkkk.."});
}

Canvas piston(bool gun) {
    Art a = {
        "..kkkkkkkkkkkk..",
        "..kGGGGGGGGGGk..",
        "..kgggggggggsk..",
        "..kkkkkkkkkkkk..",
        "....kgGgggsk....",
        "....kgGgggsk....",
        "....kgGgggsk....",
        "....kgGgggsk....",
        "...kkkkkkkkkk...",
        "..kssssssssssk..",
        "..ksKyKyKyKysk..",
        "..kssssssssssk..",
        "..ksKKKKKKKKsk..",
        "..ksKKKKKKKKsk..",
        "..kssssssssssk..",
        "..kkkkkkkkkkkk..",
    };
    Canvas c = art(a);
    // Row 10 holds the only yellow cells, so the gun variant differs from the plain piston only in
    // that row.
    if (gun) c = recolour(c, pal::yellow, pal::red);
    return c;
}

Canvas pistonTop() {
    return art({
        "................",
        "......kkkk......",
        ".....krrrrk.....",
        "....krwrrrrk....",
        "kkkkkrrrrrrkkkk.",
        "kGGGGkkkkkkgggGk",
        "kkkkkgGgggskkkk.",
        "....kgGgggsk....",
        "....kgGgggsk....",
        "....kgGgggsk....",
        "....kgGgggsk....",
        "....kgGgggsk....",
        "....kgGgggsk....",
        "....kgGgggsk....",
        "....kgGgggsk....",
        "....kkkkkkkk...."});
}

Canvas spikes(int frame) {
    static const Art f[3] = {
        {"........", "........", "...k....", "..kGk...", ".kGgsk..", "kGgggskk", "kkkkkkkk", "........"},
        {"........", "...k....", "..kGk...", "..kgk...", ".kGgsk..", "kGgggskk", "kkkkkkkk", "........"},
        {"...k....", "..kGk...", "..kgk...", "..kgk...", ".kGgsk..", "kGgggskk", "kkkkkkkk", "........"},
    };
    // Each frame raises the spike's tip one row: frame 0 starts at row 2, frame 2 at row 0. frame
    // % 3 makes frames 3, 4, 5 repeat 0, 1, 2 for non-negative frames.
    return art(f[frame % 3]);
}

Canvas rocketSoldier(int frame) {
    Art a = {
        "................",
        ".....kkkkk......",
        "....kEEEEEk.....",
        "...kEeeeeeEk....",
        "...kekkkkkkk....",
        "...kekyyrrkk....",
        "...keeeeeeek....",
        "..kkkkkkkkkkkkk.",
        "..kEeeekgGGGGgk.",
        "..kEeeekssssssok",
        "..kEeeekkkkkkkk.",
        "..kkEEEEEk......",
        "...kEEkEEk......",
        "...kgk.kgk......",
        "..kkkk.kkkk.....",
        "................",
    };
    // Frame 1 moves the legs apart. Frame 2 lights the end of row 9 yellow and orange.
    // flameSoldier relies on these frame numbers.
    if (frame == 1) { a[13] = "..kgk...kgk....."; a[14] = ".kkkk...kkkk...."; }
    if (frame == 2) a[9] = "..kEeeekssssssyo";
    return art(a);
}

Canvas rocket() {
    return art({
        "...k....kkkk....",
        "..kRkkkkgGGGkk..",
        "oykRrrrrggggggk.",
        "yYkRrrrrsssssk..",
        "..kRkkkkkkkkk...",
        "...k............",
        "................",
        "................"});
}

Canvas mine(int frame) {
    // Sits on the floor: its 8 x 8 box ends where the floor begins.
    Art a = {"........", "........", "...kk...", "..kRRk..", ".kkggkk.", "kKssssKk", "kKKKKKKk", ".kkkkkk."};
    // Any non-zero frame lights the top: rows 2 and 3 become cream and red.
    if (frame) {
        a[2] = "..kYYk..";
        a[3] = "..krrk..";
    }
    return art(a);
}

Canvas flyingGunner(int frame) {
    Art a = {
        "................",
        "......kkkk......",
        "....kkppppkk....",
        "...kppPPPPppk...",
        "..kpPkkkkkkPpk..",
        "..kpkcwwcckkpk..",
        "..kpPkkkkkkPpk..",
        "...kppppppppk...",
        "..kkkkPPPPkkkk..",
        ".kgk.kkkkkk.kgk.",
        ".kk...kssk...kk.",
        "......ksok......",
        ".......kk.......",
        "................",
        "................",
        "................",
    };
    // A non-zero frame widens rows 9 and 10 and turns row 11 orange and yellow.
    if (frame) { a[9] = "kgkk.kkkkkk.kkgk"; a[10] = "kk....kssk....kk"; a[11] = "......koyk......"; }
    return art(a);
}

Canvas laserTurret() {
    return art({
        "................",
        "................",
        "....kkkkkkkk....",
        "...kgGGGGGGgk...",
        "..kgskkkkkksgk..",
        "..kgkcccccckgk..",
        "..kgkcwwccckgk..",
        "..kgskkkkkksgk..",
        "..kggggggggggk..",
        "...kssssssssk...",
        "..kkKKKKKKKKkk..",
        ".kssssssssssssk.",
        ".ksKsKsKsKsKssk.",
        ".kssssssssssssk.",
        ".kkkkkkkkkkkkkk.",
        "................"});
}

Canvas laserOrigin(bool lit) {
    // The lit and unlit versions use the same shapes with the colours shifted: lit is cyan around
    // white, unlit is teal around cyan.
    Canvas c(16, 16);
    c.disc(8, 8, 5, lit ? pal::cyan : pal::teal);
    c.disc(8, 8, 3, lit ? pal::white : pal::cyan);
    c.outline(pal::ink);
    return c;
}

Canvas laserBody(bool lit) {
    // The band covers rows 5..10 with a brighter core in rows 7..8. It runs across all 16 columns
    // and has no outline, so copies placed side by side join into one beam.
    Canvas c(16, 16);
    c.fill(0, 5, 16, 6, lit ? pal::cyan : pal::teal);
    c.fill(0, 7, 16, 2, lit ? pal::white : pal::cyan);
    return c;
}

Canvas hopper(int frame) {
    Art a = {
        "................",
        "................",
        "................",
        "................",
        "......kkkkk.....",
        "....kkeeeeekk...",
        "...keeeeeekwwk..",
        "..keeeeeeeekkk..",
        "..keEEeeeeeeek..",
        "..keEEEeeeyyyk..",
        "...keeeeeeekk...",
        "..kkEkkkkkEkk...",
        ".kEEk....kEEk...",
        ".kEk......kEk...",
        "kkk......kkkk...",
        "................",
    };
    if (frame == 1) { a[12] = "..kEk....kEk...."; a[13] = "..kEk....kEk...."; a[14] = ".kkk....kkkk...."; }
    // Frame 2 drops the first row and adds a blank one at the bottom, lifting the whole figure one
    // row. The leg row is then set at index 13 of the shifted rows.
    if (frame == 2) { a.erase(a.begin()); a.push_back("................"); a[13] = ".kk........kk..."; }
    if (frame == 3) {  // crouching: squashed body
        // Frame 3 is a separate, shorter design whose body starts at row 7 instead of row 4.
        a = {"................", "................", "................", "................", "................",
             "................", "................", "......kkkkk.....", "....kkeeeeekk...", "...keeeeeekwwk..",
             "..keeeeeeeekkk..", "..keEEEeeeyyyk..", "..kkEkkkkkEkkk..", ".kEEEk...kEEEk..", "kkkkkk..kkkkkk..",
             "................"};
    }
    return art(a);
}

Canvas spikeTrap() {
    Canvas c(16, 16);
    for (int i = 0; i < 4; ++i) {
        int x = i * 4;
        // Four spikes, 4 columns apart. In rows r 0..3 a spike is 1 pixel wide at x + 2, and in
        // rows 4..7 it is 3 wide from x + 1. Rows 0 and 1 use mist for the tip. For example, spike
        // 1 at r = 5 fills (5, 11) for 3 pixels.
        for (int r = 0; r < 8; ++r) c.fill(x + 2 - r / 4, 6 + r, 1 + (r / 4) * 2, 1, r < 2 ? pal::mist : pal::silver);
    }
    // The steel base covers rows 14..15 under the spikes, which end at row 13.
    c.fill(0, 14, 16, 2, pal::steel);
    c.outline(pal::ink);
    return c;
}

Canvas trapWarning(int frame) {
    Canvas c(16, 16);
    Colour body = frame ? pal::yellow : pal::orange;
    for (int y = 2; y < 14; ++y) {
        // The half-width grows by one every two rows, giving a triangle centred on x 8. At y = 13,
        // half is 5, so the row spans x 3..13.
        int half = (y - 2) / 2;
        c.fill(8 - half, y, half * 2 + 1, 1, body);
    }
    // An ink mark on the triangle: a bar over rows 6..9 and a dot at row 11.
    c.fill(8, 6, 1, 4, pal::ink);
    c.set(8, 11, pal::ink);
    c.outline(pal::ink);
    return c;
}

Canvas flameSoldier(int frame) {
    // Frames 0 and 2 take the standing pose of rocketSoldier, and frame 1 its leg pose. None takes
    // rocketSoldier's frame 2 tip.
    Canvas c = rocketSoldier(frame == 1 ? 1 : 0);
    // The greens become orange and forest becomes wine. The rest of the design (ink, metal,
    // yellow) keeps its colours.
    c = recolour(c, pal::green, pal::orange);
    c = recolour(c, pal::forest, pal::wine);
    if (frame == 2) {
        // Frame 2 paints a 3 x 3 yellow block over the weapon's end at x 13..15, rows 8..10, with
        // a cream pixel at (15, 9).
        c.fill(13, 8, 3, 3, pal::yellow);
        c.set(15, 9, pal::cream);
    }
    return c;
}

Canvas verticalGunner(int frame) {
    Art a = {
        "......kkkk......",
        "......kgGk......",
        "......kgGk......",
        ".....kkkkkk.....",
        "....kbbbbbbk....",
        "...kbBkkkkBbk...",
        "...kbkrwrrkbk...",
        "...kbBkkkkBbk...",
        "...kbbbbbbbbk...",
        "..kkBBBBBBBBkk..",
        ".kgkBbbbbbbBkgk.",
        ".kkkBBBBBBBBkkk.",
        "...kKk....kKk...",
        "...kgk....kgk...",
        "..kkkk....kkkk..",
        "................",
    };
    // Any non-zero frame turns the top row's two middle cells yellow.
    if (frame) { a[0] = "......kyyk......"; }
    return art(a);
}

Canvas bossShot(int frame) {
    // The fans come in rows 8 pixels apart, one shot per row.
    const Colour outer[4] = {pal::pink, pal::purple, pal::red, pal::orange};
    Canvas c(8, 8);
    // Two overlapping rectangles make an 8 x 8 shape with the four corners cut off. frame & 3
    // picks its colour from outer.
    c.fill(1, 0, 6, 8, outer[frame & 3]);
    c.fill(0, 1, 8, 6, outer[frame & 3]);
    // The 2 x 2 highlight moves with the frame: frame 0 at (2, 3), frame 1 at (3, 3), frame 2 at
    // (2, 2), frame 3 at (3, 2).
    c.fill(2 + (frame & 1), 3 - (frame >> 1), 2, 2, pal::white);
    for (int i = 0; i < 8; ++i) {
        // The ink edge runs down columns 0 and 7, but in rows 0 and 7 it moves in to columns 1 and
        // 6. Together with the top and bottom runs (x 2..5) this closes a rounded outline and
        // leaves the four corner pixels clear.
        c.set(i == 0 || i == 7 ? 1 : 0, i, pal::ink);
        c.set(i == 0 || i == 7 ? 6 : 7, i, pal::ink);
    }
    c.fill(2, 0, 4, 1, pal::ink);
    c.fill(2, 7, 4, 1, pal::ink);
    return c;
}

Canvas chaser(int frame) {
    Art a = {
        "................",
        "................",
        "................",
        "....kkkkkkk.....",
        "...kmmmmmmmk....",
        "..kmmmmmmkwwk...",
        "..kmmmmmmkwkk...",
        "..kmPmmmmmmmk...",
        "..kmPPmmmmmmmk..",
        "..kmmPPmmmmrrk..",
        "..kkmmmmmmmmk...",
        "...kkkkkkkkk....",
        "...kpk...kpk....",
        "..kpk.....kpk...",
        "..kk.......kk...",
        "................",
    };
    // Frames 1 and 3 draw the legs close together. Frames 2 and above also turn the end of row 9
    // yellow.
    if (frame == 1 || frame == 3) { a[12] = "....kpk.kpk....."; a[13] = "....kpk.kpk....."; a[14] = "....kk...kk....."; }
    if (frame >= 2) a[9] = "..kmmPPmmmmyyk..";
    return art(a);
}

Canvas charger(int frame) {
    Art a = {
        "................",
        "................",
        "................",
        "................",
        "......kkkkkkk...",
        "...kkkuuuuuuuk..",
        "..kGkuuuuuuukwk.",
        ".kGGkuuuuuuuukkk",
        "kGGGkuuUuuuuuuuk",
        ".kkkuuUUuuuuuuuk",
        "...kuuuUUuuuuukk",
        "...kkuuuuuuuuk..",
        "....kUk.kUk.kUk.",
        "...kUk..kUk..kUk",
        "...kk...kk....kk",
        "................",
    };
    // Frames 1 and 2 each move the leg rows differently. Other frames keep the base legs.
    if (frame == 1) { a[12] = "....kUk.kUk.kUk."; a[13] = "....kUk.kUk.kUk."; a[14] = "....kk..kk..kk.."; }
    if (frame == 2) { a[13] = ".....kUkkUk.kUk."; a[14] = ".....kk.kk..kk.."; }
    return art(a);
}

Canvas flame(int frame) {
    static const Art f[3] = {
        {"...k....", "..kyk...", "..kyyk..", ".kyYyok.", ".koYYok.", "kooyyook", ".kroork.", "..kkkk.."},
        {"....k...", "...kyk..", "..kyyk..", ".koyYyk.", ".koYYok.", "kooyyook", ".kroork.", "..kkkk.."},
        {"........", "..k.k...", ".kykyk..", ".kyYyok.", "kooYYok.", "kooyyook", ".kroork.", "..kkkk.."},
    };
    // The three frames differ only in the shape of the tip in the top rows. The base rows are the
    // same in all of them.
    return art(f[frame % 3]);
}

Canvas nozzle() {
    return art({"........", "........", ".kkkkkk.", "kGgggssk", "kgKKKKsk", ".kggssk.", ".kkkkkk.", "........"});
}

Canvas phantom(int frame) {
    Art a = {
        "................",
        ".....kkkkkk.....",
        "....kGGwwwwk....",
        "...kGwwwwwwwk...",
        "..kGwwkkwwkkwk..",
        "..kGwwkbwwkbwk..",
        "..kGwwwwwwwwwk..",
        "..kGwwwwkkwwwk..",
        "..kGwwwwwwwwwk..",
        "..kGGwwwwwwwwk..",
        "..kGGGwwwwwwwk..",
        "..kGGGGwwwwwwk..",
        "..kGkGGGwkwwwk..",
        "..kk.kGk.kwk.k..",
        "......k...k.....",
        "................",
    };
    // Frames 1 and 2 redraw the trailing rows 12..14. Other frames keep the base rows.
    if (frame == 1) { a[12] = "..kGGkGGwwkwwk.."; a[13] = "..kk..kGk..kwk.."; a[14] = ".......k....k..."; }
    if (frame == 2) { a[12] = "..kGkGGGwkwwwk.."; a[13] = "...k.kGk.kwk.k.."; }
    return art(a);
}

Canvas medic(int frame) {
    Art a = {
        "................",
        ".....kkkkkk.....",
        "....kwwwwwwk....",
        "....kwwrrwwk....",
        "....kwrrrrwk....",
        "....kwwrrwwk....",
        "....kkkkkkkk....",
        "....kfkfffkk....",
        "....kffffffk....",
        "...kkwwwwwwkk...",
        "..kwwwwrrwwwwk..",
        "..kfkwrrrrwkfk..",
        "...kkwwrrwwkk...",
        "....kwwkkwwk....",
        "....kgk..kgk....",
        "...kkkk..kkkk...",
    };
    Canvas c = art(a);
    if (frame > 0) {
        // Frame 1 adds green marks and frames above 1 add cream ones. Each mark is a five-pixel
        // plus, centred at (1, 4) and at (14, 9), drawn outside the figure after the art is built.
        Colour glow = frame == 1 ? pal::green : pal::cream;
        c.set(1, 3, glow); c.set(1, 4, glow); c.set(0, 4, glow); c.set(2, 4, glow); c.set(1, 5, glow);
        c.set(14, 8, glow); c.set(14, 9, glow); c.set(13, 9, glow); c.set(15, 9, glow); c.set(14, 10, glow);
    }
    return c;
}

Canvas bigTurret() {
    Canvas c(32, 32);
    // The shapes are drawn back to front, each overwriting the last: base, body, highlight,
    // barrel, then the light. Yellow dots go at x 7, 11, 15, 19 and 23 along the base.
    c.fill(4, 24, 24, 8, pal::steel);
    c.fill(6, 26, 20, 4, pal::slate);
    for (int x = 7; x < 26; x += 4) c.fill(x, 27, 2, 2, pal::yellow);
    c.ellipse(16, 18, 10, 8, pal::slate);
    c.ellipse(16, 17, 8, 6, pal::silver);
    c.ellipse(14, 15, 3, 2, pal::mist);
    // The barrel runs from x 18 to the right edge at 31, and its end (x 29..31) is filled with
    // ink.
    c.fill(18, 13, 14, 5, pal::steel);
    c.fill(18, 14, 14, 2, pal::silver);
    c.fill(29, 12, 3, 7, pal::ink);
    c.disc(12, 18, 2, pal::red);
    c.set(11, 17, pal::cream);
    c.outline(pal::ink);
    return c;
}

Canvas friendBox(bool opened) {
    Canvas c(16, 16);
    c.fill(2, 6, 12, 9, pal::purple);
    c.fill(2, 6, 12, 2, pal::plum);
    c.fill(7, 6, 2, 9, pal::yellow);
    // The closed box has its pink lid across rows 4..6, with a ribbon and bow in yellow. The open
    // box draws the lid lifted to the top-left instead, with cream sparkles where the bow would
    // be.
    if (!opened) {
        c.fill(1, 4, 14, 3, pal::pink);
        c.fill(7, 4, 2, 3, pal::yellow);
        c.set(5, 2, pal::yellow); c.set(6, 3, pal::yellow); c.set(10, 2, pal::yellow); c.set(9, 3, pal::yellow);
    } else {
        c.fill(0, 1, 6, 3, pal::pink);
        c.set(8, 3, pal::cream); c.set(10, 1, pal::cream); c.set(12, 3, pal::cream);
    }
    c.outline(pal::ink);
    return c;
}

Canvas doorSegment(bool top) {
    // A 16 x 4 strip with ink ends at columns 0 and 15. The top segment is red with an orange top
    // edge. The others are slate with a silver edge and a yellow mark in the middle.
    Canvas c(16, 4);
    c.fill(1, 0, 14, 4, top ? pal::red : pal::slate);
    c.fill(1, 0, 14, 1, top ? pal::orange : pal::silver);
    c.fill(1, 3, 14, 1, pal::steel);
    c.fill(0, 0, 1, 4, pal::ink);
    c.fill(15, 0, 1, 4, pal::ink);
    if (!top) c.fill(6, 1, 4, 2, pal::yellow);
    return c;
}

Canvas debris() {
    // Stones wedged together with dark cracks between them, in the colours of the editor's block.
    struct Stone {
        int x, y, w, h;
    };
    // Stones do not overlap, so the umber background stays visible between them as the cracks.
    const Stone stones[] = {{1, 1, 6, 5}, {8, 1, 7, 4}, {1, 7, 4, 7}, {6, 6, 5, 5}, {12, 6, 3, 9}, {5, 12, 6, 3}};
    Canvas c(16, 16, pal::umber);
    for (const Stone& s : stones) {
        // Each stone is tan with a skin-coloured top row and left column and a brown bottom row.
        // For example, stone {1, 1, 6, 5} gets skin at row 1 (x 1..6) and at column 1 (rows 2..5),
        // and brown at row 5 (x 2..6).
        c.fill(s.x, s.y, s.w, s.h, pal::tan);
        c.fill(s.x, s.y, s.w, 1, pal::skin);
        c.fill(s.x, s.y + 1, 1, s.h - 1, pal::skin);
        c.fill(s.x + 1, s.y + s.h - 1, s.w - 1, 1, pal::brown);
    }
    return c;
}

namespace {

// A 16 x 16 item picture on its own, drawn procedurally from a few shapes so that each of the 24
// reads as its object.
Canvas itemPicture(int index) {
    Canvas c(16, 16);
    switch (index) {
        case 1:  // mine detector: a handle and a scanning ring
            c.fill(2, 10, 3, 5, pal::slate);
            c.line(4, 10, 9, 5, pal::silver);
            c.ring(10, 5, 4, pal::yellow);
            c.set(10, 5, pal::red);
            break;
        case 2:  // piggy bank
            c.ellipse(8, 9, 6, 4, pal::pink);
            c.fill(3, 12, 2, 3, pal::pink); c.fill(10, 12, 2, 3, pal::pink);
            c.fill(13, 8, 2, 3, rgb(0xF890D0));
            c.set(10, 7, pal::ink);
            c.fill(6, 5, 4, 1, pal::ink);
            c.fill(7, 2, 2, 3, pal::yellow);
            break;
        case 3:  // sniper scope
            c.fill(1, 7, 14, 3, pal::steel);
            c.fill(4, 4, 7, 3, pal::slate);
            c.disc(12, 5, 2, pal::cyan);
            c.fill(2, 10, 3, 4, pal::brown);
            break;
        case 4:  // night-vision goggles
            c.fill(2, 7, 12, 2, pal::steel);
            c.disc(5, 8, 3, pal::forest);
            c.disc(11, 8, 3, pal::forest);
            c.disc(5, 8, 1, pal::green);
            c.disc(11, 8, 1, pal::green);
            break;
        case 5:  // leaf
            c.ellipse(8, 7, 4, 6, pal::green);
            c.line(8, 2, 8, 14, pal::forest);
            c.line(8, 6, 11, 4, pal::forest);
            c.line(8, 9, 5, 7, pal::forest);
            break;
        case 6:  // uranium rod with its sign
            c.fill(5, 2, 6, 12, pal::green);
            c.fill(5, 2, 6, 2, pal::forest);
            c.disc(8, 8, 2, pal::yellow);
            c.set(8, 8, pal::ink);
            break;
        case 7:  // circuit board
            c.fill(2, 3, 12, 10, pal::forest);
            c.fill(5, 6, 6, 4, pal::ink);
            // Yellow pins at x 5, 7, 9 and 11 along both rows 4 and 11 of the board.
            for (int i = 0; i < 4; ++i) { c.set(4 + 2 * i + 1, 4, pal::yellow); c.set(4 + 2 * i + 1, 11, pal::yellow); }
            c.line(3, 8, 5, 8, pal::yellow);
            break;
        case 8:  // knife
            c.line(3, 12, 11, 4, pal::mist);
            c.line(4, 12, 12, 4, pal::silver);
            c.line(13, 3, 12, 4, pal::white);
            c.fill(2, 12, 3, 3, pal::brown);
            break;
        case 9:  // callback button
            c.fill(3, 10, 10, 4, pal::steel);
            c.ellipse(8, 8, 4, 3, pal::red);
            c.ellipse(7, 7, 2, 1, rgb(0xFF9090));
            break;
        case 10:  // servo feet: a metal boot with a lightning bolt and speed lines
            c.fill(5, 3, 5, 7, pal::slate);
            c.fill(5, 3, 2, 7, pal::silver);
            c.fill(5, 10, 9, 3, pal::slate);
            c.fill(5, 10, 9, 1, pal::silver);
            c.fill(4, 13, 11, 1, pal::steel);
            c.line(8, 4, 7, 7, pal::yellow);
            c.line(7, 7, 9, 7, pal::yellow);
            c.line(9, 7, 8, 10, pal::yellow);
            c.fill(0, 5, 3, 1, pal::cyan);
            c.fill(1, 8, 3, 1, pal::cyan);
            c.fill(0, 11, 3, 1, pal::cyan);
            break;
        case 11:  // multitasking: two arrows
            c.line(2, 5, 12, 5, pal::cyan); c.line(10, 3, 12, 5, pal::cyan); c.line(10, 7, 12, 5, pal::cyan);
            c.line(3, 11, 13, 11, pal::orange); c.line(3, 11, 5, 9, pal::orange); c.line(3, 11, 5, 13, pal::orange);
            break;
        case 12: case 13: case 14: case 15: {  // access cards in the zone colours
            const Colour cols[4] = {pal::blue, pal::green, pal::orange, pal::red};
            // Card 12 is blue, 13 green, 14 orange and 15 red. Each card has index - 11 white
            // ticks, from x 8 in steps of 2, so card 15 shows four ticks at x 8, 10, 12 and 14.
            c.fill(2, 4, 12, 9, cols[index - 12]);
            c.fill(3, 6, 4, 3, pal::cream);
            c.fill(8, 10, 5, 1, pal::white);
            for (int i = 0; i < index - 11; ++i) c.fill(8 + 2 * i, 5, 1, 3, pal::white);
            break;
        }
        case 16:  // protection: a heart
            c.disc(5, 6, 3, pal::red); c.disc(10, 6, 3, pal::red);
            // Under the two discs, each row is one pixel narrower on each side: row 7 spans x
            // 2..13, and row 12 spans x 7..8.
            for (int y = 7; y < 14; ++y) c.fill(2 + (y - 7), y, 12 - 2 * (y - 7), 1, pal::red);
            c.set(4, 5, pal::white);
            break;
        case 17:  // battery
            c.fill(4, 3, 8, 11, pal::steel);
            c.fill(6, 1, 4, 2, pal::silver);
            c.fill(5, 8, 6, 5, pal::green);
            c.fill(5, 4, 6, 4, pal::forest);
            break;
        case 18:  // map
            c.fill(2, 3, 12, 10, pal::cream);
            c.line(2, 3, 2, 12, pal::tan); c.line(6, 3, 6, 12, pal::tan); c.line(10, 3, 10, 12, pal::tan);
            c.line(3, 10, 12, 5, pal::red);
            c.set(12, 5, pal::ink);
            break;
        case 19:  // force field
            c.ring(8, 8, 6, pal::cyan);
            c.ring(8, 8, 4, pal::teal);
            c.disc(8, 8, 2, pal::white);
            break;
        case 20:  // transport capsule
            c.ellipse(8, 8, 4, 6, pal::silver);
            c.ellipse(8, 6, 2, 2, pal::cyan);
            c.fill(5, 13, 6, 2, pal::orange);
            break;
        case 21:  // atomic power
            c.disc(8, 8, 2, pal::yellow);
            // The ellipse in kClear erases a horizontal band across the first disc before the ring
            // and the crossing lines are drawn.
            c.ellipse(8, 8, 6, 2, kClear); c.ring(8, 8, 6, pal::green);
            c.line(3, 3, 13, 13, pal::green); c.line(3, 13, 13, 3, pal::green);
            // The yellow centre is drawn again last, so it sits over the crossing lines and the
            // cleared band.
            c.disc(8, 8, 2, pal::yellow);
            break;
        case 22:  // magnet
            c.fill(3, 3, 3, 9, pal::red); c.fill(10, 3, 3, 9, pal::red);
            c.fill(3, 11, 10, 3, pal::red);
            c.fill(3, 3, 3, 3, pal::mist); c.fill(10, 3, 3, 3, pal::mist);
            break;
        case 23:  // twin shot
            c.fill(2, 4, 10, 3, pal::cyan); c.fill(12, 4, 2, 3, pal::white);
            c.fill(2, 9, 10, 3, pal::cyan); c.fill(12, 9, 2, 3, pal::white);
            break;
        case 24:  // four-leaf clover
            c.disc(5, 5, 2, pal::green); c.disc(10, 5, 2, pal::green);
            c.disc(5, 10, 2, pal::green); c.disc(10, 10, 2, pal::green);
            c.line(8, 8, 11, 14, pal::forest);
            break;
        default:
            c.disc(8, 8, 4, pal::silver);
            break;
    }
    c.outline(pal::ink);
    return c;
}

}  // namespace

// Public entry point for the item pictures. It returns exactly what itemPicture draws.
Canvas item(int index) { return itemPicture(index); }

Canvas weaponIcon(int kind) {
    Canvas c(16, 16);
    // Every icon starts as a night-coloured panel and ends with a silver frame. Kinds 1..6 add a
    // symbol, and any other kind gives just the panel and frame.
    c.fill(1, 1, 14, 14, pal::night);
    switch (kind) {
        case 1: c.fill(3, 7, 9, 3, pal::red); c.fill(12, 7, 2, 3, pal::silver); c.fill(1, 6, 2, 5, pal::orange); break;
        case 2: c.fill(2, 7, 12, 2, pal::cyan); c.fill(2, 6, 2, 4, pal::white); break;
        case 3: c.ellipse(8, 10, 5, 2, pal::steel); c.set(8, 8, pal::red); break;
        case 4: c.fill(5, 4, 6, 10, pal::orange); c.fill(6, 2, 4, 3, pal::yellow); break;
        case 5: c.disc(8, 8, 4, pal::purple); c.disc(8, 8, 2, pal::pink); break;
        // Four arms from the centre (8, 8): i = 0 ends at (8, 3), i = 1 at (3, 8), i = 2 at (8,
        // 13) and i = 3 at (13, 8).
        case 6: for (int i = 0; i < 4; ++i) c.line(8, 8, i % 2 ? 3 + 10 * (i / 2) : 8, i % 2 ? 8 : 3 + 10 * (i / 2), pal::silver);
                c.disc(8, 8, 1, pal::yellow); break;
    }
    c.frame(0, 0, 16, 16, pal::silver);
    return c;
}

Canvas weaponShot(int kind, int frame) {
    Canvas c(16, 16);
    switch (kind) {
        // Kind 3 reuses the mine frame and swaps pal::red for cyan. Only cells equal to pal::red
        // change, which in the mine's art are the 'r' cells of its lit frame.
        case 3: c = mine(frame); c = recolour(c, pal::red, pal::cyan); break;
        case 4:  // rising flame pillar base, 16 x 8
            // Kind 4 replaces the canvas with a 16 x 8 one, so this shot is half the height of the
            // others.
            c = Canvas(16, 8);
            c.fill(3, 0, 10, 8, pal::orange); c.fill(5, 0, 6, 8, pal::yellow); c.fill(7, 0, 2, 8, pal::cream);
            break;
        case 5: c.disc(8, 8, 4, pal::purple); c.disc(8, 8, 2, pal::pink); c.set(7, 7, pal::white); break;
        case 6:
            c.line(2, 8, 14, 8, pal::silver); c.line(8, 2, 8, 14, pal::silver);
            c.line(4, 4, 12, 12, pal::mist); c.line(4, 12, 12, 4, pal::mist);
            c.disc(8, 8, 1, pal::yellow);
            break;
    }
    // Kinds without a case keep the empty 16 x 16 canvas before this outline.
    c.outline(pal::ink);
    return c;
}

}  // namespace artgen::sprites
