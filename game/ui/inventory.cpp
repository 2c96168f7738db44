/*
 * Draws the inventory overlay shown during play while active is set. open() pauses every sound but
 * the music tracks. update() then draws, each frame, the 8 by 3 item grid, the cursor and
 * description, the world map when the map item is owned, and the HUD. Accepting on a teleporting
 * item moves the hero and closes the overlay, and closing resumes all audio. Reachability and
 * passability come from darkness, mines and locked doors. The map uses them to colour the exits
 * that lead to unvisited rooms.
 */
#include "game/ui/inventory.h"

#include "engine/audio/audio.h"
#include "engine/render/sprite.h"
#include "engine/util/tools.h"
#include "game/actors/hud.h"
#include "game/actors/items.h"
#include "game/actors/player.h"
#include "game/core/actions.h"
#include "game/core/game.h"
#include "game/core/image_banks.h"
#include "game/core/settings.h"
#include "game/core/sound_manager.h"
#include "game/core/sprite_recorder.h"
#include "game/core/text.h"
#include "game/editor/editor.h"
#include "game/ui/inventory_texts_table.h"
#include "game/core/menu_widgets.h"
#include "game/world/blocks.h"
#include "game/world/map.h"
#include "game/world/room.h"

#include <cstdio>

t_inventory inventory;

