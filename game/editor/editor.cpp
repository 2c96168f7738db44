/*
 * Runs the editor on each frame it is active and draws its map-only views. update checks the
 * upload state and draws the tab bar. It then shows either the world overview (shift held) or the
 * neighbour views and the current tab's routine. Last, it saves, shows help or the pixel editor,
 * and writes the pending block. The shared editor record holds kind, tab and selection, and
 * editorHover is refreshed before the tab routines read it. A routine that opens a menu ends the
 * frame before anything is saved.
 */
#include "game/editor/editor.h"

#include "engine/render/sprite_batch.h"
#include "engine/steam/gaming.h"
#include "game/core/game.h"
#include "game/core/image_banks.h"
#include "game/core/sound_manager.h"
#include "game/core/sprite_recorder.h"
#include "game/core/text.h"
#include "game/editor/editor_draw.h"
#include "game/editor/editor_links.h"
#include "game/editor/editor_state.h"
#include "game/world/character.h"
#include "game/world/map.h"
#include "game/world/room.h"
#include "game/world/tileset.h"

#include <cstdio>
#include <cstring>

t_editor editor;
char shortFileName[140];
char contentFileName[32];
int gridMode;
int skinChoicePending;
int copyRequested;
char keptShortFileName[32];
char keptContentFileName[32];
// The block under the mouse, refreshed by computeHoveredBlock before the tab routines run.
t_editorHover editorHover;

