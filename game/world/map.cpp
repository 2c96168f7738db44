#include "game/world/map.h"

#include "game/world/world_links.h"

#include <cstring>

t_map worldMap;
uint8_t mobSkinFlags[MOB_TYPE_COUNT];
uint8_t customTilesetSlots[TILESET_SLOT_FLAGS];
int customHeroSkin = 0;

namespace {

bool floorCode(uint8_t code)
{
    // Compared as a signed byte: codes 128..255 are never floor.
    const int c = int8_t(code);
    return c == BLOCK_FLOOR || (c >= 13 && c <= 17) || (c >= 19 && c <= 38) || c >= 40;
}

bool airCode(uint8_t code) { return code == BLOCK_AIR || code == BLOCK_MOB_HANGING || code == BLOCK_MOB_HANGING_2; }

} // namespace

int roomTilesetSlot(int tilesetByte)
{
    if ((tilesetByte >= 0 && tilesetByte < BUILTIN_TILESETS) || tilesetByte == 15)
        return tilesetByte;
    return 0;
}

void t_map::clear()
{
    std::memset(this, 0, sizeof *this);
    start[0] = capsule[0] = 7;
    start[1] = capsule[1] = 3;
    start[2] = capsule[2] = 128;
    start[3] = capsule[3] = 128;
}

int t_map::isFloorBlock(int column, int row) const { return floorCode(block(column, row)) ? 1 : 0; }

int t_map::isAirBlock(int column, int row) const { return airCode(block(column, row)) ? 1 : 0; }

void t_map::removeShop(int roomX, int roomY)
{
    // The editor asks for the neighbour of a room at the world's edge too; there is none.
    if (roomX < 0 || roomX >= WORLD_ROOMS_X || roomY < 0 || roomY >= WORLD_ROOMS_Y)
        return;
    for (int c = 0; c < ROOM_BLOCKS_X; c++)
        for (int r = 1; r < ROOM_BLOCKS_Y; r++) {
            uint8_t& b = block(roomX * ROOM_BLOCKS_X + c, roomY * ROOM_BLOCKS_Y + r);
            if (b == BLOCK_SHOP)
                b = BLOCK_FLOOR;
        }
    roomPrice[roomIndexOf(roomX, roomY)] = 0;
}

void t_map::fixUp()
{
    // 1. Every room's ceiling band is rock.
    for (int c = 0; c < WORLD_COLUMNS; c++)
        for (int r = 0; r < WORLD_ROWS; r += ROOM_BLOCKS_Y)
            block(c, r) = BLOCK_ROCK;

    // 2. Open shafts and ladders carry on through the ceiling of the room below.
    for (int c = 0; c < WORLD_COLUMNS; c++)
        for (int b = 1; b < WORLD_ROOMS_Y; b++) {
            const int ceiling = b * ROOM_BLOCKS_Y;
            const uint8_t upper = block(c, ceiling - 1);
            uint8_t& first = block(c, ceiling + 1);
            if (upper == BLOCK_AIR) {
                block(c, ceiling) = BLOCK_AIR;
                if (first == BLOCK_ROCK || first == BLOCK_LADDER_FOOT)
                    first = BLOCK_FLOOR;
                else if (first == BLOCK_LADDER)
                    first = BLOCK_AIR;
            } else if (upper == BLOCK_LADDER || upper == BLOCK_LADDER_TOP) {
                block(c, ceiling) = BLOCK_LADDER;
            }
        }

    // 3. Each block against the one above it. The grid is column-major, so the block "above" row
    // 0 is the previous column's bottom block: the flat index minus one.
    for (int i = 1; i < WORLD_BLOCKS; i++) {
        const int column = i / WORLD_ROWS, row = i % WORLD_ROWS;
        uint8_t& x = blocks[i];
        uint8_t& u = blocks[i - 1];
        switch (x) {
        case BLOCK_ROCK:
            if (airCode(u))
                u = BLOCK_FLOOR;
            if (u == BLOCK_LADDER)
                u = BLOCK_LADDER_FOOT;
            break;
        case BLOCK_LADDER_FOOT:
        case BLOCK_LADDER:
            if (row > 0 && (airCode(u) || floorCode(u)))
                u = BLOCK_LADDER_TOP;
            break;
        case BLOCK_SHOP:
            if (column > 0)
                block(column - 1, row) = BLOCK_FLOOR;
            break;
        case BLOCK_MOB_HANGING:
            if (airCode(u))
                x = BLOCK_AIR;
            break;
        case BLOCK_MOB_FLOOR_ONLY:
            if (airCode(u))
                x = BLOCK_FLOOR;
            break;
        default:
            break;
        }
    }

    // 4. Top of the world closed, bottom of the world floored.
    for (int c = 0; c < WORLD_COLUMNS; c++) {
        block(c, 0) = BLOCK_ROCK;
        if (airCode(block(c, WORLD_ROWS - 1)))
            block(c, WORLD_ROWS - 1) = BLOCK_FLOOR;
    }

    // 5. Side walls of the world.
    for (int r = 0; r < WORLD_ROWS; r++) {
        block(0, r) = BLOCK_ROCK;
        block(WORLD_COLUMNS - 1, r) = BLOCK_ROCK;
    }

    // 6. A fire pit must be closed by rock on both sides and below; an open one becomes floor,
    // which may open its neighbour in turn.
    for (bool changed = true; changed;) {
        changed = false;
        for (int c = 1; c < WORLD_COLUMNS - 1; c++)
            for (int r = 0; r < WORLD_ROWS; r++) {
                if (block(c, r) != BLOCK_FIRE)
                    continue;
                const uint8_t left = block(c - 1, r), right = block(c + 1, r);
                const bool openLeft = left != BLOCK_FIRE && left != BLOCK_ROCK;
                const bool openRight = right != BLOCK_FIRE && right != BLOCK_ROCK;
                const bool openBelow = r < WORLD_ROWS - 1 && block(c, r + 1) != BLOCK_ROCK;
                if (openLeft || openRight || openBelow) {
                    block(c, r) = BLOCK_FLOOR;
                    changed = true;
                }
            }
    }

    // 7. Starting items are only ever added.
    for (int i = 0; i < 32; i++)
        if ((uint32_t(startItems) >> i) & 1u)
            if (worldLinks.setPlayerItemFlag)
                worldLinks.setPlayerItemFlag(i);
}
