#pragma once
// The room the player is in: a working copy of one room of the world map, its 32 x 24 collision
// cells, its prepared sprite list, its shop spot and a few per-visit flags.

#include "engine/render/sprite.h"
#include "game/world/blocks.h"

#include <cstdint>

struct t_idb;

constexpr int CELL_SOLID = 1;
constexpr int CELL_LADDER = 2;
constexpr int CELL_HARMFUL = 4;
constexpr int ROOM_CELLS_X = 32;
constexpr int ROOM_CELLS_Y = 24;
constexpr int ROOM_SPRITES_MAX = 512;
constexpr int ROOM_RULE_NO_PICKUPS = 0x01;

struct t_room {
    int32_t roomX, roomY;
    int32_t shopPrice;
    int32_t itemId;
    int32_t tilesetIndex;
    t_idb* bank;
    uint8_t blocks[ROOM_BLOCKS_X * ROOM_BLOCKS_Y];    // column-major: column x 6 + row
    int8_t cells[ROOM_CELLS_X * ROOM_CELLS_Y];       // column-major: cell column x 24 + cell row
    int32_t shopX, shopY;
    int32_t shopOpening;
    float shopDoor;
    t_sprite sprites[ROOM_SPRITES_MAX];
    int32_t spriteCount;
    int32_t messageShown;
    int32_t roomRules;
    int32_t finalRoom;
    int32_t customTileset;

    void enter();
    int getCell(int column, int row) const;
    void buildSprites();
    void draw(int noMusic);

    uint8_t block(int column, int row) const { return blocks[column * ROOM_BLOCKS_Y + row]; }
    void setCell(int column, int row, int value);
};

extern t_room currentRoom;

// The cells of one block code, top row first, left cell then right cell.
void blockCells(uint8_t code, int8_t out[8]);

// Whether the player owns an item (ids 1..32). A room byte outside that range names no item, so
// there is nothing to give: it counts as owned.
int playerOwnsItem(int itemId);

// Appends the background piece behind one open block at room pixel (x, y).
void addBlockBackground(int x, int y);
