/*
 * Draws text and screen furniture from misc-bank images and plain sprites. drawText walks a byte
 * string cell by cell. A typing clock shared across calls decides how many cells appear, and a
 * two-line column mask picks compact marked capitals under a line above. setScreenLayout chooses
 * the window rectangle and the part of the drawing space shown there, so it must run before the
 * drawing it frames.
 */
#include "game/core/text.h"

#include "engine/platform/timer.h"
#include "engine/render/sprite.h"
#include "engine/render/sprite_batch.h"
#include "engine/render/viewport.h"
#include "engine/util/tools.h"
#include "game/core/app_globals.h"
#include "game/core/image_banks.h"
#include "game/core/settings.h"
#include "game/core/sound_manager.h"
#include "game/core/sprite_recorder.h"

#include <cmath>
#include <cstdint>
#include <cstring>

// Typing progress shared by every typed text; only drawText advances it and only resetTextTyping
// rewinds it.
float textTypingClock = 0;
// Byte index where typing last stopped; the typing sound plays only when it changes, so a stalled
// text stays silent.
int textTypedCount = 0;

namespace {

constexpr float glyphTime = 0.055f;

enum MiscImage {
    IMG_BAR_LEFT = 27,
    IMG_BAR_RIGHT = 28,
    IMG_BAR_BEYOND = 29,
    IMG_BAR_FILLED = 59,
    IMG_BAR_EMPTY = 63,
    IMG_BOX_TOP_LEFT = 85,
    IMG_BOX_TOP_RIGHT = 86,
    IMG_BOX_BOTTOM_RIGHT = 87,
    IMG_BOX_BOTTOM_LEFT = 88,
    IMG_BOX_HORIZONTAL = 89,
    IMG_BOX_VERTICAL = 90,
};

// Cells that hold a glyph on the line above and on this one, by pen column.
struct t_glyphRows {
    static constexpr int COLUMNS = 64;
    uint64_t above = 0, here = 0;

    void newLine()
    {
        above = here;
        here = 0;
    }
    // Columns past the record count as taken: a mark there keeps to its cell.
    bool takenAbove(int column) const { return column < 0 || column >= COLUMNS || ((above >> column) & 1) != 0; }
    void take(int column)
    {
        if (column >= 0 && column < COLUMNS)
            here |= uint64_t(1) << column;
    }
};

void drawGlyph(int image, float x, float y, unsigned colour, float scale)
{
    t_sprite s;
    s.reset();
    s.setImage(&bankMisc, image);
    s.setPosition(x, y);
    s.setColor(colour);
    if (scale != 1)
        s.setScale(scale);
    drawSprite(s);
}

void drawMiscImage(int image, float x, float y, float scaleX = 1, float scaleY = 1)
{
    t_sprite s;
    s.reset();
    s.setImage(&bankMisc, image);
    s.setPosition(x, y);
    if (scaleX != 1 || scaleY != 1)
        s.setScales(scaleX, scaleY);
    drawSprite(s);
}

} // namespace

void resetTextTyping() { textTypingClock = 0; }

