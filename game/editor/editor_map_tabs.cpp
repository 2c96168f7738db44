// The map editor's MOBS, ITEM and GAME tabs: mobs placed as block codes, the room's item and shop
// price, and the map's rules, time limit and start items.
#include "game/core/image_banks.h"
#include "game/core/text.h"
#include "game/editor/editor.h"
#include "game/editor/editor_draw.h"
#include "game/editor/editor_links.h"
#include "game/editor/editor_state.h"
#include "game/world/map.h"
#include "game/world/room.h"

#include <cstdio>

namespace {

// The item palette starts at ITEM_IMAGE_FIRST, the same offset itemImage adds, so item 0 shows
// image 35.
constexpr int MOB_PALETTE_FIRST = 8;
constexpr int MOB_CHOICES = 27;
constexpr int ITEM_IMAGE_FIRST = 35;
constexpr int ITEM_CHOICES = 33;

// Image of a mob code on the MOBS tab; -1 for codes that name no mob or have no picture.
int mobImage(int code)
{
    // Codes outside the mob range, or whose image (code minus 5) lies past the editor bank, give
    // -1 so nothing is drawn.
    if (code < BLOCK_MOB_FIRST || code > BLOCK_MOB_LAST)
        return -1;
    const int image = code - 5;
    return image < bankEditor.images.count ? image : -1;
}

// Mobs sit 16 below the top of their 64-tall row; BLOCK_MOB_HANGING is raised 16, so row 2 gives
// 144, or 128 for that code.
float mobY(int code, int row) { return float(64 * row + 16 - (code == BLOCK_MOB_HANGING ? 16 : 0)); }

// Whether the mob of this code may stand at a world block.
bool mobFits(int code, int column, int row, int roomRow)
{
    // Hanging codes need air with a non-air block above, and row 0 is refused before row - 1 is
    // read; the second hanging code also needs room row 4 or less. Every other code needs floor.
    if (code == BLOCK_MOB_HANGING || code == BLOCK_MOB_HANGING_2) {
        if (!worldMap.isAirBlock(column, row) || row == 0 || worldMap.isAirBlock(column, row - 1))
            return false;
        return code == BLOCK_MOB_HANGING || roomRow <= 4;
    }
    return worldMap.isFloorBlock(column, row) != 0;
}

int itemImage(int item) { return item >= 0 && item < ITEM_CHOICES ? ITEM_IMAGE_FIRST + item : -1; }

// tickedWhenSet 0 marks bits that turn a feature off, so their box is ticked while the bit is
// clear.
struct RuleRow {
    int y;
    const char* text;
    int bit;
    int tickedWhenSet;
};
const RuleRow ruleRows[] = {
    {40, "CUBES ARE DROPPED", MAP_NO_CUBE_DROPS, 0},
    {52, "MAIN WEAPON ENABLED", MAP_MAIN_WEAPON_OFF, 0},
    {64, "EXTRA WEAPONS ARE DROPPED", MAP_NO_WEAPON_DROPS, 0},
    {76, "UNLIMITED EXTRA WEAPONS", MAP_UNLIMITED_EXTRA, 1},
    {88, "SAVE IS ALLOWED", MAP_NO_SAVING, 0},
    {100, "DEATH ENDS THE GAME", MAP_DEATH_ENDS_GAME, 1},
    {112, "LIMITED TIME", MAP_LIMITED_TIME, 1},
};

} // namespace