namespace {

constexpr int SFX_INVENTORY = 21;  // "snd_23"
constexpr int BLOCK_MINE = 22;
constexpr int BLOCK_DOOR = 27;
// Item numbers minus one, the zero-based index that owns takes; itemDescription takes the number
// again as index + 1.
constexpr int CALLBACK_INDEX = ITEM_CALLBACK_BUTTON - 1;
constexpr int CAPSULE_INDEX = ITEM_TRANSPORT_CAPSULE - 1;
constexpr int MAP_INDEX = ITEM_MAP - 1;

// Rows of inventory_texts.txt, five languages each.
constexpr int WORD_ITEMS = 0;
constexpr int WORD_MAP = 1;
static_assert(sizeof inventoryTextTable / sizeof inventoryTextTable[0] == 2 * 5);

// Five entries per row; a language outside 0..4 falls back to entry 0.
const char* wordOf(int row) { return inventoryTextTable[row * 5 + (language >= 0 && language < 5 ? language : 0)]; }

int owns(int index) { return player.hasItem(index); }

// Column-major room index over 8 rows; e.g. room (2, 3) gives 19, the layout of roomFlags,
// roomTileset, roomPrice and roomItem.
int roomIndex(int rx, int ry) { return rx * 8 + ry; }

// Scans the 16 columns and block rows 1 to 5 of the room's 6 rows; row 0 is not scanned. E.g. room
// (1, 2) covers blocks x 16..31, y 13..17.
int roomHasBlock(int rx, int ry, int code)
{
    for (int c = 0; c < 16; c++)
        for (int row = 1; row < 6; row++)
            if (worldMap.block(rx * 16 + c, ry * 6 + row) == code)
                return 1;
    return 0;
}

// A room counts as blocked when its tileset slot is 1 and night vision is not owned, or when it
// holds a mine block and the mine detector is not owned.
int darkOrMined(int rx, int ry)
{
    if (roomTilesetSlot(worldMap.roomTileset[roomIndex(rx, ry)]) == 1 && !owns(ITEM_NIGHT_VISION - 1))
        return 1;
    return !owns(ITEM_MINE_DETECTOR - 1) && roomHasBlock(rx, ry, BLOCK_MINE);
}

// Custom maps have no special rooms; the story map has these six fixed ones.
int specialRoom(int rx, int ry)
{
    if (customMap)
        return 0;
    static const int rooms[6][2] = {{4, 6}, {5, 6}, {6, 4}, {6, 5}, {6, 6}, {7, 4}};
    for (const auto& r : rooms)
        if (r[0] == rx && r[1] == ry)
            return 1;
    return 0;
}

// With the default arguments the image is white and unflipped; angle and scale are only set when
// they differ from 0 and 1.
void misc(int image, float x, float y, unsigned colour = 0xFFFFFF, int flipX = 0, int flipY = 0, float angle = 0,
          float scale = 1)
{
    t_sprite s;
    s.reset();
    s.setImage(&bankMisc, image);
    s.setPosition(x, y);
    s.setColor(colour);
    s.setFlipX(flipX);
    s.setFlipY(flipY);
    if (angle != 0)
        s.setAngle(angle);
    if (scale != 1)
        s.setScale(scale);
    drawSprite(s);
}

// place holds room x, room y, then position. The room coordinates are masked into the 16 by 8
// grid, and the shop state is cleared after entering the room.
void teleport(const uint8_t place[4])
{
    currentRoom.roomX = place[0] & 15;
    currentRoom.roomY = place[1] & 7;
    player.x = place[2];
    player.y = place[3];
    currentRoom.enter();
    currentRoom.shopDoor = 0;
    currentRoom.shopOpening = 0;
}

// The image follows the tileset slot; special rooms override it, and the current room overrides
// both while the blink is on.
int visitedRoomImage(int rx, int ry, int slot)
{
    int image = 135;
    if (slot == 0)
        image = 171;
    else if (slot == 1)
        image = 169;
    else if (slot == 4)
        image = 170;
    else if (slot == 7)
        image = 231;
    if (specialRoom(rx, ry))
        image = 172;
    if (rx == currentRoom.roomX && ry == currentRoom.roomY && tools.blink(0.5f, 0.5f))
        image = 136;
    return image;
}

int connectorImage(int slot, int special, int vertical)
{
    if (special)
        return vertical ? 176 : 180;
    switch (slot) {
    case 1: return vertical ? 173 : 177;
    case 4: return vertical ? 174 : 178;
    case 0: return vertical ? 175 : 179;
    case 7: return vertical ? 232 : 233;
    default: return vertical ? 167 : 168;
    }
}

// The band is scaled 32 wide at y 120. The label names the row by letter and the column from 1;
// e.g. room x 3, y 1 reads "(B-4)".
void drawWorldMap()
{
    t_sprite band;
    band.reset();
    band.setImage(&bankMisc, 89);
    band.setScales(32, 1);
    band.setPosition(0, 120);
    drawSprite(band);
    char line[48];
    std::snprintf(line, sizeof line, " %s (%c-%d) ", wordOf(WORD_MAP), 'A' + currentRoom.roomY, currentRoom.roomX + 1);
    drawText(line, 24, 120, 0, 0xFFFFFF, 0);

    const int on = tools.blink(0.5f, 0.5f);
    const unsigned open = on ? 0xFFFFFF : 0xA0A0A0;
    const unsigned locked = on ? 0xFF0000 : 0xA00000;
    // Each room is a 16 by 8 pixel cell from y 128. Rooms without flags are skipped, and unvisited
    // rooms get one plain image.
    for (int ry = 0; ry < 8; ry++)
        for (int rx = 0; rx < 16; rx++) {
            const int index = roomIndex(rx, ry);
            const int flags = worldMap.roomFlags[index];
            if (!flags)
                continue;
            const float x = float(16 * rx), y = float(8 * ry + 128);
            if (!player.visited[rx][ry]) {
                misc(133, x, y);
                continue;
            }
            const int slot = roomTilesetSlot(worldMap.roomTileset[index]);
            misc(visitedRoomImage(rx, ry, slot), x, y);
            // A room with a price gets a shop marker, greyed once its item is owned.
            if (worldMap.roomPrice[index] != 0)
                misc(181, x + 6, float(8 * ry + 129),
                     playerOwnsItem(worldMap.roomItem[index]) ? 0x808080 : 0xFFFFFF);

            struct Exit {
                int bit, dx, dy, vertical;
            };
            // Exit bits by direction: 0x01 up, 0x02 down, 0x04 right, 0x08 left; cx and cy below
            // are indexed in the same order.
            static const Exit exits[4] = {{0x01, 0, -1, 1}, {0x02, 0, 1, 1}, {0x04, 1, 0, 0}, {0x08, -1, 0, 0}};
            for (int e = 0; e < 4; e++) {
                const Exit& ex = exits[e];
                if (!(flags & ex.bit))
                    continue;
                const int nx = rx + ex.dx, ny = ry + ex.dy;
                // The neighbour is bound-checked before visited is read, so edge exits never index
                // outside the array.
                const int neighbourVisited = nx >= 0 && nx < 16 && ny >= 0 && ny < 8 && player.visited[nx][ny];
                if (neighbourVisited) {
                    const int image = connectorImage(slot, specialRoom(rx, ry), ex.vertical);
                    const float cx[4] = {x + 6, x + 6, x + 15, x - 1};
                    const float cy[4] = {y - 2, y + 6, y + 2, y + 2};
                    misc(image, cx[e], cy[e], 0xFFFFFF, 0, 0, 0, 2);
                    continue;
                }
                // An exit to an unvisited room blinks red when the neighbour is off the grid, dark
                // or mined, or when this room is not passable, unless the room has flag 0x10.
                const int blocked = !inventory.isRoomReachable(nx, ny) || !inventory.isRoomPassable(rx, ry);
                const unsigned colour = blocked && !(flags & 0x10) ? locked : open;
                switch (e) {
                case 0: misc(230, x + 5, y - 4, colour); break;
                case 1: misc(230, x + 5, y + 6, colour, 0, 1); break;
                case 2: misc(230, x + 13, y + 1, colour, 0, 0, -90); break;
                default: misc(230, x - 3, y + 1, colour, 0, 0, 90); break;
                }
            }
        }
}

} // namespace

