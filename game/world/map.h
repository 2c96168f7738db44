#pragma once
// The world map: 16 x 8 rooms of 16 x 6 one-byte blocks, the per-room tables, the map's rules and
// the header of a user map. One global record, replaced whole by loading and edited in place by
// the editor.

#include "game/world/blocks.h"

#include <cstdint>

constexpr int MAP_FILE_VERSION = 7;
constexpr int MOB_TYPE_COUNT = 39;
constexpr int TILESET_SLOT_FLAGS = 16;
constexpr int BUILTIN_TILESETS = 10;

// Room flag bits.
constexpr int ROOM_EXIT_UP = 0x01;
constexpr int ROOM_EXIT_DOWN = 0x02;
constexpr int ROOM_EXIT_RIGHT = 0x04;
constexpr int ROOM_EXIT_LEFT = 0x08;
constexpr int ROOM_EXITS_UNLOCKED = 0x10;
constexpr int ROOM_FINAL = 0x20;

// Map rule bits.
constexpr int MAP_NO_CUBE_DROPS = 0x01;
constexpr int MAP_NO_WEAPON_DROPS = 0x02;
constexpr int MAP_MAIN_WEAPON_OFF = 0x08;
constexpr int MAP_UNLIMITED_EXTRA = 0x10;
constexpr int MAP_NO_SAVING = 0x20;
constexpr int MAP_DEATH_ENDS_GAME = 0x40;
constexpr int MAP_LIMITED_TIME = 0x80;
constexpr int MAP_OWN_HERO_SKIN = 0x100;

struct t_map {
    uint8_t blocks[WORLD_BLOCKS];  // column-major: world column x 48 + world row
    uint8_t roomFlags[ROOM_COUNT];
    int8_t roomTileset[ROOM_COUNT];
    int8_t roomItem[ROOM_COUNT];
    uint8_t roomPrice[ROOM_COUNT];
    int32_t flags;
    int32_t startItems;
    char title[32];
    char description[256];
    char previewName[32];
    int32_t publishedId;
    int32_t timeLimitMinutes;
    uint8_t start[4];    // room x, room y, x, y
    uint8_t capsule[4];

    void clear();
    // fileName null: "data/map.dat". 1 on success; a failed load may leave the record and the
    // tables a map carries partly replaced (callers that must keep the old world copy it first).
    int load(const char* fileName, int fromCloud, int headerOnly);
    int save(const char* fileName, int toCloud);
    // 1 when load would read the whole file: the same walk, with nothing stored anywhere.
    static int check(const char* fileName, int fromCloud);

    int isFloorBlock(int column, int row) const;
    int isAirBlock(int column, int row) const;
    uint8_t& block(int column, int row) { return blocks[worldBlockIndex(column, row)]; }
    uint8_t block(int column, int row) const { return blocks[worldBlockIndex(column, row)]; }

    void fixUp();
    void removeShop(int roomX, int roomY);
    const char* savePreview();
};
static_assert(sizeof(t_map) == 13144, "t_map keeps the layout other records copy");

extern t_map worldMap;

// Tables that travel inside a map file for other parts of the game.
extern uint8_t mobSkinFlags[MOB_TYPE_COUNT];             // 1: mob type drawn from the hero picture
extern uint8_t customTilesetSlots[TILESET_SLOT_FLAGS];   // 1: a user tileset is applied to slot
extern int customHeroSkin;                               // 1: the hero is drawn from the hero picture

// The background slot a room's tileset byte stands for: 0..9 and 15 as they are; anything else
// (only a damaged or hostile map holds it) falls back to slot 0.
int roomTilesetSlot(int tilesetByte);
