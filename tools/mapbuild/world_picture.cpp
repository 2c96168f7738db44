// Draws the world picture: blocks as small coloured cells, rooms on a grid with their labels.

#include "tools/mapbuild/world_picture.h"

#include "tools/bankbuild/picture.h"

#include <cstdio>
#include <cstring>

namespace {

// Each block is drawn BLOCK_W x BLOCK_H pixels; each room cell adds a LABEL_H label strip above
// the blocks and a GAP after it in both directions.
constexpr int BLOCK_W = 6;
constexpr int BLOCK_H = 12;
constexpr int LABEL_H = 9;
constexpr int GAP = 3;
constexpr int ROOM_W = ROOM_BLOCKS_X * BLOCK_W;
constexpr int ROOM_H = ROOM_BLOCKS_Y * BLOCK_H;
constexpr int CELL_W = ROOM_W + GAP;
constexpr int CELL_H = ROOM_H + LABEL_H + GAP;

// Background tints of the ten built-in tileset slots (and the custom one).
const uint32_t SLOT_TINT[10] = {0x3A4A5A, 0x1A1A1A, 0x3A5A6A, 0x5A4A3A, 0x2A5A2A,
                                0x5A3A5A, 0x101830, 0x6A4A5A, 0x4A4A4A, 0x5A4A2A};

// 3 x 5 digits, a comma and a few letters for the labels; each row is three bits, high bit left.
int glyphRows(char c, int row)
{
    // Each character is one row, a 0..7 mask: '1' is "26227", so row 0 lights only the middle
    // pixel.
    static const char* const digits[10] = {"75557", "26227", "71747", "71717", "55711",
                                           "74717", "74757", "71111", "75757", "75717"};
    if (c >= '0' && c <= '9')
        return digits[c - '0'][row] - '0';
    switch (c) {
    case ',': return "00012"[row] - '0';
    case '$': return "37676"[row] - '0';
    case 'i': return "20222"[row] - '0';
    // Characters without a glyph draw nothing, yet text() still advances past them.
    default: return 0;
    }
}

void put(Picture& p, int x, int y, uint32_t rgb)
{
    // Clips silently, so labels and markers may run off the picture's edge.
    if (x < 0 || y < 0 || x >= p.width || y >= p.height)
        return;
    uint8_t* px = p.at(x, y);
    // rgb is 0xRRGGBB, written with full alpha.
    px[0] = uint8_t(rgb >> 16);
    px[1] = uint8_t(rgb >> 8);
    px[2] = uint8_t(rgb);
    px[3] = 255;
}

void fill(Picture& p, int x, int y, int w, int h, uint32_t rgb)
{
    for (int j = 0; j < h; j++)
        for (int i = 0; i < w; i++)
            put(p, x + i, y + j, rgb);
}

void text(Picture& p, int x, int y, const char* s, uint32_t rgb)
{
    // Glyphs are three pixels wide and step by four, leaving one blank column between them; 4 >> b
    // picks column b, high bit left.
    for (; *s; s++, x += 4)
        for (int row = 0; row < 5; row++)
            for (int b = 0; b < 3; b++)
                if (glyphRows(*s, row) & (4 >> b))
                    put(p, x + b, y + row, rgb);
}

// Colour of a mob or item spawn: friendly things green, the hero's keys blue, foes red.
uint32_t spawnColour(int code)
{
    switch (code) {
    case 21: case 31: return 0x40FF40;
    case 23: return 0xFFFF40;
    case 27: return 0x4080FF;
    case 28: return 0xFF00FF;
    case 13: case 30: return 0xC08040;
    case 22: return 0xFF8000;
    case 38: return 0x80FFC0;
    default: return 0xFF3030;
    }
}

void drawBlock(Picture& p, int x, int y, int code, uint32_t tint)
{
    const uint32_t rock = 0x8A8F99, floorCol = 0xE0E0E0, ladder = 0xC08030;
    // Solid codes are plain grey with no tileset tint; every other code first gets the tint, then
    // its own marks.
    switch (code) {
    case BLOCK_ROCK: case BLOCK_WALL: case BLOCK_SOLID:
        fill(p, x, y, BLOCK_W, BLOCK_H, rock);
        return;
    default: break;
    }
    fill(p, x, y, BLOCK_W, BLOCK_H, tint);
    switch (code) {
    case BLOCK_AIR: return;
    case BLOCK_FIRE: fill(p, x, y + BLOCK_H - 3, BLOCK_W, 3, 0xFF6000); return;
    case BLOCK_SHOP: fill(p, x, y + 2, BLOCK_W, BLOCK_H - 2, 0x3060FF); return;
    case BLOCK_LADDER_FOOT: case BLOCK_LADDER:
        // With BLOCK_H 12, rungs fall on rows 0, 3, 6 and 9; a ladder foot adds a floor line at
        // the bottom.
        for (int j = 0; j < BLOCK_H; j += 3)
            fill(p, x + 1, y + j, BLOCK_W - 2, 1, ladder);
        if (code == BLOCK_LADDER_FOOT)
            fill(p, x, y + BLOCK_H - 1, BLOCK_W, 1, floorCol);
        return;
    case BLOCK_LADDER_TOP: fill(p, x + 1, y + BLOCK_H - 1, BLOCK_W - 2, 1, ladder); return;
    default: break;
    }
    // All remaining codes get a floor line; only codes from BLOCK_MOB_FIRST up also get a spawn
    // marker above it.
    fill(p, x, y + BLOCK_H - 1, BLOCK_W, 1, floorCol);
    if (code >= BLOCK_MOB_FIRST)
        fill(p, x + 1, y + BLOCK_H - 6, BLOCK_W - 2, 4, spawnColour(code));
}

} // namespace

