/*
 * Rebuilds currentRoom from worldMap each time the player enters a room. enter clamps the room
 * coordinates and resets the per-visit state. It copies the room's blocks, turns exposed rock into
 * edge codes, and expands every block into 2 x 4 collision cells. It then reads the room's price,
 * item and tileset, picks the image bank, builds the sprites and spawns the mobs. Each worldLinks
 * hook is called only when it is set, so a missing hook just skips its step.
 */
#include "game/world/room.h"

#include "game/core/image_banks.h"
#include "game/core/sound_manager.h"
#include "game/world/map.h"
#include "game/world/tileset.h"
#include "game/world/world_links.h"

#include <cstring>

t_room currentRoom;

namespace {

bool rockLike(uint8_t code)
{
    // Rock-like neighbours count as closed, so only rock that faces open space gets an edge code.
    return code == BLOCK_ROCK || code == BLOCK_ROCK_RIGHT_EDGE || code == BLOCK_ROCK_LEFT_EDGE || code == BLOCK_SOLID;
}

void markEdges(t_room& r)
{
    // Edge codes written earlier in the scan still count as rock-like for later neighbours.
    for (int c = 0; c < ROOM_BLOCKS_X; c++)
        for (int row = 0; row < ROOM_BLOCKS_Y; row++) {
            uint8_t& b = r.blocks[c * ROOM_BLOCKS_Y + row];
            if (b != BLOCK_ROCK)
                continue;
            // The right neighbour is tested first, so rock that is open on both sides becomes a
            // right edge. The last column is only tested against its left neighbour.
            if (c < ROOM_BLOCKS_X - 1 && !rockLike(r.block(c + 1, row)))
                b = BLOCK_ROCK_RIGHT_EDGE;
            else if (c > 0 && !rockLike(r.block(c - 1, row)))
                b = BLOCK_ROCK_LEFT_EDGE;
        }
}

void fillCells(t_room& r)
{
    for (int c = 0; c < ROOM_BLOCKS_X; c++)
        for (int row = 0; row < ROOM_BLOCKS_Y; row++) {
            int8_t pattern[8];
            blockCells(r.block(c, row), pattern);
            for (int k = 0; k < 8; k++)
                r.setCell(2 * c + (k & 1), 4 * row + k / 2, pattern[k]);
        }
}

// Whether a remembered kill stops this spawn; a killed item container gives the room's item in
// its place while the player lacks it.
bool spawnCancelled(const t_room& r, int* code, int x, int y)
{
    // The number of remembered kills at this spot; with no hook there are none.
    const int matches = worldLinks.killedAt ? worldLinks.killedAt(r.roomX, r.roomY, x, y) : 0;
    // The first match turns an item container into the room item if the player lacks that item. A
    // second match, or a match on any other code, cancels the spawn.
    for (int i = 0; i < matches; i++) {
        const bool owned = playerOwnsItem(r.itemId);
        if (*code == BLOCK_ITEM_CONTAINER && !owned)
            *code = BLOCK_ROOM_ITEM;
        else
            return true;
    }
    return false;
}

void spawnMobs(t_room& r)
{
    for (int c = 0; c < ROOM_BLOCKS_X; c++)
        for (int row = 0; row < ROOM_BLOCKS_Y; row++) {
            int code = r.block(c, row);
            // Codes past the last mob type name no mob: the block is only a floor.
            if (code < BLOCK_MOB_FIRST || code > BLOCK_MOB_LAST)
                continue;
            // The spawn pixel is 16 per block column and 32 per row plus 8; for example, block (2,
            // 1) spawns at (32, 40).
            const int x = 16 * c, y = 32 * row + 8;
            if (spawnCancelled(r, &code, x, y))
                continue;
            if (worldLinks.spawnMob)
                worldLinks.spawnMob(code - MOB_TYPE_OFFSET, x, y, 1);
        }
}

} // namespace

int playerOwnsItem(int itemId)
{
    if (itemId < 1 || itemId > 32)
        return 1;
    // With no hook, items in range count as not owned.
    return worldLinks.playerHasItem ? worldLinks.playerHasItem(itemId) : 0;
}

