#include "tools/mapbuild/deck_check.h"

#include "engine/render/image_bank.h"
#include "game/actors/mob.h"
#include "game/world/blocks.h"
#include "game/world/room.h"

#include <sstream>

namespace {

// Where the room draws the picture: at (0, 24), scale 2 in the doubled drawing space.
constexpr int PICTURE_X = 0, PICTURE_Y = 24;

struct Rect {
    int x, y, w, h;
};

// What one block shows, in room pixels, and what to call it.
struct Shown {
    const char* what;
    Rect rect;
};

bool rockLike(int code) { return code == BLOCK_ROCK || code == BLOCK_SOLID; }
bool solidAll(int code)
{
    return code == BLOCK_ROCK || code == BLOCK_WALL || code == BLOCK_SOLID || code == BLOCK_ROCK_RIGHT_EDGE ||
           code == BLOCK_ROCK_LEFT_EDGE;
}
// Codes the room draws as a floor: mob spawns stand on one, but for the two that hang in the air.
bool drawnAsFloor(int code)
{
    if (code == BLOCK_FLOOR || code == BLOCK_SHOP || code == BLOCK_LADDER_FOOT)
        return true;
    return code >= BLOCK_MOB_FIRST && code < 128 && code != BLOCK_MOB_HANGING && code != BLOCK_MOB_HANGING_2;
}
// A spawn whose mob closes its block (a breakable block, a cube block, a door, a barrel...).
bool blockingSpawn(int code)
{
    const int type = code - MOB_TYPE_OFFSET;
    return code >= BLOCK_MOB_FIRST && type < int(sizeof mobTypes / sizeof mobTypes[0]) &&
           (mobTypes[type].flags & MOB_BLOCKS) != 0;
}

// The pieces the room draws for block (c, r) as the game's room drawing places them, leaving out
// the back wall and the shadows, which only darken.
std::vector<Shown> shownBy(const t_map& map, int roomX, int roomY, int c, int r)
{
    auto at = [&](int column, int row) { return int(map.block(roomX * ROOM_BLOCKS_X + column, roomY * ROOM_BLOCKS_Y + row)); };
    const int code = at(c, r), bx = 16 * c, by = 32 * r;
    std::vector<Shown> shown;
    if (code == BLOCK_ROCK) {
        if (c < ROOM_BLOCKS_X - 1 && !rockLike(at(c + 1, r)))
            shown.push_back({"the wall", {bx + 8, by, 8, 32}});
        else if (c > 0 && !rockLike(at(c - 1, r)))
            shown.push_back({"the wall", {bx, by, 8, 32}});
        return shown;
    }
    if (code == BLOCK_WALL)
        shown.push_back({"the wall", {bx, by, 8, 32}});
    if (code == BLOCK_SOLID)
        shown.push_back({"the solid block", {bx, by, 16, 32}});
    if (code == BLOCK_FIRE)
        shown.push_back({"the fire pit", {bx, by + 4, 16, 28}});
    if (code == BLOCK_LADDER || code == BLOCK_LADDER_FOOT)
        shown.push_back({"the ladder", {bx, by, 16, code == BLOCK_LADDER ? 32 : 24}});
    if (code == BLOCK_LADDER_TOP)
        shown.push_back({"the ladder top", {bx, by + 24, 16, 8}});
    if (code == BLOCK_SHOP)
        shown.push_back({"the shop booth", {bx - 16, by, 32, 32}});
    if (code == BLOCK_ITEM_CONTAINER || code == BLOCK_ROOM_ITEM)
        shown.push_back({"the item", {bx, by, 16, 32}});
    else if (blockingSpawn(code))
        shown.push_back({"the blocking block", {bx, by, 16, 32}});
    // The floor piece and its underside, which hangs into the block below.
    if (drawnAsFloor(code))
        shown.push_back({"the floor", {bx, by + 24, 16, 16}});
    // The ceiling's edge over an open block under a solid one.
    int8_t cells[8];
    blockCells(uint8_t(code), cells);
    if (r >= 1 && cells[0] == 0 && solidAll(at(c, r - 1)))
        shown.push_back({"the ceiling", {bx, by - 8, 16, 8}});
    return shown;
}

bool covered(const t_deckPicture& picture, const Rect& rect)
{
    for (int y = rect.y; y < rect.y + rect.h; y++)
        for (int x = rect.x; x < rect.x + rect.w; x++)
            if (picture.opaqueAt(x, y))
                return true;
    return false;
}

} // namespace

bool t_deckPicture::opaqueAt(int px, int py) const
{
    const int u = px - x, v = py - y;
    if (u < 0 || v < 0 || u >= width || v >= height)
        return false;
    return opaque[size_t(v) * size_t(width) + size_t(u)] != 0;
}

bool deckPictureOf(const t_idb& bank, t_deckPicture& out)
{
    if (bank.images.count < 1)
        return false;
    const t_img& image = bank.images.list[0];
    const t_texture* texture = image.texture;
    if (!texture || !texture->pixels || (texture->bytesPerPixel != 3 && texture->bytesPerPixel != 4))
        return false;
    out.x = PICTURE_X;
    out.y = PICTURE_Y;
    out.width = image.right - image.left;
    out.height = image.bottom - image.top;
    out.opaque.assign(size_t(out.width) * size_t(out.height), 1);
    if (texture->bytesPerPixel == 3)
        return true;
    for (int v = 0; v < out.height; v++)
        for (int u = 0; u < out.width; u++) {
            const unsigned char* texel =
                texture->pixels + (size_t(image.top + v) * size_t(texture->width) + size_t(image.left + u)) * 4;
            out.opaque[size_t(v) * size_t(out.width) + size_t(u)] = texel[3] != 0;
        }
    return true;
}

std::vector<std::string> blocksUnderDeckPicture(const t_map& map, const t_deckPicture& picture)
{
    std::vector<std::string> found;
    for (int roomX = 0; roomX < WORLD_ROOMS_X; roomX++)
        for (int roomY = 0; roomY < WORLD_ROOMS_Y; roomY++) {
            if (roomTilesetSlot(map.roomTileset[roomIndexOf(roomX, roomY)]) != DECK_SLOT)
                continue;
            for (int r = 0; r < ROOM_BLOCKS_Y; r++)
                for (int c = 0; c < ROOM_BLOCKS_X; c++)
                    for (const Shown& s : shownBy(map, roomX, roomY, c, r))
                        if (covered(picture, s.rect)) {
                            std::ostringstream line;
                            line << "room " << roomX << "," << roomY << " column " << c << " row " << r << ": "
                                 << s.what << " lies under the corridor picture";
                            found.push_back(line.str());
                            break;
                        }
        }
    return found;
}
