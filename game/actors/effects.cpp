/*
 * Keeps a pool of 32 puff slots in parallel arrays, each slot free, blast or smoke. add fills the
 * first free slot; draw steps and draws every used slot each frame and frees a slot after its
 * fifth frame. The file also steps the flames of the fire bank's first texture in place and
 * uploads it again, but only on frames where fireRequested was set.
 */
#include "game/actors/effects.h"

#include "engine/util/tools.h"
#include "game/core/image_banks.h"
#include "game/core/sprite_recorder.h"

#include <cstdint>
#include <cstring>

t_effects effects;
float fireClock = 0;

namespace {

constexpr int BLAST_IMAGE = 126;
constexpr int SMOKE_IMAGE = 143;

// The two flame strips of the fire texture: 16 columns, rows 0..23 and 24..47.
constexpr int FIRE_COLUMNS = 16;
constexpr int FIRE_ROWS = 24;
constexpr int FIRE_TEXTURE_WIDTH = 256;
constexpr uint32_t FIRE_ORANGE_MASK = 0xFF0080FFu;  // red and alpha kept, green's top bit, no blue
constexpr uint32_t FIRE_WHITE = 0xFFFFFFFFu;

} // namespace

// Zeroing makes every slot EFFECT_FREE and clears fireRequested.
void t_effects::clear() { std::memset(this, 0, sizeof *this); }

void t_effects::add(int kind, int px, int py, float wait)
{
    if (kind != EFFECT_BLAST && kind != EFFECT_SMOKE)
        return;
    for (int i = 0; i < EFFECT_SLOTS; i++) {
        if (type[i] != EFFECT_FREE)
            continue;
        type[i] = kind;
        frameTimer[i] = 0;
        // Frame -1 with a timer of 0 makes the first step land on frame 0 before anything is
        // drawn.
        frame[i] = -1;
        x[i] = px;
        y[i] = py;
        delay[i] = wait;
        return;
    }
}

void t_effects::addBurst(int px, int py)
{
    add(EFFECT_BLAST, px, py, 0);
    // Each puff is delayed 0.1 s more than the last, so the sixth starts 0.5 s after the first.
    add(EFFECT_BLAST, px + 6, py + 6, 0.1f);
    add(EFFECT_BLAST, px - 6, py - 6, 0.2f);
    add(EFFECT_BLAST, px, py + 6, 0.3f);
    add(EFFECT_BLAST, px - 6, py, 0.4f);
    add(EFFECT_BLAST, px, py - 6, 0.5f);
}

void t_effects::draw()
{
    for (int i = 0; i < EFFECT_SLOTS; i++)
        if (type[i] == EFFECT_BLAST || type[i] == EFFECT_SMOKE)
            drawOne(i);
}

void t_effects::drawOne(int i)
{
    if (i < 0 || i >= EFFECT_SLOTS)
        return;
    // Nothing is drawn while the start delay still runs.
    if (!tools.countDownDt(&delay[i]))
        return;
    if (tools.countDownDt(&frameTimer[i])) {
        frame[i]++;
        frameTimer[i] = EFFECT_FRAME_SECONDS;
        // Five frames of 0.075 s each free the slot about 0.375 s after the delay ends.
        if (frame[i] >= EFFECT_FRAMES) {
            type[i] = EFFECT_FREE;
            return;
        }
    }
    t_sprite s;
    s.reset();
    s.setAlign(2);
    s.setPosition(float(x[i]), float(y[i]));
    // Blasts use images 126..130 and smoke uses 143..147.
    s.setImage(&bankMisc, (type[i] == EFFECT_BLAST ? BLAST_IMAGE : SMOKE_IMAGE) + frame[i]);
    drawSprite(s);
}

void t_effects::animateFire()
{
    if (!fireRequested)
        return;
    fireRequested = 0;
    // Caps the steps at 30 a second; fireRequested is still cleared on skipped frames.
    if (!tools.countDownDt(&fireClock))
        return;
    fireClock = 1.0f / 30;

    if (bankFire.textures.count < 1)
        return;
    t_texture& t = bankFire.textures.list[0];
    // The start-up check promises this shape; a texture without it is left alone.
    if (!t.pixels || t.bytesPerPixel != 4 || t.width != FIRE_TEXTURE_WIDTH || t.height < 2 * FIRE_ROWS)
        return;
    auto pixel = [&](int column, int row) -> uint8_t* { return t.pixels + (size_t(row) * t.width + column) * 4; };
    auto setWord = [&](int column, int row, uint32_t w) {
        uint8_t* p = pixel(column, row);
        for (int k = 0; k < 4; k++)
            p[k] = uint8_t(w >> (8 * k));
    };
    auto maskWord = [&](int column, int row, uint32_t m) {
        uint8_t* p = pixel(column, row);
        for (int k = 0; k < 4; k++)
            p[k] &= uint8_t(m >> (8 * k));
    };

    // In rows 9..23 of each strip, one random pixel is masked toward orange; in rows 1..19, three
    // random pixels are cleared to 0.
    for (int r = 1; r < FIRE_ROWS; r++)
        for (int strip = 0; strip < 2; strip++) {
            const int row = strip * FIRE_ROWS + r;
            if (r > 8)
                maskWord(tools.random(FIRE_COLUMNS), row, FIRE_ORANGE_MASK);
            if (r < 20)
                for (int k = 0; k < 3; k++)
                    setWord(tools.random(FIRE_COLUMNS), row, 0);
        }
    // Each strip then scrolls up one row and refills its bottom row with white, so the white rises
    // and fades as it is masked and cleared.
    for (int strip = 0; strip < 2; strip++) {
        const int top = strip * FIRE_ROWS;
        for (int r = 0; r < FIRE_ROWS - 1; r++)
            std::memcpy(pixel(0, top + r), pixel(0, top + r + 1), FIRE_COLUMNS * 4);
        for (int c = 0; c < FIRE_COLUMNS; c++)
            setWord(c, top + FIRE_ROWS - 1, FIRE_WHITE);
    }
    t.upload(1, t.glName);
}