// Returns 0 for a null text or when typing stops it, 1 for an empty text, else the number of
// lines.
int drawText(const char* text, int x, int y, int typing, unsigned colour, int flags)
{
    if (!text)
        return 0;
    // TEXT_SLOW runs the clock at a third of the normal rate.
    if (typing)
        textTypingClock += frameTime.dt * ((flags & TEXT_SLOW) ? 0.5f : 1.5f);
    // Centring moves the start back 4 per byte, counting line breaks and ';' spacers, even for
    // TEXT_HALF's 4-wide cells.
    if (flags & TEXT_CENTRE)
        x -= 4 * int(std::strlen(text));
    if (!text[0])
        return 1;
    const int step = (flags & TEXT_HALF) ? 4 : 8;
    const int firstY = y;
    int lineStart = x, penX = x, lines = 1;
    float glyphDue = 0;
    t_glyphRows rows;
    for (int i = 0; text[i]; i++) {
        const unsigned char b = (unsigned char)text[i];
        // Spaces add glyph time but never stall. Example: at clock 0.12, cells due at 0, 0.055 and
        // 0.11 are drawn, and the fourth, due at 0.165, returns 0.
        if (typing && textTypingClock < glyphDue && b != ' ') {
            if (i != textTypedCount)
                soundManager.playSfx(SFX_TYPING);
            textTypedCount = i;
            return 0;
        }
        // With TEXT_INDENT, lines after the first take the indent colour and start 16 further
        // right; the indent is added once, while y still equals firstY.
        if (b == '\\' || b == '\r') {
            if (flags & TEXT_INDENT) {
                colour = TEXT_INDENT_COLOUR;
                if (y == firstY)
                    lineStart += 16;
            }
            y += 8;
            lines++;
            penX = lineStart;
            rows.newLine();
            continue;
        }
        // ';' and control bytes leave an empty cell: no glyph time is added, and the column stays
        // free for marks on the line below.
        if (b == ';' || b < 32) {
            penX += step;
            continue;
        }
        glyphDue += glyphTime;
        // Counted from x rather than lineStart, so an indented line compares with the glyphs right
        // above it.
        const int column = (penX - x) / step;
        const float scale = (flags & TEXT_HALF) ? 0.5f : 1.0f;
        const int image = glyphImage(b);
        const t_markedGlyph* marked = markedGlyph(image);
        // Full-size lines are one cell apart: under a glyph a mark keeps to its cell's top.
        const bool underGlyph = marked && !(flags & TEXT_HALF) && rows.takenAbove(column);
        if (b != ' ')
            rows.take(column);
        drawGlyph(underGlyph ? marked->compactLetter : image, float(penX), float(y), colour, scale);
        if (marked)
            drawGlyph(marked->mark, float(penX), float(y) - (underGlyph ? 0.5f : 1.0f) * scale, colour, scale);
        penX += step;
    }
    return lines;
}

// w and h count inner 8-wide cells: corners sit at x, y and at x+8w+8, y+8h+8, and edges are
// stretched w or h times between them. The fill is drawn first so the frame lies over it.
void drawBox(int x, int y, int w, int h, int fill)
{
    if (fill) {
        t_sprite s;
        s.reset();
        s.setSize(float(16 * w), float(16 * h));
        s.setColor(0);
        s.setPosition(float(x + 8), float(y + 8));
        drawSprite(s);
    }
    const int right = x + 8 * w + 8, bottom = y + 8 * h + 8;
    drawMiscImage(IMG_BOX_TOP_LEFT, float(x), float(y));
    drawMiscImage(IMG_BOX_TOP_RIGHT, float(right), float(y));
    drawMiscImage(IMG_BOX_BOTTOM_RIGHT, float(right), float(bottom));
    drawMiscImage(IMG_BOX_BOTTOM_LEFT, float(x), float(bottom));
    drawMiscImage(IMG_BOX_HORIZONTAL, float(x + 8), float(y), float(w), 1);
    drawMiscImage(IMG_BOX_HORIZONTAL, float(x + 8), float(bottom), float(w), 1);
    drawMiscImage(IMG_BOX_VERTICAL, float(x), float(y + 8), 1, float(h));
    drawMiscImage(IMG_BOX_VERTICAL, float(right), float(y + 8), 1, float(h));
}

// tail wins over filled. Example: count 10, filled 3, tail 2 gives cells 0-2 filled, 3-7 empty,
// 8-9 beyond, and the right cap at x+48.
void drawBar(int x, int y, int count, int filled, int tail)
{
    drawMiscImage(IMG_BAR_LEFT, float(x), float(y));
    for (int i = 0; i < count; i++) {
        const int image = i >= count - tail ? IMG_BAR_BEYOND : (i < filled ? IMG_BAR_FILLED : IMG_BAR_EMPTY);
        drawMiscImage(image, float(x + 8 + 4 * i), float(y));
    }
    drawMiscImage(IMG_BAR_RIGHT, float(x + 8 + 4 * count), float(y));
}

