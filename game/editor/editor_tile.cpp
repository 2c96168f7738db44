// The map editor's TILE tab: the room's tileset, exits, final-room flag, start and capsule
// positions, and the seven block tools with the pending block write they feed.
#include "game/editor/editor.h"
#include "game/core/image_banks.h"
#include "game/editor/editor_draw.h"
#include "game/editor/editor_links.h"
#include "game/editor/editor_state.h"
#include "game/core/sprite_recorder.h"
#include "game/core/text.h"
#include "game/world/map.h"
#include "game/world/room.h"

#include <cstdio>

// The tab draws its header controls, then the palette, then the cursor. The plain block tools only
// queue one write through setPendingBlock or setPendingBlockAt, which writePendingBlock performs
// and clears at the frame's end. The passage and shop tools edit the map at once: each use first
// clears the room's spot blocks, then writes one spot block right of the hovered block. A passage
// spot has a partner spot in the neighbouring room it leads to, and a zero room price marks the
// spot as a passage. pendingBlockCode starts at -1, which means nothing to write.
int pendingBlockCode = -1;
int menuOpenedThisFrame;

namespace {

// World column and row of the pending write, set together with pendingBlockCode by
// setPendingBlockAt.
int pendingColumn, pendingRow;

// Tool numbers as held in the editor's selection; TOOL_PASSAGE and TOOL_SHOP are the spot tools,
// handled by useSpotTool instead of blockToolCode.
enum {
    TOOL_FLOOR = 0,
    TOOL_ROCK,
    TOOL_LADDER,
    TOOL_PASSAGE,
    TOOL_SHOP,
    TOOL_FIRE,
    TOOL_LADDER_TOP,
};

// Whether a room position lies inside the world's room grid.
bool roomExists(int roomX, int roomY)
{
    return roomX >= 0 && roomX < WORLD_ROOMS_X && roomY >= 0 && roomY < WORLD_ROOMS_Y;
}

// Neighbours outside the grid are skipped, so callers may pass rx - 1 or ry + 1 at the world's
// sides.
void removeShopIfInside(int roomX, int roomY)
{
    if (roomExists(roomX, roomY))
        worldMap.removeShop(roomX, roomY);
}

// The room a spot at this room column and row leads to, as an offset; 0, 0 when it leads nowhere.
void spotDirection(int column, int row, int* dx, int* dy)
{
    *dx = column == 2 ? -1 : column == 14 ? 1 : 0;
    *dy = row == 1 ? -1 : row == 5 ? 1 : 0;
}

// Whether tools 3 and 4 may be used at the hovered block. A passage at a side of the world would
// have its partner outside the room grid, so it is refused there.
bool spotToolUsable(int tool, int column, int row)
{
    // The shop spot lands one block right of the hovered one, so hovering column 13 puts it at 14;
    // columns 0, 14 and 15 are refused, and rows are not checked.
    if (tool == TOOL_SHOP)
        return column != 0 && column != 14 && column != 15;
    const int rx = currentRoom.roomX, ry = currentRoom.roomY;
    // Left and right passages: hovering column 1 or 13 on rows 2 to 4 puts the spot at column 2 or
    // 14, which spotDirection reads as leading left or right.
    if ((column == 1 || column == 13) && row >= 2 && row <= 4)
        return roomExists(rx + (column == 1 ? -1 : 1), ry);
    // Top and bottom passages: hovered columns 3 to 11 put the spot at columns 4 to 12, on row 1
    // or 5.
    if ((row == 1 || row == 5) && column >= 3 && column <= 11)
        return roomExists(rx, ry + (row == 1 ? -1 : 1));
    // Every other block refuses the passage tool.
    return false;
}

// The room's area in mouse coordinates; drawCursorAndUseTools calls it after switching to the
// centre layout.
bool mouseInRoomView()
{
    const int x = inputState.mouse.x, y = inputState.mouse.y;
    return y >= 49 && y <= 383 && x >= 1 && x <= 511;
}

// Runs on each frame the left button is held with a spot tool. The clearing loop runs before the
// usability check, so a press on a refused block still removes the room's spot.
void useSpotTool(int tool)
{
    const int rx = currentRoom.roomX, ry = currentRoom.roomY;
    const int room = roomIndexOf(rx, ry);
    const int baseColumn = rx * ROOM_BLOCKS_X, baseRow = ry * ROOM_BLOCKS_Y;
    for (int c = 0; c < ROOM_BLOCKS_X; c++)
        for (int r = 1; r < ROOM_BLOCKS_Y; r++) {
            uint8_t& b = worldMap.block(baseColumn + c, baseRow + r);
            if (b != BLOCK_SHOP)
                continue;
            b = BLOCK_FLOOR;
            // A zero price marks the removed spot as a passage, so its partner in the neighbouring
            // room is removed as well.
            if (worldMap.roomPrice[room] == 0) {
                int dx, dy;
                spotDirection(c, r, &dx, &dy);
                if (dx)
                    removeShopIfInside(rx + dx, ry);
                if (dy)
                    removeShopIfInside(rx, ry + dy);
            }
        }
    const int column = editorHover.column, row = editorHover.row;
    if (!spotToolUsable(tool, column, row))
        return;
    // One block right of the hovered block, the same block the right button's erase looks at.
    const int spotColumn = editorHover.worldColumn + 1, spotRow = editorHover.worldRow;
    worldMap.block(spotColumn, spotRow) = BLOCK_SHOP;
    if (tool == TOOL_SHOP) {
        // An unset price or item gets a default; values already in place are kept.
        if (worldMap.roomPrice[room] == 0)
            worldMap.roomPrice[room] = 10;
        if (worldMap.roomItem[room] == 0)
            worldMap.roomItem[room] = 18;
        return;
    }
    // The partner sits on the facing side of the neighbour: column 2 pairs with column 14 of the
    // room to the left, 14 with column 2 of the room to the right, row 1 with row 5 above, and row
    // 5 with row 1 below. For rx = 3 and hovered column 13, the partner column is 4 *
    // ROOM_BLOCKS_X + 2.
    int partnerX = rx, partnerY = ry, partnerColumn = spotColumn, partnerRow = spotRow;
    if (column == 1)
        partnerX = rx - 1, partnerColumn = partnerX * ROOM_BLOCKS_X + 14;
    else if (column == 13)
        partnerX = rx + 1, partnerColumn = partnerX * ROOM_BLOCKS_X + 2;
    else if (row == 1)
        partnerY = ry - 1, partnerRow = partnerY * ROOM_BLOCKS_Y + 5;
    else
        partnerY = ry + 1, partnerRow = partnerY * ROOM_BLOCKS_Y + 1;
    // The neighbour's old spot is removed before the partner is written, and the zero price marks
    // this room's spot as a passage.
    worldMap.removeShop(partnerX, partnerY);
    worldMap.block(partnerColumn, partnerRow) = BLOCK_SHOP;
    worldMap.roomPrice[room] = 0;
}

// The code the left button's tool writes at the hovered block, or -1.
int blockToolCode(int tool)
{
    const int c = editorHover.worldColumn, r = editorHover.worldRow;
    const int here = worldMap.block(c, r);
    switch (tool) {
    // Floor painted on a ladder or a ladder foot gives a ladder foot instead.
    case TOOL_FLOOR: return here == BLOCK_LADDER_FOOT || here == BLOCK_LADDER ? BLOCK_LADDER_FOOT : BLOCK_FLOOR;
    case TOOL_ROCK: return BLOCK_ROCK;
    case TOOL_LADDER:
        // Ladders are refused on the room's first and last columns. On floor a ladder starts with
        // a foot, and on air or a ladder top it continues; anything else refuses it.
        if (editorHover.column == 0 || editorHover.column == ROOM_BLOCKS_X - 1)
            return -1;
        if (worldMap.isFloorBlock(c, r))
            return BLOCK_LADDER_FOOT;
        if (worldMap.isAirBlock(c, r) || here == BLOCK_LADDER_TOP)
            return BLOCK_LADDER;
        return -1;
    case TOOL_FIRE: return BLOCK_FIRE;
    // A ladder top needs a block below it that is not rock; only the last row of the world's
    // bottom row of rooms has no block below.
    case TOOL_LADDER_TOP: {
        const bool belowExists = currentRoom.roomY < WORLD_ROOMS_Y - 1 || editorHover.row < ROOM_BLOCKS_Y - 1;
        return belowExists && worldMap.block(c, r + 1) != BLOCK_ROCK ? BLOCK_LADDER_TOP : -1;
    }
    default: return -1;
    }
}

// The position is halved, so callers give coordinates at twice the scale of the sprite position;
// the image is flipped to point left and turned 90 degrees to point up or down.
void drawArrow(float x, float y, int flipX, int turned, unsigned colour)
{
    t_sprite s;
    s.reset();
    s.setImage(&bankMisc, 4);
    s.setFlipX(flipX);
    if (turned)
        s.setAngle(90);
    s.setColor(colour);
    s.setPosition(x / 2, y / 2);
    drawSprite(s);
}

void drawHeader()
{
    const int room = roomIndexOf(currentRoom.roomX, currentRoom.roomY);
    uint8_t& flags = worldMap.roomFlags[room];
    char text[32];
    // The tileset is shown counted from 1, so index 5 reads TILESET:06.
    std::snprintf(text, sizeof text, "TILESET:%02d", worldMap.roomTileset[room] + 1);
    drawText(text, 168, 0, 0, 0xFFFFFF, 0);

    bool arrowUsed = false;
    drawArrow(496, 0, 0, 0, 0xFFFFFF);
    if (editorClicked(496, 0, 16, 16)) {
        int t = worldMap.roomTileset[room] + 1;
        // Both arrows step over index 6: right from 5 goes to 7, and left from 7 goes to 5.
        worldMap.roomTileset[room] = int8_t(t == 6 ? 7 : t);
        arrowUsed = true;
    }
    drawArrow(320, 0, 1, 0, 0xFFFFFF);
    if (editorClicked(320, 0, 16, 16)) {
        int t = worldMap.roomTileset[room] - 1;
        worldMap.roomTileset[room] = int8_t(t == 6 ? 5 : t);
        arrowUsed = true;
    }
    // The clamp keeps the index within 0..9 at either end. The room is re-entered only after an
    // arrow click, even one that the clamp undid.
    worldMap.roomTileset[room] = int8_t(tools.clampInt(worldMap.roomTileset[room], 0, 9));
    if (arrowUsed)
        currentRoom.enter();

    editorImage(82, 320, 16);
    // This menu does not end the editor frame.
    if (editorClicked(320, 16, 60, 12))
        editorOpenMenu(16, 1, 0, 0, 0);

    // Without the hero link, the stored position is 0, 0.
    float hx = 0, hy = 0;
    if (editorLinks.heroPosition)
        editorLinks.heroPosition(&hx, &hy);
    // Stores the current room and the hero's position, each value cut to an int and then to its
    // low eight bits.
    auto storePoint = [&](uint8_t point[4]) {
        point[0] = uint8_t(currentRoom.roomX);
        point[1] = uint8_t(currentRoom.roomY);
        point[2] = uint8_t(int(hx));
        point[3] = uint8_t(int(hy));
    };
    editorImage(78, 144, 4);
    if (editorClicked(144, 4, 24, 16))
        storePoint(worldMap.start);
    // The final and exit icons are bright while set and dim while clear.
    editorImage(70, 200, 4, 1, flags & ROOM_FINAL ? 0xFFFFFF : 0x606060);
    if (editorClicked(200, 4, 16, 16))
        flags ^= ROOM_FINAL;
    editorImage(79, 176, 4);
    if (editorClicked(176, 4, 16, 16))
        storePoint(worldMap.capsule);

    drawArrow(288, 10, 0, 0, flags & ROOM_EXIT_RIGHT ? 0xFFFFFF : 0x000080);
    if (editorClicked(288, 10, 16, 12))
        flags ^= ROOM_EXIT_RIGHT;
    drawArrow(248, 10, 1, 0, flags & ROOM_EXIT_LEFT ? 0xFFFFFF : 0x000080);
    if (editorClicked(248, 10, 16, 12))
        flags ^= ROOM_EXIT_LEFT;
    drawArrow(272, 0, 0, 1, flags & ROOM_EXIT_UP ? 0xFFFFFF : 0x000080);
    if (editorClicked(272, 0, 12, 16))
        flags ^= ROOM_EXIT_UP;
    drawArrow(272, 16, 1, 1, flags & ROOM_EXIT_DOWN ? 0xFFFFFF : 0x000080);
    if (editorClicked(272, 16, 12, 16))
        flags ^= ROOM_EXIT_DOWN;
    // Drawn in logical coordinates, half those of its click box at 224, 4; unlike the other icons
    // it is dim while set.
    editorImageLogical(81, 112, 2, 1, flags & ROOM_EXITS_UNLOCKED ? 0x606060 : 0xFFFFFF);
    if (editorClicked(224, 4, 16, 16))
        flags ^= ROOM_EXITS_UNLOCKED;

    // Draws the start or capsule sign only in its own room, in the centre layout at x - 4, y + 16,
    // and then restores the full layout.
    auto drawSign = [](int image, const uint8_t point[4]) {
        if (point[0] != currentRoom.roomX || point[1] != currentRoom.roomY)
            return;
        setScreenLayout(LAYOUT_CENTRE);
        editorImageLogical(image, float(point[2] - 4), float(point[3] + 16), 2);
        setScreenLayout(LAYOUT_FULL);
    };
    drawSign(78, worldMap.start);
    drawSign(79, worldMap.capsule);
}

void drawCursorAndUseTools(t_editor& e)
{
    // The room is drawn and tested in the centre layout; both return paths restore the full
    // layout.
    setScreenLayout(LAYOUT_CENTRE);
    if (!mouseInRoomView()) {
        setScreenLayout(LAYOUT_FULL);
        return;
    }
    const int tool = e.selection;
    const int column = editorHover.column, row = editorHover.row;
    const bool spotTool = tool == TOOL_PASSAGE || tool == TOOL_SHOP;
    const bool refused = spotTool && !spotToolUsable(tool, column, row);
    // Each block is 32 by 64 here; red marks a hovered block that the spot tool refuses.
    drawRectOutline(float(32 * column + 1), float(64 * row), 32, 64, refused ? 0xFF0000 : 0xFFFF00, 4);
    if (tool == TOOL_PASSAGE) {
        // Each strip covers the hovered blocks the passage accepts plus the block to their right.
        // x 32 and x 416 are columns 1 to 2 and 13 to 14 on rows 2 to 4, and x 96 with width 320
        // spans columns 3 to 12 on row 1 or row 5.
        editorFillRect(32, 128, 64, 192, 0xFFFFFF, 0.5f);
        editorFillRect(416, 128, 64, 192, 0xFFFFFF, 0.5f);
        editorFillRect(96, 64, 320, 64, 0xFFFFFF, 0.5f);
        editorFillRect(96, 320, 320, 64, 0xFFFFFF, 0.5f);
        drawText("ROOM UP", 96, 32, 0, 0xFFFFFF, 0);
        drawText("ROOM DOWN", 88, 184, 0, 0xFFFFFF, 0);
        drawText("ROOM", 8, 96, 0, 0xFFFFFF, 0);
        drawText("LEFT", 8, 104, 0, 0xFFFFFF, 0);
        drawText("ROOM", 216, 96, 0, 0xFFFFFF, 0);
        drawText("RIGHT", 216, 104, 0, 0xFFFFFF, 0);
    }
    const t_mouse& m = inputState.mouse;
    if (spotTool) {
        // The world's last column has no block to its right.
        const int right = editorHover.worldColumn + 1;
        // The right button erases only a spot found right of the hovered block, through the
        // pending write, which also removes a passage's partner.
        if (m.rightHeld && right < WORLD_COLUMNS && worldMap.block(right, editorHover.worldRow) == BLOCK_SHOP)
            setPendingBlockAt(BLOCK_AIR, right, editorHover.worldRow);
        if (m.leftHeld)
            useSpotTool(tool);
    } else {
        // With both buttons held, the left tool's code is set later and wins whenever it is valid.
        if (m.rightHeld)
            setPendingBlock(BLOCK_AIR);
        if (m.leftHeld) {
            const int code = blockToolCode(tool);
            if (code >= 0)
                setPendingBlock(code);
        }
    }
    setScreenLayout(LAYOUT_FULL);
}

} // namespace