void blockCells(uint8_t code, int8_t out[8])
{
    // These defaults are a floor: open cells with a solid bottom row.
    int8_t top = 0, bottom = CELL_SOLID;
    switch (code) {
    case BLOCK_ROCK:
    case BLOCK_ROCK_RIGHT_EDGE:
    case BLOCK_ROCK_LEFT_EDGE:
    case BLOCK_WALL:
    case BLOCK_SOLID:
        top = bottom = CELL_SOLID;
        break;
    case BLOCK_AIR:
    case BLOCK_MOB_HANGING:
    case BLOCK_MOB_HANGING_2:
        top = bottom = 0;
        break;
    case BLOCK_FIRE:
        bottom = CELL_SOLID | CELL_HARMFUL;
        break;
    case BLOCK_LADDER_FOOT:
        top = CELL_LADDER;
        break;
    case BLOCK_LADDER:
        top = bottom = CELL_LADDER;
        break;
    case BLOCK_LADDER_TOP:
        bottom = CELL_LADDER;
        break;
    default:  // floors: 1, 4, 7, mob spawns and every other code
        break;
    }
    // Six cells (rows 0 to 2) take the top value and the last two (row 3) take the bottom value.
    for (int k = 0; k < 6; k++)
        out[k] = top;
    out[6] = out[7] = bottom;
}

void t_room::setCell(int column, int row, int value)
{
    if (column >= 0 && column < ROOM_CELLS_X && row >= 0 && row < ROOM_CELLS_Y)
        cells[column * ROOM_CELLS_Y + row] = int8_t(value);
}

int t_room::getCell(int column, int row) const
{
    // Cells outside the room read as solid, so the room's edges act as walls to any cell query.
    if (column < 0 || column >= ROOM_CELLS_X || row < 0 || row >= ROOM_CELLS_Y)
        return CELL_SOLID;
    return cells[column * ROOM_CELLS_Y + row];
}

void t_room::enter()
{
    // Room coordinates come from map files (start and capsule points); the world ends at its edges.
    roomX = roomX < 0 ? 0 : roomX >= WORLD_ROOMS_X ? WORLD_ROOMS_X - 1 : roomX;
    roomY = roomY < 0 ? 0 : roomY >= WORLD_ROOMS_Y ? WORLD_ROOMS_Y - 1 : roomY;
    // Index into the per-room tables of worldMap.
    const int index = roomIndexOf(roomX, roomY);

    if (worldLinks.clearEditorSaved)
        worldLinks.clearEditorSaved();
    finalRoom = worldMap.roomFlags[index] & ROOM_FINAL;
    if (worldLinks.clearShotsMobsEffects)
        worldLinks.clearShotsMobsEffects();
    messageShown = 0;
    shopX = 0;
    roomRules = 0;
    if (worldLinks.markRoomVisited)
        worldLinks.markRoomVisited(roomX, roomY);
    soundManager.priority = 1;

    // Room (15, 0) forbids pickups.
    if (roomX == 15 && roomY == 0)
        roomRules |= ROOM_RULE_NO_PICKUPS;
    if (worldLinks.unlockRoomAchievements)
        worldLinks.unlockRoomAchievements(roomX, roomY, worldLinks.storyMap ? worldLinks.storyMap() : 0);

    for (int c = 0; c < ROOM_BLOCKS_X; c++)
        for (int row = 0; row < ROOM_BLOCKS_Y; row++)
            blocks[c * ROOM_BLOCKS_Y + row] = worldMap.block(roomX * ROOM_BLOCKS_X + c, roomY * ROOM_BLOCKS_Y + row);
    markEdges(*this);
    fillCells(*this);

    shopPrice = worldMap.roomPrice[index];
    itemId = worldMap.roomItem[index];
    tilesetIndex = worldMap.roomTileset[index];

    const int slot = roomTilesetSlot(tilesetIndex);
    const bool editing = worldLinks.tilesetEditorActive && worldLinks.tilesetEditorActive();
    // The custom bank (slot 15) only holds user tile kinds, so it is always drawn as one.
    customTileset = editing || slot == CUSTOM_TILESET_SLOT ? 1 : customTilesetSlots[slot];
    // The bank must be chosen before buildSprites, which draws from it.
    bank = editing || slot == CUSTOM_TILESET_SLOT ? &bankCustomBackground : &bankBackgrounds[slot];

    buildSprites();
    if (worldLinks.placeHiddenFriends)
        worldLinks.placeHiddenFriends();
    // Mobs are spawned last, once the cells they move through are filled in.
    spawnMobs(*this);
}