void drawWorldPicture(const t_map& map, const std::string& path)
{
    // The extra GAP gives the right and bottom edges the same margin as the left and top.
    Picture pic(WORLD_ROOMS_X * CELL_W + GAP, WORLD_ROOMS_Y * CELL_H + GAP);
    fill(pic, 0, 0, pic.width, pic.height, 0x000000);
    for (int rx = 0; rx < WORLD_ROOMS_X; rx++)
        for (int ry = 0; ry < WORLD_ROOMS_Y; ry++) {
            const int i = roomIndexOf(rx, ry);
            // Room 2 across starts at GAP + 2 * CELL_W.
            const int ox = GAP + rx * CELL_W, oy = GAP + ry * CELL_H;
            char label[32];
            std::snprintf(label, sizeof label, "%d,%d", rx, ry);
            // Every room read from a source has a nonzero flag byte after deriveExitFlags, so only
            // unnamed rooms get the grey label.
            const bool used = map.roomFlags[i] != 0;
            text(pic, ox, oy, label, used ? 0xFFFFFF : 0x606060);
            // Item and price labels sit at fixed offsets 28 and 56 pixels right of the room label.
            if (map.roomItem[i]) {
                std::snprintf(label, sizeof label, "i%d", map.roomItem[i]);
                text(pic, ox + 28, oy, label, 0x40FF40);
            }
            if (map.roomPrice[i]) {
                std::snprintf(label, sizeof label, "$%d", map.roomPrice[i]);
                text(pic, ox + 56, oy, label, 0x6080FF);
            }
            const int slot = roomTilesetSlot(map.roomTileset[i]);
            // Slots from 10 up have no entry in SLOT_TINT and get a neutral grey.
            const uint32_t tint = slot < 10 ? SLOT_TINT[slot] : 0x404040;
            for (int c = 0; c < ROOM_BLOCKS_X; c++)
                for (int r = 0; r < ROOM_BLOCKS_Y; r++)
                    drawBlock(pic, ox + c * BLOCK_W, oy + LABEL_H + r * BLOCK_H,
                              map.block(rx * ROOM_BLOCKS_X + c, ry * ROOM_BLOCKS_Y + r), tint);
            // The start and capsule points.
            for (int k = 0; k < 2; k++) {
                const uint8_t* pt = k == 0 ? map.start : map.capsule;
                // A point is drawn only in the room it names; 16 x-units and 32 y-units map to one
                // block, multiplied before dividing, so x 80 becomes 80 * 6 / 16 = 30 pixels, the
                // start of block 5.
                if (pt[0] == rx && pt[1] == ry)
                    fill(pic, ox + pt[2] * BLOCK_W / 16, oy + LABEL_H + pt[3] * BLOCK_H / 32, 4, 4,
                         k == 0 ? 0x00FFFF : 0xFF80FF);
            }
        }
    writePng(path, pic);
}