void t_editor::updateMobsTab()
{
    drawPalette(MOB_PALETTE_FIRST, MOB_CHOICES);
    // Codes 28 and 31 are placed by the game itself, never by hand.
    if (selection == 15)
        selection = 16;
    if (selection == 18)
        selection = 19;
    editorImageLogical(80, 240, 0);
    // The menu button returns at once, so nothing is drawn or placed this frame.
    if (editorClicked(480, 0, 32, 24)) {
        editorOpenMenu(9, 1, 0, selection + 4, 1);
        return;
    }
    const int baseColumn = currentRoom.roomX * ROOM_BLOCKS_X, baseRow = currentRoom.roomY * ROOM_BLOCKS_Y;
    for (int c = 1; c < ROOM_BLOCKS_X; c++)
        for (int r = 1; r < ROOM_BLOCKS_Y; r++) {
            const int code = worldMap.block(baseColumn + c, baseRow + r);
            const int image = mobImage(code);
            if (image >= 0)
                editorImage(image, float(32 * c), mobY(code, r), 2);
        }
    // The tab bar occupies the top 48 rows, so pointing there edits nothing and shows no fit
    // marks.
    if (inputState.mouse.y <= 48)
        return;
    const int hovered = worldMap.block(editorHover.worldColumn, editorHover.worldRow);
    // Erasing restores what a mob of that kind stands in: air for hanging codes, floor for the
    // rest.
    if (inputState.mouse.rightHeld && hovered >= BLOCK_MOB_FIRST) {
        const bool floating = hovered == BLOCK_MOB_HANGING || hovered == BLOCK_MOB_HANGING_2;
        setPendingBlock(floating ? BLOCK_AIR : BLOCK_FLOOR);
    }
    const int code = selection + BLOCK_MOB_FIRST;
    // Green half-transparent marks show every room block where the selected mob fits.
    for (int c = 1; c < ROOM_BLOCKS_X; c++)
        for (int r = 1; r < ROOM_BLOCKS_Y; r++)
            if (mobFits(code, baseColumn + c, baseRow + r, r))
                editorImage(0, float(32 * c), mobY(code, r), 2, 0x00FF00, 0.5f);
    // Only the blocks offered above take a mob: column 0 belongs to the room on the left too, and
    // the edge write would copy the mob into it.
    const int offered = editorHover.column >= 1 && editorHover.column < ROOM_BLOCKS_X && editorHover.row >= 1 &&
                        editorHover.row < ROOM_BLOCKS_Y;
    if (inputState.mouse.leftPressed && offered &&
        mobFits(code, editorHover.worldColumn, editorHover.worldRow, editorHover.row))
        setPendingBlock(code);
    // The preview follows the pointer even where the mob does not fit.
    const int image = mobImage(code);
    if (image >= 0)
        editorImage(image, float(32 * editorHover.column), mobY(code, editorHover.row), 2, 0xFFFFFF, 0.5f);
}

void t_editor::updateItemTab()
{
    drawPalette(ITEM_IMAGE_FIRST, ITEM_CHOICES);
    // Items 16 and 17 stand for the collected sets; they are never a room's item.
    if (selection == 16)
        selection = 15;
    if (selection == 17)
        selection = 18;
    const int room = roomIndexOf(currentRoom.roomX, currentRoom.roomY);
    // Written every frame, so merely opening this tab sets the room's item to the selection.
    worldMap.roomItem[room] = int8_t(selection);
    const int baseColumn = currentRoom.roomX * ROOM_BLOCKS_X, baseRow = currentRoom.roomY * ROOM_BLOCKS_Y;
    const int image = itemImage(currentRoom.itemId);
    for (int c = 0; c < ROOM_BLOCKS_X; c++)
        for (int r = 1; r < ROOM_BLOCKS_Y; r++) {
            const int code = worldMap.block(baseColumn + c, baseRow + r);
            // A shop shows its item, a padded price such as 050, and two arrows, but only if
            // shopPrice is non-zero and the room is not final.
            if (code == BLOCK_SHOP && currentRoom.shopPrice != 0 && !currentRoom.finalRoom) {
                if (image >= 0)
                    editorImage(image, float(32 * c - 8), float(64 * r + 16));
                char price[16];
                std::snprintf(price, sizeof price, "%03d", worldMap.roomPrice[room]);
                // Clicks use twice the positions given to the misc arrows, so the arrow at 16*c+16
                // is clicked at 32*c+32.
                drawText(price, 16 * c - 12, 32 * r + 16, 0, 0xFFFFFF, 0);
                miscImageLogical(4, float(16 * c + 16), float(32 * r + 16));
                miscImageLogical(4, float(16 * c - 24), float(32 * r + 16), 1);
                if (editorClicked(32 * c + 32, 64 * r + 32, 16, 16))
                    worldMap.roomPrice[room] = uint8_t(worldMap.roomPrice[room] + 10);
                if (editorClicked(32 * c - 48, 64 * r + 32, 16, 16))
                    worldMap.roomPrice[room] = uint8_t(worldMap.roomPrice[room] - 10);
                // The clamp keeps prices in 10..200: 200 + 10 gives 210 and drops back, and 10 -
                // 10 gives 0 and rises to 10.
                worldMap.roomPrice[room] = uint8_t(tools.clampInt(worldMap.roomPrice[room], 10, 200));
            } else if ((code == BLOCK_ITEM_CONTAINER || code == 27) && image >= 0) {
                editorImage(image, float(32 * c + 8), float(64 * r + 24));
            }
        }
}