namespace {

// Tab labels per kind; a blank label gets no outline, and the last label is the HELP tab.
const char* const tabNames[3][EDITOR_TABS] = {
    {"PLAY", "TILE", "MOBS", "ITEM", "GAME", "DISK", "??"},
    {"PLAY", "CHAR", "    ", "    ", "    ", "DISK", "??"},
    {"PLAY", "PICS", "    ", "    ", "    ", "DISK", "??"},
};

// The 88 colours of the built-in palette, by index.
struct PaletteRun {
    int first;
    int count;
    uint32_t colours[16];
};
// Runs of colours that reset copies into palette; indices that no run covers stay 0.
const PaletteRun builtInPalette[] = {
    {0, 16, {0x000000, 0x24DB24, 0x6DFF6D, 0x2424FF, 0x496DFF, 0xB62424, 0x49DBFF, 0xFF2424, 0xFF6D6D, 0xDBDB24,
             0xFFFF9E, 0x249224, 0xC95BBA, 0xB6B6B6, 0xFFFFFF, 0xFFFFFF}},
    {32, 6, {0x8000FF, 0x7000DD, 0x6000AA, 0x400080, 0x300060, 0x200040}},
    {40, 6, {0xFF4040, 0xFF0000, 0xDD0000, 0xAA0000, 0x800000, 0x400000}},
    {48, 6, {0x0000FF, 0x0000DD, 0x0000AA, 0x000080, 0x000060, 0x000040}},
    {56, 6, {0xFF8080, 0xFF8080, 0xDD7070, 0xAA6060, 0x804040, 0x402020}},
    {64, 6, {0x6060FF, 0x5050DD, 0x4040AA, 0x303080, 0x202060, 0x101040}},
    {72, 6, {0xFFEE88, 0xFFAA22, 0xFF8800, 0xCC6600, 0x884400, 0x442200}},
    {80, 6, {0x40FFFF, 0x00FFFF, 0x00DDDD, 0x00AAAA, 0x008080, 0x004040}},
    {88, 6, {0xFFFF40, 0xFFFF00, 0xDDDD00, 0xAAAA00, 0x808000, 0x404000}},
    {96, 6, {0x40FF40, 0x00FF00, 0x00DD00, 0x00AA00, 0x008000, 0x004000}},
    {104, 6, {0xFF40FF, 0xFF00FF, 0xDD00DD, 0xAA00AA, 0x800880, 0x400040}},
    {112, 6, {0x80FF00, 0x70DD00, 0x60AA00, 0x408000, 0x306000, 0x204000}},
    {120, 6, {0xFFFFFF, 0xDDDDDD, 0xAAAAAA, 0x808080, 0x606060, 0x404040}},
};

void placeHeroAtMouse()
{
    if (!editorLinks.placeHero)
        return;
    // The mouse position is halved, offset by 8 and 16, then clamped. Example: mouse (100, 100)
    // gives (42, 34).
    const int x = tools.clampInt(inputState.mouse.x / 2 - 8, 8, 234);
    const int y = tools.clampInt(inputState.mouse.y / 2 - 16, 32, 166);
    editorLinks.placeHero(float(x), float(y));
}

int heroPlacementTyped()
{
    const int c = typedCharacter();
    return c == 'p' || c == 'P';
}

void enterRoom(int roomX, int roomY)
{
    currentRoom.roomX = roomX;
    currentRoom.roomY = roomY;
    currentRoom.enter();
}

// Each block is 2 wide and 4 tall at (2 column, 64 + 4 row). The shop spills 2 units into the
// block on its left, and any other code shows only a floor line, and only for a floor block.
void drawOverviewBlock(int column, int row)
{
    const float x = float(2 * column), y0 = float(64 + 4 * row);
    const int code = worldMap.block(column, row);
    switch (code) {
    case BLOCK_ROCK: editorFillRect(x, y0, 2, 4, 0xFFFFFF); return;
    case BLOCK_FIRE: {
        t_sprite s;
        s.reset();
        s.setSize(2, 2);
        s.setCornerColors(0xFF0000, 0xFF0000, 0xFFFF00, 0xFFFF00);
        s.setPosition(x, y0 + 2);
        putSprite(s);
        return;
    }
    case BLOCK_LADDER: editorFillRect(x, y0, 1, 4, 0x900000); return;
    case BLOCK_LADDER_TOP: editorFillRect(x, y0 + 3, 2, 1, 0x900000); return;
    case BLOCK_SHOP:
        editorFillRect(x - 1, y0 + 1, 2, 3, 0x0000FF);
        editorFillRect(x, y0 + 3, 2, 1, 0xFFFFFF);
        editorFillRect(x - 2, y0 + 3, 2, 1, 0xFFFFFF);
        return;
    case BLOCK_LADDER_FOOT:
        editorFillRect(x, y0, 1, 4, 0x900000);
        editorFillRect(x, y0 + 3, 2, 1, 0xFFFFFF);
        return;
    default:
        if (worldMap.isFloorBlock(column, row))
            editorFillRect(x, y0 + 3, 2, 1, 0xFFFFFF);
        return;
    }
}

// onTileTab: the room under the overview is the TILE tab's centre view, which reaches below the
// overview's lower edge; its whole area is covered first, so no strip of it shows under the map.
void drawWorldOverview(bool onTileTab)
{
    if (onTileTab)
        editorFillRect(0, 48, 512, 336, 0x000000);
    editorFillRect(0, 64, 512, 192, 0x000000);
    for (int c = 0; c < WORLD_COLUMNS; c++)
        for (int r = 0; r < WORLD_ROWS; r++)
            drawOverviewBlock(c, r);
    // Rooms are 32 x 24 on the overview; the current room is tinted green and the hovered one
    // yellow, both half transparent.
    editorFillRect(float(currentRoom.roomX * 32), float(64 + currentRoom.roomY * 24), 32, 24, 0x00FF00, 0.5f);
    if (!editorHovered(0, 64, 512, 192))
        return;
    // Example: mouse (100, 150) gives room (3, 3), and a click enters it at once.
    const int rx = tools.clampInt(inputState.mouse.x / 32, 0, WORLD_ROOMS_X - 1);
    const int ry = tools.clampInt((inputState.mouse.y - 64) / 24, 0, WORLD_ROOMS_Y - 1);
    editorFillRect(float(rx * 32), float(64 + ry * 24), 32, 24, 0xFFFF00, 0.5f);
    if (inputState.mouse.leftPressed)
        enterRoom(rx, ry);
}

struct NeighbourView {
    int layout;
    int dx, dy;
};
const NeighbourView neighbourViews[8] = {
    {LAYOUT_ABOVE, 0, -1},      {LAYOUT_ABOVE_RIGHT, 1, -1}, {LAYOUT_ABOVE_LEFT, -1, -1}, {LAYOUT_BELOW, 0, 1},
    {LAYOUT_BELOW_RIGHT, 1, 1}, {LAYOUT_BELOW_LEFT, -1, 1},  {LAYOUT_RIGHT, 1, 0},        {LAYOUT_LEFT, -1, 0},
};

// Each neighbour is entered and drawn in its own layout, so a room must be entered again
// afterwards: the home room, or the last neighbour clicked. Recording is suspended while the
// neighbours draw.
void drawNeighbourViews()
{
    const int homeX = currentRoom.roomX, homeY = currentRoom.roomY;
    int targetX = homeX, targetY = homeY;
    spriteRecorder.suspend();
    for (const NeighbourView& v : neighbourViews) {
        const int nx = homeX + v.dx, ny = homeY + v.dy;
        if (nx < 0 || nx >= WORLD_ROOMS_X || ny < 0 || ny >= WORLD_ROOMS_Y)
            continue;
        setScreenLayout(v.layout);
        enterRoom(nx, ny);
        currentRoom.draw(1);
        editorFillRect(0, 0, 512, 384, 0x000000, 0.5f);
        const bool above = v.layout == LAYOUT_ABOVE || v.layout == LAYOUT_ABOVE_RIGHT || v.layout == LAYOUT_ABOVE_LEFT;
        // The hover rectangle is in the layout's own drawing space, matching setScreenLayout's ly
        // and lh for the above views and for the others.
        const float y = above ? 269.76f : 48, h = above ? 110.88f : 336;
        if (editorHovered(0, int(y), 512, int(h))) {
            drawRectOutline(0, y, 512, h + 2, 0xFFFF00, 4);
            if (inputState.mouse.leftPressed)
                targetX = nx, targetY = ny;
        }
    }
    spriteRecorder.resume();
    setScreenLayout(LAYOUT_CENTRE);
    enterRoom(targetX, targetY);
}

// The row uses 64-tall blocks below y 64 and is never 0. Mouse y 100 gives 36 / 64 + 1 = 1, and y
// 63 also gives 1 because -1 / 64 truncates to 0.
void computeHoveredBlock()
{
    editorHover.column = tools.clampInt(inputState.mouse.x / 32, 0, ROOM_BLOCKS_X - 1);
    editorHover.row = tools.clampInt((inputState.mouse.y - 64) / 64 + 1, 1, ROOM_BLOCKS_Y - 1);
    editorHover.worldColumn = currentRoom.roomX * ROOM_BLOCKS_X + editorHover.column;
    editorHover.worldRow = currentRoom.roomY * ROOM_BLOCKS_Y + editorHover.row;
}

void drawTabBar(const char* const* names)
{
    // The PLAY tab keeps the room visible under the bar; every other tab blacks out the top 48
    // rows.
    if (editor.tab != EDITOR_TAB_PLAY)
        editorFillRectLogical(0, 0, 512, 48, 0x000000);
    for (int g = 0; g < EDITOR_TABS; g++) {
        unsigned colour = g == editor.tab ? 0xFFFFFF : 0x808080;
        if (editorHovered(80 * g, 32, 80, 16))
            colour = 0xFFFF00;
        // Labels are drawn in half coordinates (40 per tab), while hovers and clicks use 80 per
        // tab.
        drawText(names[g], 40 * g, 16, 0, colour, 0);
        if (names[g][0] != ' ')
            drawRectOutline(float(80 * g), 32, 66, 16, colour, 1);
    }
    for (int g = 0; g < EDITOR_TABS; g++) {
        // A tab is chosen by a click or by F1 plus its index; MOBS to GAME are ignored for kinds
        // other than the map.
        const bool wanted = editorClicked(80 * g, 32, 80, 16) || inputState.pressed[KEY_F1 + g];
        const bool mapOnly = g >= EDITOR_TAB_MOBS && g <= EDITOR_TAB_GAME;
        if (!wanted || (mapOnly && editor.kind != EDITOR_MAP))
            continue;
        editor.tab = g;
        editor.selection = 0;
        if (g == EDITOR_TAB_PLAY && (worldMap.flags & MAP_LIMITED_TIME))
            game.runTime = worldMap.timeLimitMinutes * 6000;
    }
    // On the ITEM tab the selection follows the current room's item on every frame.
    if (editor.tab == EDITOR_TAB_ITEM)
        editor.selection = worldMap.roomItem[roomIndexOf(currentRoom.roomX, currentRoom.roomY)];
}

void endOfFrame()
{
    writePendingBlock();
    // While a mouse button is held or F1 is pressed, the map is fixed up and the room is entered
    // again to reload it.
    if (inputState.mouse.leftHeld || inputState.mouse.rightHeld || inputState.pressed[KEY_F1]) {
        worldMap.fixUp();
        currentRoom.enter();
    }
}

} // namespace

