// Banks whose layout the game's code depends on: the characters picture, the character selection
// grid, the fire strips and the tilesets.
#include <algorithm>
#include <cmath>
#include <string>

#include "tools/artgen/banks.h"
#include "tools/artgen/palette.h"
#include "tools/artgen/sprites.h"

namespace artgen {
namespace {

namespace sp = sprites;

// Frame f of a 256 x 256 character picture: twelve 16 x 16 frames per 20-pixel column.
int frameX(int f) { return 2 + 20 * (f / 12); }
int frameY(int f) { return 2 + 20 * (f % 12); }

Canvas breakableBlock() {
    Canvas c(16, 16, pal::tan);
    c.fill(0, 0, 16, 1, pal::skin);
    c.fill(0, 0, 1, 16, pal::skin);
    c.fill(0, 15, 16, 1, pal::umber);
    c.fill(15, 0, 1, 16, pal::umber);
    c.line(3, 4, 7, 8, pal::umber);
    c.line(7, 8, 6, 12, pal::umber);
    c.line(7, 8, 12, 6, pal::umber);
    return c;
}

// The default look of each mob-skin slot (frames 7 and on), so the picture shows every mob type's
// frames in the character editor before a custom skin replaces them.
Canvas skinSlot(int frame) {
    switch (frame) {
        case 7: return breakableBlock();
        case 8: return sp::laserTurret();
        case 9: return sp::laserTurret();
        case 10: case 11: return sp::drone(frame - 10);
        case 12: case 13: case 14: return sp::rocketSoldier(frame - 12);
        case 15: return sp::piston(false);
        case 16: case 17: return sp::spikes(frame - 16).scaled(2);
        case 18: case 19: return sp::gunner(frame - 18);
        case 20: case 21: return sp::crawler(frame - 20);
        case 22: case 23: case 24: return sp::hopper(frame - 22);
        case 25: case 26: {
            // The skin is drawn 4 left of and 8 above the mine's own picture.
            Canvas c(16, 16);
            c.blit(sp::mine(frame - 25), 4, 8);
            return c;
        }
        case 27: case 28: return sp::flyingGunner(frame - 27);
        case 29: return sp::piston(true);
        case 30: return sp::pistonTop();
        case 31: case 32: return sp::verticalGunner(frame - 31);
        case 33: return sp::doorSegment(false).scaled(1);
        case 34: return sp::spikeTrap();
        case 35: return sp::trapWarning(0);
        case 36: return sp::barrel();
        case 37: case 38: case 39: return sp::flameSoldier(frame - 37);
        case 40: case 41: return sp::chaser(frame - 40);
        case 42: case 43: return sp::charger(frame - 42);
        case 44: case 45: return sp::flame(frame - 44).scaled(2);
        case 46: return sp::nozzle().scaled(2);
        case 47: case 48: return sp::phantom(frame - 47);
        case 49: case 50: return sp::flame(frame - 49).scaled(2);
        case 51: return sp::nozzle().scaled(2);
        case 52: case 53: case 54: return sp::medic(frame - 52);
        default: return Canvas(16, 16);
    }
}

Canvas previewBackdrop(Colour top, Colour bottom) {
    Canvas c(256, 256);
    c.gradient(top, bottom);
    for (int i = 0; i < 60; ++i) c.set((i * 97) % 256, (i * 57) % 256, pal::mist);
    c.frame(0, 0, 256, 256, pal::ink);
    c.frame(1, 1, 254, 254, pal::silver);
    return c;
}

}  // namespace

Bank buildCharacters() {
    Bank bank;
    bank.name = "characters";
    bank.fixedLayout = true;
    // Textures 0..3: the backdrops the preview writers start from (character, adult character,
    // map and tileset previews); texture 4: the hero picture.
    bank.textures.push_back({previewBackdrop(rgb(0x303C78), rgb(0x141228)), 4});
    bank.textures.push_back({previewBackdrop(rgb(0x702848), rgb(0x1A0A18)), 4});
    bank.textures.push_back({previewBackdrop(rgb(0x1E4A4C), rgb(0x0A1418)), 4});
    bank.textures.push_back({previewBackdrop(rgb(0x000000), rgb(0x000000)), 4});
    int hero = bank.addTexture(256, 256, 4);
    Canvas& pic = bank.textures[hero].pixels;
    for (int f = 0; f < 7; ++f) pic.blit(sp::hero(f), frameX(f), frameY(f));
    for (int f = 7; f <= 59; ++f) pic.blit(skinSlot(f), frameX(f), frameY(f));
    // Images 0..11 are frames 0..11 (the hero's seven, frame 6 being the 16 x 5 shot); a mob skin
    // is drawn as image 5 + its frame, so images 12 and on show frames 7 and on.
    for (int f = 0; f < 12; ++f)
        bank.addRect(hero, frameX(f), frameY(f), frameX(f) + 16, frameY(f) + (f == 6 ? 5 : 16),
                     f < 7 ? "hero_" + std::to_string(f) : "frame_" + std::to_string(f));
    for (int f = 7; f <= 59; ++f)
        bank.addRect(hero, frameX(f), frameY(f), frameX(f) + 16, frameY(f) + 16, "skin_frame_" + std::to_string(f));
    return bank;
}

Bank buildCharSelection() {
    Bank bank;
    bank.name = "char_selection";
    bank.fixedLayout = true;
    int t = bank.addTexture(256, 256, 4);
    // Entry 0 is the standard hero, shown by his frame 5; the rest are filled at run time.
    bank.textures[t].pixels.blit(sp::hero(5), 2, 2);
    for (int k = 0; k < 144; ++k) {
        int x = 2 + 20 * (k / 12), y = 2 + 20 * (k % 12);
        bank.addRect(t, x, y, x + 16, y + 16, k == 0 ? "brook" : "entry_" + std::to_string(k));
    }
    return bank;
}

Bank buildFire() {
    Bank bank;
    bank.name = "fire";
    bank.fixedLayout = true;
    int t = bank.addTexture(256, 64, 4);
    Canvas& c = bank.textures[t].pixels;
    // Two 16 x 24 strips of flame intensity (white, tinted red to yellow by the room drawer); the
    // game animates them, this is their first frame.
    for (int strip = 0; strip < 2; ++strip)
        for (int y = 0; y < 24; ++y)
            for (int x = 0; x < 16; ++x) {
                float h = float(y) / 23.0f;  // 0 top, 1 bottom
                float wave = 0.5f + 0.5f * std::sin(float(x) * 0.9f + float(strip) * 2.0f + h * 4.0f);
                float v = h * 1.1f - (1.0f - wave) * 0.35f;
                if (v <= 0.15f) continue;
                v = std::min(1.0f, v);
                uint32_t a = uint32_t(255 * std::min(1.0f, v * 1.4f));
                uint32_t i = uint32_t(120 + 135 * v);
                c.set(x, strip * 24 + y, (a << 24) | (i << 16) | (i << 8) | i);
            }
    bank.addRect(t, 0, 0, 16, 24, "fire_strip_0");
    bank.addRect(t, 0, 24, 16, 48, "fire_strip_1");
    return bank;
}

}  // namespace artgen
