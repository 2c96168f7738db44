#pragma once
// The user tileset being edited or applied: header, shadow styles per background slot, the list
// of tilesets menus offer, and the "BACK" block format. Its pixels live in the custom tileset
// bank's picture (texture 0 of "image/back_custom.idb", background slot 15).

#include <cstdint>

class tv_file;

constexpr int TILESET_KINDS = 8;
constexpr int TILESET_LIST_MAX = 143;
constexpr int TILESET_FILE_VERSION = 2;
constexpr int CUSTOM_TILESET_SLOT = 15;

// Tile kinds.
constexpr int TILE_WALL = 0;
constexpr int TILE_GROUND = 1;
constexpr int TILE_CEILING = 2;
constexpr int TILE_WALL_EDGE = 3;
constexpr int TILE_BACKGROUND = 4;
constexpr int TILE_LADDER = 5;
constexpr int TILE_PLATFORM = 6;
constexpr int TILE_FALLING_PLATFORM = 7;

extern const char* const tileKindNames[TILESET_KINDS];

struct t_tileset {
    char title[32];
    char description[256];
    int32_t publishedId;
    uint8_t slotStyles[16][4];  // shadow styles s0, s1, s2 (and one unused byte) per slot
    int32_t count;
    char titles[TILESET_LIST_MAX][32];
    char descriptions[TILESET_LIST_MAX][256];
    char fileNames[TILESET_LIST_MAX][64];
    int32_t workshopReady;
    int32_t reserved;  // the file's byte field, kept and written back

    t_tileset();

    void kindSize(int kind, int* width, int* height) const;
    void setPixel(int x, int y, int kind, uint32_t value);
    uint32_t getPixel(int x, int y, int kind) const;
    void upload();
    void storeUndo(int slot);
    void restoreUndo(int slot);
    void clear();

    int read(tv_file& file, int headerOnly);
    int write(tv_file& file);
    int load(const char* name, int source, int headerOnly);
    int save(const char* name);
    void scanList(int source);

    void applyToBank(int slot, int apply);
    void copyFromBank(int slot);
    void restoreAllBanks();

    void drawKindPreview(int kind, int column, int row, int mirror);
    const char* savePreview();
};

extern t_tileset customTileset;
