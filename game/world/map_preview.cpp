/*
 * Draws a minimap of the world map into character bank picture 2, on top of the image
 * resetPreviewPicture puts back, two picture rows per block row. The result is exported as
 * "preview_map.png" through cloud storage; the name is returned on success and null otherwise.
 */
#include "game/core/bank_pictures.h"
#include "game/world/map.h"

namespace {

constexpr int PREVIEW_TEXTURE = 2;
constexpr uint32_t OPAQUE = 0xFF000000u;
constexpr uint32_t ROCK_BLUE = 0x4EB6FF;

// Chooses the colours of a block's upper and lower picture rows. Unlisted codes are empty above,
// and below they are rock blue only where isFloorBlock reports floor.
void blockColours(const t_map& m, int column, int row, uint32_t* upper, uint32_t* lower)
{
    switch (m.block(column, row)) {
    case BLOCK_ROCK: *upper = ROCK_BLUE; *lower = ROCK_BLUE; return;
    case BLOCK_FIRE: *upper = 0xFFFF00; *lower = 0xFF0000; return;
    case BLOCK_LADDER: *upper = 0x800000; *lower = 0x800000; return;
    case BLOCK_LADDER_TOP: *upper = 0x000000; *lower = 0x900000; return;
    case BLOCK_SHOP: *upper = 0x0000FF; *lower = 0x0000FF; return;
    case BLOCK_LADDER_FOOT: *upper = 0x800000; *lower = ROCK_BLUE; return;
    default: break;
    }
    *upper = 0;
    *lower = m.isFloorBlock(column, row) ? ROCK_BLUE : 0;
}

} // namespace

const char* t_map::savePreview()
{
    uint32_t* picture = resetPreviewPicture(PREVIEW_TEXTURE);
    if (!picture)
        return nullptr;
    // Two picture rows per block; each room's last column is overdrawn by the next room's first.
    for (int k = 0; k < WORLD_ROOMS_X; k++)
        for (int j = 0; j < ROOM_BLOCKS_X; j++)
            for (int r = 0; r < WORLD_ROWS; r++) {
                uint32_t upper, lower;
                blockColours(*this, k * ROOM_BLOCKS_X + j, r, &upper, &lower);
                // Rooms are placed 15 pixels apart, so room 1 column 0 lands at x 22, the same x
                // as room 0 column 15. Block row r fills picture rows 29 + 2r and 30 + 2r.
                const int x = 7 + 15 * k + j;
                picture[(29 + 2 * r) * PICTURE_SIZE + x] = OPAQUE | upper;
                picture[(30 + 2 * r) * PICTURE_SIZE + x] = OPAQUE | lower;
            }
    return writePreviewPicture(PREVIEW_TEXTURE, "preview_map.png");
}