// Sets the window rectangle (px, py, pw, ph) and the part of the drawing space shown in it (lx,
// ly, lw, lh), which by default is the 512 x 336 area below the top 48 rows. An unknown mode
// leaves the viewport as it was.
void setScreenLayout(int mode)
{
    const float z = float(zoom);
    float ox = 0, oy = 0;
    if (fullScreen) {
        ox = (float(viewport.windowWidth) - 256 * z) * 0.5f;
        oy = (float(viewport.windowHeight) - 192 * z) * 0.5f;
    }
    const float x0 = ox + float(windowMarginW) * 0.5f;
    const float yTop = oy + float(windowMarginH) * 0.5f;
    const float y0 = yTop + 24 * z;
    // xc, yc is the top-left of the half-size centre view (x0 + W/4), and the neighbour slots lie
    // one view width plus 10 away from it.
    const float W = 256 * z, H = 168 * z, w = W * 0.5f, h = H * 0.5f;
    const float xc = x0 + w * 0.5f, yc = y0 + h * 0.5f;
    // Above views show only the room's lower third: the slot moves down 0.66h with ph = 0.33h,
    // matching ly = 48 + 0.66 x 336 = 269.76 and lh = 0.33 x 336 = 110.88.
    const float aboveY = (yc - h - 10) + h * 0.66f;
    float px, py, pw = w, ph = h;
    float lx = 0, ly = 48, lw = 512, lh = 336;
    switch (mode) {
    case LAYOUT_FULL:
        px = x0, py = yTop, pw = 256 * z, ph = 192 * z, ly = 0, lh = 384;
        break;
    case LAYOUT_PLAY:
        px = x0, py = y0, pw = 256 * z, ph = 168 * z;
        break;
    case LAYOUT_FULL_HIRES:
        px = x0, py = yTop, pw = 256 * z, ph = 192 * z, ly = 0, lw = 1024, lh = 768;
        break;
    case LAYOUT_CENTRE: px = x0 + W * 0.25f, py = y0 + H * 0.25f; break;
    case LAYOUT_RIGHT: px = xc + w + 10, py = yc; break;
    case LAYOUT_BELOW_RIGHT: px = xc + w + 10, py = yc + h + 10; break;
    case LAYOUT_BELOW: px = xc, py = yc + h + 10; break;
    case LAYOUT_BELOW_LEFT: px = xc - w - 10, py = yc + h + 10; break;
    case LAYOUT_LEFT: px = xc - w - 10, py = yc; break;
    case LAYOUT_ABOVE:
    case LAYOUT_ABOVE_RIGHT:
    case LAYOUT_ABOVE_LEFT:
        px = mode == LAYOUT_ABOVE ? xc : (mode == LAYOUT_ABOVE_RIGHT ? xc + w + 10 : xc - w - 10);
        py = aboveY, ph = h * 0.33f, ly = 269.76f, lh = 110.88f;
        break;
    default:
        return;
    }
    viewport.apply(int(px), int(py), int(pw), int(ph));
    viewport.set(lx, ly, lw, lh);
}

void drawStarfield()
{
    // The stars come from the stored random table from its start, so they stay put every frame.
    tools.setRandomIndex(0);
    t_sprite s;
    s.reset();
    s.setSize(2, 2);
    // 86 stars at x = 0, 3 ... 255, each taking five table values in a fixed order; changing that
    // order or the count moves every star.
    for (int x = 0; x < 256; x += 3) {
        const int y = tools.random(192);
        const int r = tools.random(30);
        const int g2 = tools.random(90);
        const int r2 = tools.random(90);
        const int b2 = tools.random(64);
        // The flicker's speed grows with y; blue counts down from 255, red and green from 180.
        const float t = 0.3f * std::cos(float(y) + (1 + float(y) / 128) * 10 * frameTime.total) + 0.01f * float(r);
        s.setTransparency(t, t, t, t);
        s.setColor(unsigned((180 - r2) << 16 | (180 - g2) << 8 | (255 - b2)));
        s.setPosition(float(x), float(y));
        drawSprite(s);
    }
}

// Side bars span the full height and the top and bottom bars the full width, all inside the
// rectangle, so the corners are drawn twice.
void drawRectOutline(float x, float y, float w, float h, unsigned colour, float t)
{
    t_sprite s;
    s.reset();
    s.setColor(colour);
    s.setSize(t, h);
    s.setPosition(x, y);
    putSprite(s);
    s.setPosition(x + w - t, y);
    putSprite(s);
    s.setSize(w, t);
    s.setPosition(x, y);
    putSprite(s);
    s.setPosition(x, y + h - t);
    putSprite(s);
}