void t_editor::reset()
{
    // Zeroes every field, active, kind and tab included, before the palette is filled; undo is
    // forgotten after the zeroing so no old snapshot survives.
    std::memset(this, 0, sizeof *this);
    editorForgetUndo();
    for (const PaletteRun& run : builtInPalette)
        for (int i = 0; i < run.count; i++)
            palette[run.first + i] = run.colours[i];
}

void t_editor::fileNameForKind(char* out, const char* name) const
{
    static const char* const patterns[3] = {"%s.MAP", "%s.CHR", "%s.BKG"};
    // A kind outside 0-2 gets the map pattern; out must hold 140 bytes.
    std::snprintf(out, 140, patterns[kind >= 0 && kind < 3 ? kind : 0], name);
}

void t_editor::drawPalette(int first, int count)
{
    int hovered = -1;
    for (int i = 0; i < count; i++) {
        // Icons are 20 apart. From index 24 a second row starts at x = 1 + 20 i - 480, y = 16, so
        // index 25 goes to (21, 16). A palette shorter than 24 is drawn 1 lower.
        int x = 1 + 20 * i, y = count < 24 ? 1 : 0;
        if (i >= 24)
            x -= 480, y += 16;
        int image = first + i;
        if (kind == EDITOR_MAP && image == 5 && currentRoom.finalRoom)
            image = 71;
        editorImage(image, float(x), float(y));
        if (editorHovered(x, y, 16, 16)) {
            hovered = i;
            if (inputState.mouse.leftPressed)
                selection = i;
        }
    }
    // Frames are drawn after all the icons so they lie on top: grey for the hovered slot, white
    // for the selected one.
    auto frameAt = [](int j, unsigned colour) {
        const float x = float(j >= 24 ? 20 * j - 480 : 20 * j), y = j >= 24 ? 16.0f : 0.0f;
        editorImage(0, x, y, 1, colour);
    };
    frameAt(hovered, 0x606060);
    frameAt(selection, 0xFFFFFF);
    // Digits 1 to 9 select slots 0 to 8 when the palette has that many.
    const int c = typedCharacter();
    if (c >= '1' && c <= '9' && c - '1' < count)
        selection = c - '1';
}