// Only one write can be pending; a later call in the same frame replaces it.
void setPendingBlock(int code) { setPendingBlockAt(code, editorHover.worldColumn, editorHover.worldRow); }

void setPendingBlockAt(int code, int worldColumn, int worldRow)
{
    pendingBlockCode = code;
    pendingColumn = worldColumn;
    pendingRow = worldRow;
}

void writePendingBlock()
{
    const int code = pendingBlockCode;
    // Cleared before the checks, so each write happens once, and a position outside the world
    // drops it.
    pendingBlockCode = -1;
    if (code < 0 || pendingColumn < 0 || pendingColumn >= WORLD_COLUMNS || pendingRow < 0 || pendingRow >= WORLD_ROWS)
        return;
    const int c = pendingColumn, r = pendingRow;
    // The target's room and its position within the room, used to find spot partners and room
    // edges.
    const int roomX = c / ROOM_BLOCKS_X, roomY = r / ROOM_BLOCKS_Y;
    const int col = c % ROOM_BLOCKS_X, row = r % ROOM_BLOCKS_Y;
    // Overwriting a spot removes the shop in the room it faces, by the same column 2/14 and row
    // 1/5 rule as spotDirection, without looking at the room's price.
    if (worldMap.block(c, r) == BLOCK_SHOP) {
        if (col == 2)
            removeShopIfInside(roomX - 1, roomY);
        if (col == 14)
            removeShopIfInside(roomX + 1, roomY);
        if (row == 1)
            removeShopIfInside(roomX, roomY - 1);
        if (row == 5)
            removeShopIfInside(roomX, roomY + 1);
    }
    const uint8_t old = worldMap.block(c, r);
    worldMap.block(c, r) = uint8_t(code);
    // Fire spreads into a pool along the row, up to the rock on each side; with rocks at c - 3 and
    // c + 2, the pool spans c - 2 to c + 1.
    if (code == BLOCK_FIRE) {
        int left = c, right = c;
        // Column 0 is the world's edge: a pool painted there does not look past it.
        while (left > 1 && worldMap.block(left - 1, r) != BLOCK_ROCK)
            left--;
        while (right != WORLD_COLUMNS - 1 && worldMap.block(right + 1, r) != BLOCK_ROCK)
            right++;
        // If any block under the span is not rock, the fire is refused and the old block is
        // restored. On the world's bottom row nothing is checked, and the pool is filled.
        bool open = false;
        if (r < WORLD_ROWS - 1)
            for (int x = left; x <= right; x++)
                open |= worldMap.block(x, r + 1) != BLOCK_ROCK;
        if (open)
            worldMap.block(c, r) = old;
        else
            for (int x = left; x <= right; x++)
                worldMap.block(x, r) = BLOCK_FIRE;
    }
    // Row 1 is the room's top row, so r - 1 is its row 0 and r - 2 is the last row of the room
    // above. Rock written here puts rock in row 0 and floor above it. A ladder puts a ladder in
    // row 0 and a ladder top above it. Each happens only when row 0 does not already hold that
    // block.
    if (row == 1 && roomY > 0) {
        if (code == BLOCK_ROCK && worldMap.block(c, r - 1) != BLOCK_ROCK) {
            worldMap.block(c, r - 1) = BLOCK_ROCK;
            worldMap.block(c, r - 2) = BLOCK_FLOOR;
        } else if ((code == BLOCK_LADDER_FOOT || code == BLOCK_LADDER) && worldMap.block(c, r - 1) != BLOCK_LADDER) {
            worldMap.block(c, r - 1) = BLOCK_LADDER;
            worldMap.block(c, r - 2) = BLOCK_LADDER_TOP;
        }
    }
    // Edge columns are shared with the neighbouring room: the code is copied to the facing block
    // across the edge.
    if (col == 0 && roomX > 0)
        worldMap.block(c - 1, r) = uint8_t(code);
    if (col == ROOM_BLOCKS_X - 1 && roomX < WORLD_ROOMS_X - 1)
        worldMap.block(c + 1, r) = uint8_t(code);
}

void editorOpenMenu(int page, int returnMode, int listSource, int skinMobType, int endsFrame)
{
    // Without the link no menu opens, yet endsFrame still sets the flag.
    if (editorLinks.openOptionsMenu)
        editorLinks.openOptionsMenu(page, returnMode, listSource, skinMobType);
    if (endsFrame)
        menuOpenedThisFrame = 1;
}

// The plain tools only queue their writes here; writePendingBlock performs them after the tabs, at
// the frame's end.
void t_editor::updateTileTab()
{
    drawHeader();
    drawPalette(1, 7);
    drawCursorAndUseTools(*this);
}