void t_editor::updateGameTab()
{
    editorFillRect(0, 48, 512, 384, 0x000000);
    // Rows toggle a copy of the flags, which is written back once after the loop.
    int flags = worldMap.flags;
    unsigned limitedColour = 0xA0A0A0;
    for (const RuleRow& rule : ruleRows) {
        // With MAP_NO_SAVING set, SAVE IS ALLOWED compares true with false and shows unticked in
        // grey.
        const bool ticked = ((flags & rule.bit) != 0) == (rule.tickedWhenSet != 0);
        const unsigned colour = ticked ? 0xFFFFFF : 0xA0A0A0;
        miscImageLogical(ticked ? 303 : 302, 8, float(rule.y));
        drawText(rule.text, 24, rule.y, 0, colour, 0);
        if (rule.bit == MAP_LIMITED_TIME)
            limitedColour = colour;
        // Click rows are at twice the text y, so the row at 40 is clicked at 80.
        if (!editorClicked(16, 2 * rule.y, 16, 16))
            continue;
        tools.toggleBits(&flags, rule.bit);
        // Saving and a time limit exclude each other.
        const bool clash = (flags & MAP_LIMITED_TIME) && !(flags & MAP_NO_SAVING);
        if (rule.bit == MAP_NO_SAVING && clash)
            flags &= ~MAP_LIMITED_TIME;
        if (rule.bit == MAP_LIMITED_TIME && clash)
            flags |= MAP_NO_SAVING;
    }
    worldMap.flags = flags;
    if (flags & MAP_LIMITED_TIME) {
        miscImageLogical(4, 248, 112);
        miscImageLogical(4, 160, 112, 1);
        if (editorClicked(496, 224, 16, 16))
            worldMap.timeLimitMinutes++;
        if (editorClicked(320, 224, 16, 16))
            worldMap.timeLimitMinutes--;
        // Clamped every frame, so the arrows stop at 1 and 99.
        worldMap.timeLimitMinutes = tools.clampInt(worldMap.timeLimitMinutes, 1, 99);
        char text[32];
        std::snprintf(text, sizeof text, "%02d MINUTES", worldMap.timeLimitMinutes);
        drawText(text, 168, 112, 0, limitedColour, 0);
    }
    drawText("START WITH FOLLOWING ITEMS:", 8, 176, 0, 0xFFFFFF, 0);
    for (int i = 0; i < 32; i++) {
        if (i == 15 || i == 16)
            continue;
        // With 15 and 16 skipped, bits 0..14 sit at 16..240 and bits 17..31 run from 256 (16*17 -
        // 16) to 480.
        const int x = i <= 14 ? 16 + 16 * i : 16 * i - 16;
        const bool owned = (uint32_t(worldMap.startItems) >> i) & 1;
        editorImage(36 + i, float(x), 368, 1, 0xFFFFFF, owned ? 0 : 0.75f);
        if (!editorClicked(x, 368, 16, 16))
            continue;
        worldMap.startItems = int32_t(uint32_t(worldMap.startItems) ^ (1u << i));
        // The hero gets all 32 bits again, not only the flipped one, and then the effects are
        // reapplied.
        if (editorLinks.setPlayerItemFlag)
            for (int j = 0; j < 32; j++)
                editorLinks.setPlayerItemFlag(j, (uint32_t(worldMap.startItems) >> j) & 1);
        if (editorLinks.applyItemEffects)
            editorLinks.applyItemEffects(1);
    }
}