void t_editor::updateHelpTab()
{
    hideRoom = 1;
    editorFillRect(0, 48, 512, 384, 0x000000);
    drawText("USE MOUSE IN EDITOR:", 8, 48, 0, 0xFFFFFF, 0);
    drawText("   LEFT BUTTON: PLACES STUFF", 8, 56, 0, 0xFFFFFF, 0);
    drawText("  RIGHT BUTTON: REMOVES STUFF", 8, 64, 0, 0xFFFFFF, 0);
    if (kind == EDITOR_MAP) {
        drawText("      P: PLACE BROOK IN MOUSE", 8, 80, 0, 0xFFFFFF, 0);
        drawText("  SHIFT: SELECT ROOM", 8, 88, 0, 0xFFFFFF, 0);
        drawText(" CRTL+S: SAVE MAP", 8, 96, 0, 0xFFFFFF, 0);
        drawText("CRTL+ARROWS: CHANGE ROOM", 8, 104, 0, 0xFFFFFF, 0);
        drawText("1,2,3...9: SELECT ITEM ON TOP", 8, 128, 0, 0xFFFFFF, 0);
    } else {
        drawText("   LEFT BUTTON + SHIFT:", 8, 80, 0, 0xFFFFFF, 0);
        drawText("   SELECTS COLOR FROM PICTURE", 8, 88, 0, 0xFFFFFF, 0);
        drawText(" CRTL+Z: UNDO", 8, 104, 0, 0xFFFFFF, 0);
        drawText(" CRTL+S: SAVE CHAR", 8, 120, 0, 0xFFFFFF, 0);
        drawText("      P: PLACE BROOK IN MOUSE", 8, 136, 0, 0xFFFFFF, 0);
    }
    drawText("F1,F2..F9: SELECT EDIT MODE", 8, 144, 0, 0xFFFFFF, 0);
}

