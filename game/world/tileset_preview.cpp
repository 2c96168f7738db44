#include "game/core/bank_pictures.h"
#include "game/world/tileset.h"

#include <initializer_list>

namespace {

constexpr int PREVIEW_TEXTURE = 3;
constexpr int KIND_BLACK_TILE = -1;
constexpr int KIND_BLACK_STRIP = -2;

uint32_t* previewPicture = nullptr;

struct Cell {
    int column, row, mirror;
};

void drawKinds(int kind, std::initializer_list<Cell> cells)
{
    for (const Cell& c : cells)
        customTileset.drawKindPreview(kind, c.column, c.row, c.mirror);
}

// A shadow group: kind -1 for style 0, -2 for style 1, nothing for no shadow.
void drawShadows(int style, std::initializer_list<Cell> cells)
{
    if (style == 0)
        drawKinds(KIND_BLACK_TILE, cells);
    else if (style == 1)
        drawKinds(KIND_BLACK_STRIP, cells);
}

} // namespace

void t_tileset::drawKindPreview(int kind, int column, int row, int mirror)
{
    if (!previewPicture)
        return;
    int width = 0, height = 0;
    if (kind == KIND_BLACK_TILE || kind == KIND_BLACK_STRIP) {
        width = 16;
        height = kind == KIND_BLACK_TILE ? 8 : 4;
    } else {
        kindSize(kind, &width, &height);
    }
    for (int j = 0; j < height; j++)
        for (int i = 0; i < width; i++) {
            const uint32_t v = kind < 0 ? 0xFF000000u : swapRedBlueOf(getPixel(i, j, kind));
            if (v <= 0xFFFFFFu)
                continue;
            const int x = 8 * column + (mirror ? width - i : i), y = 8 * row + j;
            if (x < 3 || x > 124 || y < 3 || y > 103)
                continue;
            for (int dy = 0; dy < 2; dy++)
                for (int dx = 0; dx < 2; dx++)
                    previewPicture[(2 * y + dy) * PICTURE_SIZE + 2 * x + dx] = v;
        }
}

const char* t_tileset::savePreview()
{
    previewPicture = resetPreviewPicture(PREVIEW_TEXTURE);
    if (!previewPicture)
        return nullptr;
    for (int column : {-1, 3, 7, 11, 15})
        drawKinds(TILE_BACKGROUND, {{column, 0, 0}, {column, 4, 0}, {column, 8, 0}});
    drawKinds(TILE_WALL, {{-2, 0, 0}, {2, 0, 0}, {-2, 8, 0}, {-2, 12, 0}, {-2, 12, 0}, {2, 12, 0}, {6, 12, 0},
                          {10, 12, 0}, {14, 12, 0}, {14, 8, 0}, {14, 0, 0}});
    drawKinds(TILE_WALL_EDGE, {{1, 7, 1}, {5, -1, 1}, {14, 7, 0}, {14, -1, 0}});
    drawKinds(TILE_GROUND, {{0, 7, 0}});
    drawKinds(TILE_PLATFORM, {{2, 7, 0}, {6, 7, 0}});
    drawKinds(TILE_GROUND, {{2, 11, 0}, {4, 11, 0}, {6, 11, 0}, {8, 11, 0}, {10, 11, 0}, {12, 11, 0}});
    drawKinds(TILE_PLATFORM, {{12, 7, 0}});
    drawKinds(TILE_GROUND, {{14, 7, 0}});
    drawKinds(TILE_CEILING, {{0, 3, 0}, {2, 3, 0}, {4, 3, 0}, {14, 3, 0}});
    drawKinds(TILE_LADDER, {{4, 8, 0}, {4, 9, 0}, {4, 10, 0}});
    drawKinds(TILE_FALLING_PLATFORM, {{4, 7, 0}, {8, 3, 0}, {10, 3, 0}});
    const uint8_t* styles = slotStyles[CUSTOM_TILESET_SLOT];
    drawShadows(styles[0], {{0, 4, 0}, {2, 4, 0}, {4, 4, 0}, {6, 0, 0}, {8, 0, 0}, {10, 0, 0}, {12, 0, 0}, {14, 4, 0}});
    drawShadows(styles[1], {{2, 8, 0}, {6, 8, 0}, {12, 8, 0}});
    drawShadows(styles[2], {{8, 4, 0}, {10, 4, 0}});
    const char* name = writePreviewPicture(PREVIEW_TEXTURE, "preview_ambient.png");
    previewPicture = nullptr;
    return name;
}
