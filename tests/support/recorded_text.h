#pragma once
// Reads back the Latin text a frame drew, from the sprites the recorder kept.

#include "engine/render/sprite.h"
#include "game/core/image_banks.h"
#include "game/core/sprite_recorder.h"

#include <string>

// The glyphs recorded in a row starting at logical (x, y), `step` apart, read back as text.
inline std::string textAt(float x, float y, float step = 8)
{
    std::string out;
    for (bool found = true; found;) {
        found = false;
        for (int i = 0; i < spriteRecorder.spriteCount; i++) {
            const t_sprite& s = spriteRecorder.sprites[i];
            if (s.bank == &bankMisc && s.x == 2 * x && s.y == 2 * y) {
                const int image = int(s.imgChosen - bankMisc.images.list);
                out += image == 0 ? ' ' : char(image + 32);
                x += step;
                found = true;
                break;
            }
        }
    }
    return out;
}
