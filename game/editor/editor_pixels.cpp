// The pixel editor of the character and tileset kinds: a strip of frames or tile kinds, an
// enlarged canvas, a 256-colour palette, a one-stroke undo and a 32 x 32 clipboard.
#include "engine/render/sprite_batch.h"
#include "game/core/image_banks.h"
#include "game/core/text.h"
#include "game/editor/editor.h"
#include "game/editor/editor_draw.h"
#include "game/world/character.h"
#include "game/world/map.h"
#include "game/world/room.h"
#include "game/world/tileset.h"

namespace {

// Slot 2 of the character's stored slots or of the tileset's undo store holds the snapshot taken
// at the start of a stroke.
constexpr int UNDO_SLOT = 2;
// Whether the undo slot holds a stroke of the content being edited now.
int undoTaken = 0;

// Canvas cells fill 192 drawing units either way: 16 cells of 12 or 32 cells of 6.
struct Canvas {
    int size;       // N: the canvas is N x N pixels
    int cell;       // s: screen size of one pixel
    int width, height;  // the part of the canvas the frame or tile kind really has
};

bool isCharacter(const t_editor& e) { return e.kind == EDITOR_CHARACTER; }

// The frame painted: the character strip offers frames 0 to 6 only, so a tile kind of 7 left by
// the tileset editor paints the last hero frame.
int target(const t_editor& e)
{
    return isCharacter(e) ? tools.clampInt(e.paintTarget, 0, HERO_FRAMES - 1)
                          : tools.clampInt(e.paintTarget, 0, TILESET_KINDS - 1);
}

Canvas canvasOf(const t_editor& e)
{
    // The last hero frame is only 5 pixels tall; wall, wall edge and background tiles use a
    // 32-pixel canvas, and each tile kind's real size comes from kindSize.
    Canvas c{16, 12, 16, 16};
    if (isCharacter(e)) {
        if (target(e) == HERO_FRAMES - 1)
            c.height = 5;
        return c;
    }
    const int kind = target(e);
    if (kind == TILE_WALL || kind == TILE_WALL_EDGE || kind == TILE_BACKGROUND)
        c.size = 32, c.cell = 6;
    customTileset.kindSize(kind, &c.width, &c.height);
    return c;
}

uint32_t readPixel(const t_editor& e, int x, int y)
{
    return isCharacter(e) ? currentCharacter.getPixel(x, y, target(e)) : customTileset.getPixel(x, y, target(e));
}

void writePixel(const t_editor& e, const Canvas& c, int x, int y, uint32_t value)
{
    // Writes past the real width or height are dropped, so painting the hatched part of a canvas
    // changes nothing.
    if (x < 0 || y < 0 || x >= c.width || y >= c.height)
        return;
    if (isCharacter(e))
        currentCharacter.setPixel(x, y, target(e), value);
    else
        customTileset.setPixel(x, y, target(e), value);
}

void takeSnapshot(const t_editor& e)
{
    // Each left press overwrites the previous snapshot, so undo reaches back one stroke only.
    undoTaken = 1;
    if (isCharacter(e))
        currentCharacter.storeSlot(UNDO_SLOT);
    else
        customTileset.storeUndo(UNDO_SLOT);
}

// Passes the palette colour through swapRedBlue and sets the top byte to 0xFF; pickColour passes a
// pixel back through swapRedBlue and masks the top byte before comparing.
uint32_t pixelOfColour(uint32_t rgb) { return t_character::swapRedBlue(rgb & 0xFFFFFF) | 0xFF000000u; }

void bankImage(t_idb& bank, int image, float x, float y, float scale)
{
    if (image < 0 || image >= bank.images.count)
        return;
    t_sprite s;
    s.reset();
    s.setImage(&bank, image);
    s.setScale(scale);
    s.setPosition(x, y);
    putSprite(s);
}

unsigned stripOutlineColour(const t_editor& e, int i)
{
    // Yellow marks the painted target; on a character with adultContent, frame 5 is outlined
    // green.
    if (i == target(e))
        return 0xFFFF00;
    if (isCharacter(e) && i == 5 && currentCharacter.adultContent)
        return 0x008000;
    return 0x000080;
}

void drawStrip(t_editor& e)
{
    if (isCharacter(e)) {
        for (int i = 0; i < HERO_FRAMES; i++) {
            // Frames are 48 units apart; each box holds a label over the frame at double size, and
            // a click makes that frame the paint target.
            const int label = i == 5 ? 132 : i == 6 ? 71 : 66 + i;
            bankImage(bankMisc, label, float(48 * i + 16), 288, 1);
            bankImage(bankCharacters, i, float(48 * i + 16), 328, 2);
            if (editorClicked(48 * i + 12, 284, 42, 82))
                e.paintTarget = i;
            drawRectOutline(float(48 * i + 12), 284, 42, 82, stripOutlineColour(e, i), 2);
        }
        return;
    }
    static const int left[TILESET_KINDS] = {0, 80, 130, 180, 210, 290, 340, 390};
    for (int i = 0; i < TILESET_KINDS; i++) {
        const int x0 = left[i];
        bankImage(bankCustomBackground, i, float(x0 + 16), 288, 2);
        int w = 42, h = 26;
        if (i == TILE_WALL || i == TILE_BACKGROUND)
            w = 72, h = 72;
        else if (i == TILE_WALL_EDGE)
            w = 24, h = 72;
        if (editorClicked(x0 + 12, 284, w, h))
            e.paintTarget = i;
        drawRectOutline(float(x0 + 12), 284, float(w), float(h), stripOutlineColour(e, i), 2);
        // Only ceiling, platform and falling platform have a style: three buttons choose it and
        // write it straight into the custom slot's styles through the reference.
        const int style = i == TILE_CEILING ? 0 : i == TILE_PLATFORM ? 1 : i == TILE_FALLING_PLATFORM ? 2 : -1;
        if (style < 0)
            continue;
        uint8_t& own = customTileset.slotStyles[CUSTOM_TILESET_SLOT][style];
        for (int j = 0; j < 3; j++) {
            editorImage(83 + j, float(x0 + 10), float(316 + 10 * j), 1, own == j ? 0xFFFFFF : 0x606060);
            if (editorClicked(x0 + 10, 316 + 10 * j, 45, 9))
                own = uint8_t(j);
        }
    }
}

void drawHatching(const t_editor& e)
{
    // Hatching covers the part of the canvas a target lacks: for the last hero frame it starts at
    // y 124 (64 + 12 * 5), for small tile kinds at 160 (64 + 12 * 8), and for the wall edge at x
    // 64.
    const int t = target(e);
    if (isCharacter(e)) {
        if (t == HERO_FRAMES - 1)
            for (int c = 0; c < 16; c++)
                for (int y = 124; y <= 244; y += 12)
                    editorImage(72, float(16 + 12 * c), float(y));
        return;
    }
    if (t == TILE_WALL_EDGE) {
        for (int x = 64; x <= 202; x += 6)
            for (int y = 64; y <= 250; y += 6)
                editorImage(72, float(x), float(y), 0.5f);
    } else if (t != TILE_WALL && t != TILE_BACKGROUND) {
        for (int c = 0; c < 16; c++)
            for (int y = 160; y <= 244; y += 12)
                editorImage(72, float(16 + 12 * c), float(y));
    }
}

void pickColour(t_editor& e, uint32_t pixel)
{
    // A colour not in the palette leaves colourIndex as it was.
    const uint32_t rgb = t_character::swapRedBlue(pixel) & 0xFFFFFF;
    for (int i = 0; i < EDITOR_PALETTE_SIZE; i++)
        if (e.palette[i] == rgb) {
            e.colourIndex = i;
            return;
        }
}

void updateCanvasCell(t_editor& e, const Canvas& c, int cx, int cy)
{
    const int s = c.cell;
    const float x = float(16 + s * cx), y = float(64 + s * cy);
    const t_mouse& m = inputState.mouse;
    if (e.clipMode == CLIP_PAINT) {
        // Outline width s / 6 is 2 on a 12-unit cell and 1 on a 6-unit cell.
        drawRectOutline(x, y, float(s), float(s), 0xFFFF00, float(s / 6));
        if (shiftHeld()) {
            if (m.leftPressed)
                pickColour(e, readPixel(e, cx, cy));
            return;
        }
        // The snapshot comes before the write of the same frame, so undo restores the picture as
        // it was before the stroke's first pixel.
        if (m.leftPressed)
            takeSnapshot(e);
        // The right button erases to 0; the left paints the selected colour, its index clamped to
        // 0..255.
        if (m.rightHeld)
            writePixel(e, c, cx, cy, 0);
        if (m.leftHeld)
            writePixel(e, c, cx, cy, pixelOfColour(e.palette[tools.clampInt(e.colourIndex, 0, 255)]));
    } else if (e.clipMode == CLIP_CHOOSE) {
        // A press sets both corners on this cell; dragging moves only the end corner.
        if (m.leftPressed) {
            e.clipStartX = e.clipEndX = cx;
            e.clipStartY = e.clipEndY = cy;
        } else if (m.leftHeld) {
            e.clipEndX = cx;
            e.clipEndY = cy;
        }
    } else if (e.clipMode == CLIP_PASTE) {
        // The paste size is the chosen region cut off at the canvas edge: a 10-wide region pasted
        // at column 12 of a 16 canvas gives min(10, 4) = 4.
        const int w = tools.clampInt(tools.smallerInt(e.clipEndX - e.clipStartX + 1, c.size - cx), 0, CLIPBOARD_SIZE);
        const int h = tools.clampInt(tools.smallerInt(e.clipEndY - e.clipStartY + 1, c.size - cy), 0, CLIPBOARD_SIZE);
        for (int i = 0; i < w; i++)
            for (int j = 0; j < h; j++) {
                // The clipboard is column-major, i * CLIPBOARD_SIZE + j; pixels whose top byte is
                // 0 are neither previewed nor written.
                const uint32_t p = e.clipboard[i * CLIPBOARD_SIZE + j];
                if ((p >> 24) == 0)
                    continue;
                editorFillRect(float(16 + s * (cx + i)), float(64 + s * (cy + j)), float(s), float(s),
                               t_character::swapRedBlue(p) & 0xFFFFFF);
                if (m.leftPressed)
                    writePixel(e, c, cx + i, cy + j, p);
            }
        drawRectOutline(x - 4, y - 4, float(s * w + 8), float(s * h + 8), 0xFFFF00, 2);
    }
}

// An end corner of -1, as set by the choose button, means no region has been dragged yet.
bool regionChosen(const t_editor& e) { return e.clipMode == CLIP_CHOOSE && e.clipEndX >= 0 && e.clipEndY >= 0; }

// Cut or copy: the corners put in order, the region into the clipboard.
void takeRegion(t_editor& e, const Canvas& c, int clearPicture)
{
    // Corners are put in order first, so a drag from bottom-right to top-left copies the same
    // region.
    if (e.clipStartX > e.clipEndX)
        tools.swap(&e.clipStartX, &e.clipEndX);
    if (e.clipStartY > e.clipEndY)
        tools.swap(&e.clipStartY, &e.clipEndY);
    for (int i = 0; i < CLIPBOARD_SIZE; i++)
        for (int j = 0; j < CLIPBOARD_SIZE; j++) {
            const int x = e.clipStartX + i, y = e.clipStartY + j;
            uint32_t& slot = e.clipboard[i * CLIPBOARD_SIZE + j];
            // Clipboard slots past the region are zeroed, so a paste skips them.
            if (x > e.clipEndX || y > e.clipEndY) {
                slot = 0;
                continue;
            }
            slot = readPixel(e, x, y);
            if (clearPicture)
                writePixel(e, c, x, y, 0);
        }
    e.clipMode = CLIP_PASTE;
}

void drawPaletteGrid(t_editor& e)
{
    drawRectOutline(250, 58, 202, 202, 0x0000FF, 2);
    for (int ry = 0; ry < 16; ry++)
        for (int rx = 0; rx < 16; rx++) {
            const int x = 254 + 12 * rx, y = 64 + 12 * ry, index = 16 * ry + rx;
            editorFillRect(float(x + 2), float(y), 10, 10, e.palette[index]);
            if (e.clipMode == CLIP_PAINT && index == e.colourIndex)
                drawRectOutline(float(x), float(y - 2), 14, 14, 0xFFFF00, 2);
            if (editorClicked(x, y - 2, 14, 14)) {
                e.colourIndex = index;
                e.clipMode = CLIP_PAINT;
            }
        }
}

void drawButtons(t_editor& e, const Canvas& c)
{
    editorImage(73, 464, 64, 2, e.clipMode == CLIP_CHOOSE ? 0x00FF00 : 0xFFFFFF);
    const bool region = regionChosen(e);
    editorImage(74, 464, 96, 2, region ? 0xFFFFFF : 0x800000);
    editorImage(75, 464, 128, 2, region ? 0xFFFFFF : 0x800000);
    // The grid button cycles gridMode through 0, 1, 2, 3 and back to 0; 0 draws no grid.
    editorImage(88, 464, 160, 2, gridMode == 0 ? 0x606060 : 0xFFFFFF);
    if (editorClicked(464, 64, 50, 20)) {
        e.clipMode = CLIP_CHOOSE;
        // Choosing starts with the end corner at -1, so cut and copy stay dim until a drag.
        e.clipStartX = e.clipStartY = 0;
        e.clipEndX = e.clipEndY = -1;
    }
    if (region && editorClicked(464, 96, 50, 24))
        takeRegion(e, c, 1);
    else if (region && editorClicked(464, 128, 50, 24))
        takeRegion(e, c, 0);
    if (editorClicked(464, 160, 46, 34))
        gridMode = gridMode >= 3 ? 0 : gridMode + 1;
}

} // namespace

