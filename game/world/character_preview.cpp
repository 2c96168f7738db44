/*
 * Draws frame 0, or frame 5 for adult content, eight times enlarged into a preview scratch picture
 * and writes it as "preview_char.png", returning writePreviewPicture's result, or null without a
 * picture.
 */
#include "game/world/character.h"
#include "game/core/bank_pictures.h"

const char* t_character::savePreview()
{
    const int texture = adultContent ? 1 : 0;
    uint32_t* picture = resetPreviewPicture(texture);
    if (!picture)
        return nullptr;
    const int frame = adultContent ? 5 : 0;
    // The frame eight times enlarged in the middle of the picture.
    for (int y = 0; y < FRAME_SIZE; y++)
        for (int x = 0; x < FRAME_SIZE; x++) {
            const uint32_t v = swapRedBlue(getPixel(x, y, frame));
            // Pixels whose top byte is zero are left as the reset picture has them.
            if (!(v >> 24))
                continue;
            for (int dy = 0; dy < 8; dy++)
                for (int dx = 0; dx < 8; dx++)
                    picture[(64 + 8 * y + dy) * PICTURE_SIZE + 64 + 8 * x + dx] = v;
        }
    return writePreviewPicture(texture, "preview_char.png");
}