// The cursor starts top-left. Everything is paused, then music tracks 1 to 8 are resumed, so only
// the other sounds stay paused while the overlay is open.
void t_inventory::open()
{
    active = 1;
    cursorX = cursorY = 0;
    inventoryOpen = 1;
    vrxAudio.pauseAll();
    for (int track = 1; track <= 8; track++) {
        const int id = soundManager.musicIds[track];
        if (id > 0 && vrxAudio.isPaused(id))
            vrxAudio.resume(id);
    }
    soundManager.playSfx(SFX_INVENTORY);
}

// Rooms off the 16 by 8 grid are never reachable.
int t_inventory::isRoomReachable(int rx, int ry) const
{
    if (rx < 0 || rx >= 16 || ry < 0 || ry >= 8)
        return 0;
    return darkOrMined(rx, ry) ? 0 : 1;
}

// Besides darkness and mines, a room whose item is not owned is impassable when it holds a door
// block.
int t_inventory::isRoomPassable(int rx, int ry) const
{
    if (darkOrMined(rx, ry))
        return 0;
    const int item = worldMap.roomItem[roomIndex(rx, ry)];
    if (item > 0 && !playerOwnsItem(item) && roomHasBlock(rx, ry, BLOCK_DOOR))
        return 0;
    return 1;
}

// Returns 0 and draws nothing when inactive, otherwise 1 after drawing one frame.
int t_inventory::update()
{
    if (!active)
        return 0;
    // Closing is decided from this frame's presses but applied at the end, so the overlay is still
    // drawn in the frame it closes.
    int closing = actions.itemsPressed || actions.menuPressed || actions.backPressed;
    drawText(wordOf(WORD_ITEMS), 48, 24, 0, 0xFFFFFF, 0);
    drawBox(48, 32, 16, 6, 1);
    // Eight items per row from (56, 40); e.g. item 10 sits at (88, 56).
    for (int i = 0; i < ITEM_COUNT; i++)
        if (owns(i))
            misc(ITEM_PICTURE_FIRST_IMAGE + i, float(56 + 16 * (i % 8)), float(40 + 16 * (i / 8)));

    // While the blink is on, the bracket is 2 pixels smaller and shifted 1 pixel in.
    const int grow = tools.blink(0.75f, 0.5f);
    const float cx = float(54 + 16 * cursorX + grow), cy = float(38 + 16 * cursorY + grow);
    const float a = grow ? 14 : 16;
    drawCornerBracket(cx, cy, a);
    // The cursor moves after the bracket is drawn, so a move shows next frame; it stays within 8
    // columns and 3 rows.
    if (actions.menuRight && cursorX < 7)
        cursorX++;
    if (actions.menuLeft && cursorX > 0)
        cursorX--;
    if (actions.menuDown && cursorY < 2)
        cursorY++;
    if (actions.menuUp && cursorY > 0)
        cursorY--;

    const int index = cursorY * 8 + cursorX;
    if (owns(index))
        drawText(itemDescription(index + 1), 24, 100, 0, TEXT_INDENT_COLOUR, 0);
    if (actions.acceptPressed) {
        // The callback button returns to the map start and the capsule to the capsule place; both
        // close the overlay.
        if (index == CALLBACK_INDEX && owns(CALLBACK_INDEX)) {
            teleport(worldMap.start);
            closing = 1;
        } else if (index == CAPSULE_INDEX && owns(CAPSULE_INDEX)) {
            teleport(worldMap.capsule);
            closing = 1;
        }
    }
    if (owns(MAP_INDEX))
        drawWorldMap();
    if (customMap)
        drawText(shortFileName, 152, 120, 0, 0xFFFFFF, 0);
    hud.draw();
    // Both open flags are cleared and all audio resumes, undoing open().
    if (closing) {
        active = 0;
        inventoryOpen = 0;
        vrxAudio.resumeAll();
    }
    return 1;
}