void t_editor::update()
{
    if (!active) {
        // Leaving the editor after the character kind was used drops the custom hero skin.
        if (characterKindSeen)
            customHeroSkin = characterKindSeen = 0;
        return;
    }
    // Out-of-range kinds become the map kind, which keeps the tabNames and busy lookups in bounds.
    if (kind < EDITOR_MAP || kind > EDITOR_TILESET)
        kind = EDITOR_MAP;
    const char* const* names = tabNames[kind];
    if (kind == EDITOR_CHARACTER)
        customHeroSkin = characterKindSeen = 1;
    if (tab != EDITOR_TAB_PLAY) {
        if (editorLinks.clearKilledMobs)
            editorLinks.clearKilledMobs();
        soundManager.stopMusic();
    }
    if (editorLinks.endGameInProgress)
        editorLinks.endGameInProgress();
    setScreenLayout(LAYOUT_FULL);

    const int uploadStatus = gaming.getUploadStatus();
    // Statuses 1 and 6 cover the screen with a busy message and skip every tab, so reportUpload
    // never sees them.
    if (uploadStatus == 1 || uploadStatus == 6) {
        editorFillRect(0, 0, 512, 512, 0x000000);
        static const char* const busy[3] = {"UPLOADING MAP...", "UPLOADING CHAR...", "UPLOADING TILESET..."};
        drawText(busy[kind], kind == EDITOR_MAP ? 64 : 48, 80, 0, 0xFFFFFF, 0);
        return;
    }

    if (heroPlacementTyped())
        placeHeroAtMouse();
    drawTabBar(names);

    // Holding shift on any map tab from PLAY to ITEM replaces the rest of the frame with the world
    // overview.
    if (kind == EDITOR_MAP && tab <= EDITOR_TAB_ITEM && shiftHeld()) {
        drawWorldOverview(tab == EDITOR_TAB_TILE);
        return;
    }
    if (kind == EDITOR_MAP && tab == EDITOR_TAB_TILE) {
        drawNeighbourViews();
        // Placement is repeated after the neighbour views have entered other rooms and then
        // entered one again.
        if (heroPlacementTyped())
            placeHeroAtMouse();
    }
    computeHoveredBlock();
    // drawNeighbourViews leaves the centre layout set, so the full layout is set again for the
    // tabs.
    setScreenLayout(LAYOUT_FULL);
    // Cleared before the tab routines, so that one which opens a menu can end the frame here.
    menuOpenedThisFrame = 0;

    if (kind == EDITOR_MAP) {
        if (tab == EDITOR_TAB_TILE)
            updateTileTab();
        else if (tab == EDITOR_TAB_MOBS)
            updateMobsTab();
        else if (tab == EDITOR_TAB_ITEM)
            updateItemTab();
        else if (tab == EDITOR_TAB_GAME)
            updateGameTab();
    }
    if (menuOpenedThisFrame)
        return;
    updateSaveKeys();
    // The DISK tab runs its own pending save after its buttons, and returns before help, pixel
    // editing and the block write.
    if (tab == EDITOR_TAB_DISK) {
        updateDiskTab(uploadStatus);
        return;
    }
    performPendingSave();
    if (tab == EDITOR_TAB_HELP)
        updateHelpTab();
    if (kind != EDITOR_MAP && tab == EDITOR_TAB_TILE)
        updatePixelEditor();
    endOfFrame();
}

int editorFreezesWorld() { return editor.active && editor.tab != EDITOR_TAB_PLAY; }

int editorWantsCentreLayout()
{
    return editor.active && editor.kind == EDITOR_MAP && editor.tab == EDITOR_TAB_TILE;
}
