#include "game/world/tileset.h"

#include "engine/memory/fatal.h"
#include "game/core/bank_pictures.h"
#include "game/core/image_banks.h"
#include "game/world/map.h"

#include <cstring>

t_tileset customTileset;

const char* const tileKindNames[TILESET_KINDS] = {"WALL",       "GROUND", "CEILING (OPTIONAL)", "WALL EDGE (OPTIONAL)",
                                                  "BACKGROUND", "LADDER", "PLATFORM",           "FALLING PLATFORM"};

namespace {

constexpr int kindWidth[TILESET_KINDS] = {32, 16, 16, 8, 32, 16, 16, 16};
constexpr int kindHeight[TILESET_KINDS] = {32, 8, 8, 32, 32, 8, 8, 8};
constexpr int kindRow[TILESET_KINDS] = {2, 110, 122, 38, 74, 134, 146, 158};
constexpr int kindColumn = 2;

uint8_t undoPictures[3][PICTURE_BYTES];

uint32_t* customPicture() { return bankPicture(bankCustomBackground, 0); }

void setBuiltInStyles(uint8_t* styles)
{
    styles[0] = 0;
    styles[1] = 0;
    styles[2] = 2;
}

} // namespace

t_tileset::t_tileset()
{
    std::memset(static_cast<void*>(this), 0, sizeof *this);
    for (auto& s : slotStyles)
        setBuiltInStyles(s);
}

void t_tileset::kindSize(int kind, int* width, int* height) const
{
    if (kind < 0 || kind >= TILESET_KINDS)
        return;
    *width = kindWidth[kind];
    *height = kindHeight[kind];
}

void t_tileset::setPixel(int x, int y, int kind, uint32_t value)
{
    if (kind < 0 || kind >= TILESET_KINDS)
        return;
    if ((kind == TILE_GROUND || kind == TILE_CEILING) && y >= 8)
        return;
    if (kind == TILE_WALL_EDGE && x >= 16)
        return;
    const int px = kindColumn + x, py = kindRow[kind] + y;
    uint32_t* picture = customPicture();
    if (!picture || x < 0 || y < 0 || px >= PICTURE_SIZE || py >= PICTURE_SIZE)
        return;
    picture[py * PICTURE_SIZE + px] = value;
}

uint32_t t_tileset::getPixel(int x, int y, int kind) const
{
    if (kind < 0 || kind >= TILESET_KINDS)
        return 0;
    const int px = kindColumn + x, py = kindRow[kind] + y;
    const uint32_t* picture = customPicture();
    if (!picture || x < 0 || y < 0 || px >= PICTURE_SIZE || py >= PICTURE_SIZE)
        return 0;
    return picture[py * PICTURE_SIZE + px];
}

void t_tileset::upload() { uploadBankPicture(bankCustomBackground, 0); }

void t_tileset::storeUndo(int slot)
{
    uint32_t* picture = customPicture();
    if (slot < 0 || slot > 2 || !picture)
        return;
    std::memcpy(undoPictures[slot], picture, PICTURE_BYTES);
}

void t_tileset::restoreUndo(int slot)
{
    uint32_t* picture = customPicture();
    if (slot < 0 || slot > 2 || !picture)
        return;
    std::memcpy(picture, undoPictures[slot], PICTURE_BYTES);
    upload();
}

void t_tileset::clear()
{
    restoreUndo(0);
    title[0] = 0;
    description[0] = 0;
}

void t_tileset::applyToBank(int slot, int apply)
{
    // Only the ten built-in slots can take a user tileset.
    if (slot < 0 || slot >= BUILTIN_TILESETS)
        return;
    t_idb& bank = bankBackgrounds[slot];
    if (apply) {
        uint32_t* from = customPicture();
        t_texture* to = bankPictureTexture(bank, 0);
        if (!from || !to)
            return;
        std::memcpy(to->pixels, from, PICTURE_BYTES);
        const int n = bankCustomBackground.images.count < bank.images.count ? bankCustomBackground.images.count
                                                                            : bank.images.count;
        for (int i = 0; i < n; i++) {
            bank.images.list[i] = bankCustomBackground.images.list[i];
            bank.images.list[i].texture = to;
        }
        to->upload(1, to->glName);
        std::memcpy(slotStyles[slot], slotStyles[CUSTOM_TILESET_SLOT], 4);
        customTilesetSlots[slot] = 1;
        return;
    }
    setBuiltInStyles(slotStyles[slot]);
    if (customTilesetSlots[slot]) {
        bank.free(1);
        if (!loadImageBank(bank, backgroundBankFiles[slot], 1))
            fatalErrorFormat("image bank %s: cannot be read", backgroundBankFiles[slot]);
    }
    customTilesetSlots[slot] = 0;
}

void t_tileset::copyFromBank(int slot)
{
    if (slot < 0 || slot >= BUILTIN_TILESETS)
        return;
    uint32_t* to = customPicture();
    const uint32_t* from = bankPicture(bankBackgrounds[slot], 0);
    if (to && from)
        std::memcpy(to, from, PICTURE_BYTES);
}

void t_tileset::restoreAllBanks()
{
    for (int slot = 0; slot < BUILTIN_TILESETS; slot++)
        applyToBank(slot, 0);
}