void editorForgetUndo() { undoTaken = 0; }

void t_editor::updatePixelEditor()
{
    editorFillRect(0, 48, 512, 512, 0x000000);
    if (isCharacter(*this) && currentCharacter.adultContent) {
        drawRectOutline(274, 270, 140, 60, 0x008000, 2);
        editorFillRect(0, 280, 512, 512, 0x000000);
    }
    drawStrip(*this);
    const Canvas c = canvasOf(*this);
    if (!isCharacter(*this))
        drawText(tileKindNames[target(*this)], 16, 133, 0, 0xFFFFFF, 0);
    else if (currentCharacter.adultContent)
        drawText("NO ADULT\\CONTENT\\HERE", 176, 144, 0, 0x008000, 0);

    editorFillRect(12, 60, 200, 200, 0x004000);
    // The target's bank image, scaled by the cell size, is the canvas picture; no separate cells
    // are drawn.
    bankImage(isCharacter(*this) ? bankCharacters : bankCustomBackground, target(*this), 16, 64, float(c.cell));
    drawHatching(*this);

    // Hover boxes reach 1 unit beyond each cell, so at a border two cells can react in one frame.
    for (int cx = 0; cx < c.size; cx++)
        for (int cy = 0; cy < c.size; cy++)
            if (editorHovered(16 + c.cell * cx - 1, 64 + c.cell * cy - 1, c.cell + 1, c.cell + 1))
                updateCanvasCell(*this, c, cx, cy);

    if (gridMode != 0) {
        const unsigned colour = gridMode == 1 ? 0x000000 : gridMode == 2 ? 0x004000 : 0xFFFFFF;
        // Mode 1 draws black lines, mode 2 dark green and mode 3 white at 0.75 transparency; each
        // line is 192 long.
        const float transparency = gridMode == 3 ? 0.75f : 0;
        for (int k = 0; k <= c.size; k++) {
            editorFillRect(15, float(63 + c.cell * k), 192, 2, colour, transparency);
            editorFillRect(float(15 + c.cell * k), 63, 2, 192, colour, transparency);
        }
    }
    if (regionChosen(*this)) {
        const int x0 = tools.smallerInt(clipStartX, clipEndX), x1 = tools.largerInt(clipStartX, clipEndX);
        const int y0 = tools.smallerInt(clipStartY, clipEndY), y1 = tools.largerInt(clipStartY, clipEndY);
        drawRectOutline(float(16 + c.cell * x0), float(64 + c.cell * y0), float(c.cell * (x1 - x0 + 1)),
                        float(c.cell * (y1 - y0 + 1)), 0xFFFF00, 2);
    }
    // Typed character 26 restores the snapshot, but only once one has been taken for the content
    // being edited now.
    if (typedCharacter() == 26 && undoTaken) {
        if (isCharacter(*this))
            currentCharacter.loadSlot(UNDO_SLOT);
        else
            customTileset.restoreUndo(UNDO_SLOT);
    }
    drawPaletteGrid(*this);
    drawButtons(*this, c);

    // Edits are pushed every frame: the character textures refresh, or the tileset uploads and the
    // room's slot takes the custom slot's first four styles.
    if (isCharacter(*this)) {
        currentCharacter.refreshTextures();
    } else {
        customTileset.upload();
        const int slot = roomTilesetSlot(currentRoom.tilesetIndex);
        for (int k = 0; k < 4; k++)
            customTileset.slotStyles[slot][k] = customTileset.slotStyles[CUSTOM_TILESET_SLOT][k];
    }
}
