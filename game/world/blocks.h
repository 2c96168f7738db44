#pragma once
// Block codes of the world grid: one byte per 16 x 32-pixel block.

constexpr int BLOCK_ROCK = 0;
constexpr int BLOCK_FLOOR = 1;
constexpr int BLOCK_AIR = 2;
constexpr int BLOCK_FIRE = 3;
// Rock with an open neighbour: only ever written into the current room's copy.
constexpr int BLOCK_ROCK_RIGHT_EDGE = 5;
constexpr int BLOCK_ROCK_LEFT_EDGE = 6;
constexpr int BLOCK_SHOP = 7;
constexpr int BLOCK_LADDER_FOOT = 8;
constexpr int BLOCK_LADDER = 9;
constexpr int BLOCK_LADDER_TOP = 10;
constexpr int BLOCK_WALL = 11;
constexpr int BLOCK_SOLID = 12;
// Mob spawns: mob type = code - 9.
constexpr int BLOCK_MOB_FIRST = 13;
constexpr int BLOCK_MOB_LAST = 47;        // type 38, the last row of the mob type table
constexpr int BLOCK_MOB_HANGING = 18;     // type 9, hangs from a ceiling
constexpr int BLOCK_MOB_HANGING_2 = 39;   // type 30
constexpr int BLOCK_MOB_FLOOR_ONLY = 29;  // type 20, needs open space above it
constexpr int BLOCK_ITEM_CONTAINER = 21;  // type 12
constexpr int BLOCK_ROOM_ITEM = 31;       // type 22
constexpr int MOB_TYPE_OFFSET = 9;

// World size in rooms and blocks.
constexpr int WORLD_ROOMS_X = 16;
constexpr int WORLD_ROOMS_Y = 8;
constexpr int ROOM_COUNT = WORLD_ROOMS_X * WORLD_ROOMS_Y;
constexpr int ROOM_BLOCKS_X = 16;
constexpr int ROOM_BLOCKS_Y = 6;
constexpr int WORLD_COLUMNS = WORLD_ROOMS_X * ROOM_BLOCKS_X;  // 256
constexpr int WORLD_ROWS = WORLD_ROOMS_Y * ROOM_BLOCKS_Y;     // 48
constexpr int WORLD_BLOCKS = WORLD_COLUMNS * WORLD_ROWS;      // 12,288

inline int roomIndexOf(int roomX, int roomY) { return roomX * WORLD_ROOMS_Y + roomY; }
inline int worldBlockIndex(int column, int row) { return column * WORLD_ROWS + row; }
