// The ten built-in tilesets and the editable custom one. Every tileset's texture 0 holds the eight
// tile kinds at the places the tileset editor reads and writes them (half resolution, 2 + x,
// row(kind) + y), so applying or copying a tileset is a plain picture copy; the built-in banks
// also hold the room pieces at full resolution beside them.
#include <cmath>
#include <string>

#include "tools/artgen/banks.h"
#include "tools/artgen/palette.h"

namespace artgen {
namespace {

struct Theme {
    const char* name;
    Colour wallLight, wallMid, wallDark;  // the rock
    Colour back, backLine;                // the room's back wall
    Colour floorTop, floorBody;           // ground and platforms
    Colour accent;
    int pattern;                          // how the wall is cut into pieces
};

const Theme kThemes[11] = {
    {"back_center", rgb(0x8898C8), rgb(0x5A6498), rgb(0x343A64), rgb(0x23243E), rgb(0x30325A), rgb(0xC8D0E8), rgb(0x5E6488), rgb(0x5CDCF4), 0},
    {"back_pipes", rgb(0x5EA070), rgb(0x346848), rgb(0x1C3A28), rgb(0x121E18), rgb(0x1E3024), rgb(0x98C8A0), rgb(0x3C5C48), rgb(0xF8DC48), 1},
    {"back_hexagons", rgb(0xB080E0), rgb(0x7048A8), rgb(0x3E2468), rgb(0x201438), rgb(0x30205A), rgb(0xE0C8FF), rgb(0x6A4C9C), rgb(0xF060B8), 2},
    {"back_tetris", rgb(0xF08C60), rgb(0xC05838), rgb(0x6E2C20), rgb(0x1E1A2C), rgb(0x2A2440), rgb(0xF8DC48), rgb(0x8C5A30), rgb(0x4CC050), 3},
    {"back_plants", rgb(0x80C060), rgb(0x4C8C3C), rgb(0x265020), rgb(0x162418), rgb(0x223A24), rgb(0xC0E080), rgb(0x6A5030), rgb(0xF060B8), 4},
    {"back_panels", rgb(0xF0B060), rgb(0xC07C30), rgb(0x70441A), rgb(0x2A1E1A), rgb(0x3C2C22), rgb(0xFFE0A0), rgb(0x8A5A30), rgb(0x3C7CE8), 0},
    {"back_pasillo", rgb(0xA0A8C0), rgb(0x687088), rgb(0x383C50), rgb(0x0C0C18), rgb(0x181828), rgb(0xD0D8F0), rgb(0x50586C), rgb(0xE0383C), 5},
    {"back_nursery", rgb(0xF0A8C8), rgb(0xC07098), rgb(0x703C5C), rgb(0x2A2034), rgb(0x3A2C48), rgb(0xFFE0F0), rgb(0x9A6080), rgb(0x5CDCF4), 2},
    {"back_wip", rgb(0xF8DC48), rgb(0xB89820), rgb(0x5E4C10), rgb(0x1E1C18), rgb(0x2C2A22), rgb(0xF8F0C0), rgb(0x404040), rgb(0x141414), 6},
    {"back_warehouse", rgb(0xC09060), rgb(0x8A6038), rgb(0x4C3018), rgb(0x201A16), rgb(0x302620), rgb(0xE0C090), rgb(0x6A4A28), rgb(0xE0383C), 7},
    {"back_custom", rgb(0x98A0C0), rgb(0x5E6488), rgb(0x3C3F5C), rgb(0x24223A), rgb(0x2E2C48), rgb(0xC8D0E8), rgb(0x5E6488), rgb(0x4CC050), 0},
};

// Rows of the eight kinds in the editable picture, and their sizes.
const int kKindRow[8] = {2, 110, 122, 38, 74, 134, 146, 158};
const int kKindW[8] = {32, 16, 16, 8, 32, 16, 16, 16};
const int kKindH[8] = {32, 8, 8, 32, 32, 8, 8, 8};

Canvas wallTile(const Theme& t) {
    Canvas c(32, 32, t.wallMid);
    switch (t.pattern) {
        case 1:  // pipes
            for (int x = 0; x < 32; x += 8) {
                c.fill(x + 1, 0, 6, 32, t.wallMid);
                c.fill(x + 2, 0, 2, 32, t.wallLight);
                c.fill(x + 6, 0, 1, 32, t.wallDark);
                c.fill(x, 0, 1, 32, t.wallDark);
            }
            c.fill(0, 12, 32, 3, t.wallDark);
            c.fill(0, 12, 32, 1, t.wallLight);
            break;
        case 2:  // hexagons
            c.fill(0, 0, 32, 32, t.wallDark);
            for (int row = 0; row < 3; ++row)
                for (int col = 0; col < 3; ++col) {
                    int cx = col * 16 + (row % 2) * 8, cy = row * 14 + 2;
                    for (int y = 0; y < 12; ++y) {
                        int inset = y < 3 ? 3 - y : y > 8 ? y - 8 : 0;
                        c.fill(cx - 7 + inset, cy + y, 14 - 2 * inset, 1, y < 2 ? t.wallLight : t.wallMid);
                    }
                }
            break;
        case 3: {  // tetris: bricks of several colours
            const Colour cols[4] = {t.wallMid, t.accent, t.floorTop, t.wallLight};
            for (int by = 0; by < 4; ++by)
                for (int bx = 0; bx < 4; ++bx) {
                    Colour col = cols[(bx * 3 + by * 5) % 4];
                    c.fill(bx * 8, by * 8, 8, 8, col);
                    c.fill(bx * 8, by * 8, 8, 1, mix(col, pal::white, 0.4f));
                    c.fill(bx * 8, by * 8, 1, 8, mix(col, pal::white, 0.4f));
                    c.fill(bx * 8, by * 8 + 7, 8, 1, darker(col, 0.5f));
                    c.fill(bx * 8 + 7, by * 8, 1, 8, darker(col, 0.5f));
                }
            break;
        }
        case 4:  // plants: stone with vines
            for (int by = 0; by < 4; ++by)
                for (int bx = 0; bx < 2; ++bx) {
                    int ox = (by % 2) * 8;
                    c.frame(bx * 16 + ox, by * 8, 16, 8, t.wallDark);
                }
            c.line(4, 0, 8, 31, t.accent == pal::pink ? rgb(0x2E8C38) : t.accent);
            c.line(22, 0, 18, 31, rgb(0x2E8C38));
            for (int y = 3; y < 32; y += 6) { c.set(7 + y / 10, y, rgb(0x60D060)); c.set(19 - y / 12, y + 2, rgb(0x60D060)); }
            break;
        case 5:  // corridor hull plates
            c.fill(0, 0, 32, 32, t.wallDark);
            c.fill(1, 1, 30, 14, t.wallMid);
            c.fill(1, 17, 30, 14, t.wallMid);
            c.fill(1, 1, 30, 1, t.wallLight);
            c.fill(1, 17, 30, 1, t.wallLight);
            c.set(3, 3, t.accent); c.set(28, 19, t.accent);
            break;
        case 6:  // work in progress: hazard stripes
            for (int y = 0; y < 32; ++y)
                for (int x = 0; x < 32; ++x) c.set(x, y, ((x + y) / 6) % 2 ? t.wallLight : t.accent);
            c.frame(0, 0, 32, 32, t.wallDark);
            break;
        case 7:  // warehouse crates
            for (int by = 0; by < 2; ++by)
                for (int bx = 0; bx < 2; ++bx) {
                    int x = bx * 16, y = by * 16;
                    c.fill(x, y, 16, 16, t.wallMid);
                    c.frame(x, y, 16, 16, t.wallDark);
                    c.frame(x + 1, y + 1, 14, 14, t.wallLight);
                    c.line(x + 2, y + 2, x + 13, y + 13, t.wallDark);
                    c.line(x + 2, y + 13, x + 13, y + 2, t.wallDark);
                }
            break;
        default:  // riveted panels
            c.frame(0, 0, 32, 32, t.wallDark);
            c.fill(1, 1, 30, 1, t.wallLight);
            c.fill(1, 1, 1, 30, t.wallLight);
            c.fill(16, 1, 1, 30, t.wallDark);
            c.fill(1, 16, 30, 1, t.wallDark);
            for (int y : {4, 20})
                for (int x : {4, 12, 20, 28}) c.set(x, y, t.wallLight);
            break;
    }
    return c;
}

Canvas groundTile(const Theme& t) {
    Canvas c(16, 8, t.floorBody);
    c.fill(0, 0, 16, 2, t.floorTop);
    c.fill(0, 2, 16, 1, mix(t.floorTop, t.floorBody, 0.5f));
    c.fill(0, 7, 16, 1, darker(t.floorBody, 0.5f));
    c.set(3, 4, darker(t.floorBody, 0.6f));
    c.set(11, 5, darker(t.floorBody, 0.6f));
    return c;
}

Canvas ceilingTile(const Theme& t) {
    Canvas c(16, 8);
    c.fill(0, 0, 16, 4, t.wallDark);
    c.fill(0, 4, 16, 2, t.wallMid);
    for (int x = 1; x < 16; x += 4) c.fill(x, 6, 2, 2, t.wallDark);
    return c;
}

Canvas wallEdgeTile(const Theme& t) {
    Canvas c(8, 32, t.wallMid);
    c.fill(0, 0, 2, 32, t.wallLight);
    c.fill(6, 0, 2, 32, t.wallDark);
    for (int y = 3; y < 32; y += 8) c.set(3, y, t.wallLight);
    return c;
}

Canvas backgroundTile(const Theme& t) {
    Canvas c(32, 32, t.back);
    c.frame(0, 0, 32, 32, t.backLine);
    c.fill(15, 0, 2, 32, t.backLine);
    c.set(4, 4, mix(t.backLine, pal::white, 0.2f));
    c.set(27, 27, mix(t.backLine, pal::white, 0.2f));
    c.fill(6, 20, 6, 1, t.backLine);
    return c;
}

Canvas ladderTile(const Theme& t) {
    Canvas c(16, 8);
    c.fill(2, 0, 2, 8, t.floorTop);
    c.fill(12, 0, 2, 8, t.floorTop);
    c.fill(4, 3, 8, 2, t.floorBody);
    c.fill(4, 3, 8, 1, t.floorTop);
    return c;
}

Canvas platformTile(const Theme& t, bool falling) {
    Canvas c(16, 8);
    c.fill(0, 0, 16, 4, falling ? t.accent : t.floorTop);
    c.fill(0, 3, 16, 1, falling ? darker(t.accent, 0.6f) : t.floorBody);
    for (int x = 2; x < 16; x += 4) c.fill(x, 4, 1, falling ? 1 : 3, falling ? darker(t.accent, 0.6f) : t.floorBody);
    if (falling) { c.set(3, 1, pal::ink); c.set(8, 2, pal::ink); c.set(12, 1, pal::ink); }
    return c;
}

Canvas kind(const Theme& t, int k) {
    switch (k) {
        case 0: return wallTile(t);
        case 1: return groundTile(t);
        case 2: return ceilingTile(t);
        case 3: return wallEdgeTile(t);
        case 4: return backgroundTile(t);
        case 5: return ladderTile(t);
        case 6: return platformTile(t, false);
        default: return platformTile(t, true);
    }
}

// Underside of a floor block (even / odd column) and the four inner corners of the rock.
Canvas underside(const Theme& t, bool odd) {
    Canvas c(16, 8);
    c.fill(0, 0, 16, 3, darker(t.floorBody, 0.55f));
    c.fill(odd ? 8 : 0, 3, 8, 2, darker(t.floorBody, 0.4f));
    return c;
}

Canvas corner(const Theme& t, int which) {
    Canvas c(8, 8);
    // A bevel in the rock colour where two rock faces meet.
    for (int i = 0; i < 8; ++i) c.fill(0, i, 8 - i, 1, t.wallMid);
    c.line(0, 7, 7, 0, t.wallLight);
    Canvas o = c;
    if (which & 1) o = o.flippedX();
    if (which & 2) {
        Canvas f(8, 8);
        for (int y = 0; y < 8; ++y)
            for (int x = 0; x < 8; ++x) f.set(x, 7 - y, o.get(x, y));
        o = f;
    }
    return o;
}

// The observation deck seen through big windows onto the stars (the comic's view of the deck).
Canvas corridorView(const Theme& t) {
    Canvas c(256, 168);
    c.fill(0, 0, 256, 168, t.wallMid);
    for (int y = 0; y < 168; y += 24) c.fill(0, y, 256, 1, t.wallDark);
    for (int x = 0; x < 256; x += 32) c.fill(x, 0, 1, 168, t.wallDark);
    for (int w = 0; w < 4; ++w) {
        int x = 12 + w * 64;
        c.fill(x - 2, 22, 44, 76, t.wallDark);
        c.fill(x, 24, 40, 72, kClear);
        c.fill(x - 2, 96, 44, 3, t.wallLight);
    }
    c.fill(0, 140, 256, 28, t.wallDark);
    c.fill(0, 140, 256, 2, t.wallLight);
    for (int x = 8; x < 256; x += 24) c.fill(x, 150, 8, 3, t.accent);
    return c;
}

// What the game draws over every observation-deck room (slot 6's image 0, at (0, 24), a texel a
// screen pixel): the hull pillars that close the deck at both sides, over the room's outer rock
// columns. Everything else is clear, so that the room's ladders, floors, walls, booth and items
// show; the map builder refuses a deck room with any of them under an opaque texel.
Canvas corridorFrame(const Theme& t) {
    Canvas c(256, 168);
    for (int side = 0; side < 2; ++side) {
        const int x = side ? 248 : 0;
        c.fill(x, 0, 8, 128, t.wallDark);
        c.fill(x + 1, 0, 6, 128, t.wallMid);
        c.fill(x + (side ? 5 : 1), 0, 1, 128, t.wallLight);
        for (int y = 12; y < 128; y += 24) {
            c.fill(x + 1, y, 6, 1, t.wallDark);
            c.set(x + 3, y + 4, t.wallLight);
        }
        c.fill(x + 3, 58, 2, 4, t.accent);
    }
    return c;
}

}  // namespace

Canvas tilesetPiece(int slot, int k) { return kind(kThemes[slot == 15 ? 10 : slot], k); }
Canvas deckWindows() { return corridorView(kThemes[6]); }

const char* tilesetName(int slot) { return kThemes[slot == 15 ? 10 : slot].name; }

Bank buildTileset(int slot) {
    const Theme& t = kThemes[slot == 15 ? 10 : slot];
    Bank bank;
    bank.name = t.name;
    bank.fixedLayout = true;
    int tex = bank.addTexture(256, 256, 4);
    Canvas& pic = bank.textures[tex].pixels;
    for (int k = 0; k < 8; ++k) pic.blit(kind(t, k), 2, kKindRow[k]);

    if (slot == 15) {
        for (int k = 0; k < 8; ++k)
            bank.addRect(tex, 2, kKindRow[k], 2 + kKindW[k], kKindRow[k] + kKindH[k], "kind_" + std::to_string(k));
        // Rewritten at start-up into the two halves of the background kind.
        bank.addRect(tex, 2, kKindRow[4], 18, kKindRow[4] + 32, "background_left");
        bank.addRect(tex, 18, kKindRow[4], 34, kKindRow[4] + 32, "background_right");
        return bank;
    }

    // Room pieces at two texels per screen pixel, beside the kinds.
    auto place = [&](int x, int y, const Canvas& c, const std::string& label) {
        return bank.placeAt(tex, x, y, c.scaled(2), label);
    };
    if (slot == 6) {
        int view = bank.addTexture(256, 256, 4);
        bank.placeAt(view, 0, 0, corridorFrame(t), "corridor_frame");
    } else {
        place(40, 2, kind(t, 0), "wall");
    }
    place(40, 70, underside(t, false), "floor_under_even");
    place(76, 70, underside(t, true), "floor_under_odd");
    place(112, 70, kind(t, 1), "floor");
    place(108, 2, kind(t, 4), "background");
    place(148, 70, kind(t, 2), "ceiling_edge");
    place(184, 70, kind(t, 6), "platform");
    place(176, 2, kind(t, 3), "wall_edge");
    for (int i = 0; i < 4; ++i) place(40 + 20 * i, 90, corner(t, i), "corner_" + std::to_string(i));
    place(120, 90, kind(t, 5), "ladder");
    place(156, 90, kind(t, 7), "falling_platform");
    if (slot == 6) place(40, 2, kind(t, 0), "wall");  // the corridor's own wall, for the editor's view
    return bank;
}

}  // namespace artgen
