#pragma once
// Shared by the game tests: banks built in memory with the bank builder, and little-endian byte
// writers for hand-made files.

#include "engine/files/file.h"
#include "engine/memory/memory.h"
#include "engine/render/image_bank.h"
#include "tests/support/bytes.h"
#include "tools/bankbuild/bank_layout.h"
#include "tools/bankbuild/manifest.h"

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

// A bank of `count` small images, read through the engine reader without GL upload or registry.
inline void makeTestBank(t_idb& bank, int count, int w = 8, int h = 8)
{
    std::string manifest = "compression raw\n";
    for (int i = 0; i < count; i++)
        manifest += "fill " + std::to_string(w) + " " + std::to_string(h) + " FFFFFF\n";
    std::vector<uint8_t> bytes = writeIdb(layOutBank(parseManifest(manifest, "test.bank", "")));
    tv_file file;
    file.openForRead(bytes.data(), int(bytes.size()));
    bank.read(file, "test.idb", 0);
    file.close();
}

inline void releaseTestBank(t_idb& bank)
{
    bank.animations.free();
    bank.images.free();
    bank.textures.free();
    memFree(bank.guard, 0);
    bank.guard = nullptr;
}

#include "engine/memory/fatal_test_hook.h"
#include "engine/platform/timer.h"
#include "engine/render/gl_recorder.h"
#include "engine/render/sprite_batch.h"
#include "engine/render/viewport.h"
#include "engine/util/tools.h"
#include "game/core/image_banks.h"
#include "game/core/sound_manager.h"
#include "game/core/sprite_recorder.h"
#include "tests/support/recording_window.h"

#include <gtest/gtest.h>

// What one recorded sprite shows, in the 256 × 192 screen: the misc image (or -1 for a plain
// rectangle, -2 for another bank) and the position.
struct Drawn {
    int image;
    float x, y;
    bool operator==(const Drawn& o) const { return image == o.image && x == o.x && y == o.y; }
};

inline void PrintTo(const Drawn& d, std::ostream* os) { *os << "{" << d.image << " at " << d.x << "," << d.y << "}"; }

inline std::vector<Drawn> drawnSprites(int from = 0)
{
    std::vector<Drawn> out;
    for (int i = from; i < spriteRecorder.spriteCount; i++) {
        const t_sprite& s = spriteRecorder.sprites[i];
        int image = -1;
        if (s.bank == &bankMisc)
            image = int(s.imgChosen - bankMisc.images.list);
        else if (s.bank)
            image = -2;
        out.push_back({image, s.x / 2, s.y / 2});
    }
    return out;
}

// Widgets and screens drawn with a misc bank of tiny images, the recording GL backend, a fixed
// frame clock and sound ids equal to the effect indices (no audio device).
class DrawingTest : public ::testing::Test {
protected:
    // The engine's frame clock, which texts and the utilities read.
    float& dt = frameTime.dt;
    float& total = frameTime.total;

    void SetUp() override
    {
        dt = 0.04f;
        total = 0;
        recordOnPlainWindow();
        resetGlRecording();
        tools.setFrameClock(&frameTime.dt, &frameTime.total);
        makeTestBank(bankMisc, 400, 2, 2);
        spriteRecorder.clearIdbs();
        spriteRecorder.registerIdb(&bankMisc);
        spriteRecorder.clear();
        soundManager = t_soundManager{};
        for (int i = 0; i < SFX_COUNT; i++)
            soundManager.sfxIds[i] = i;
    }
    void TearDown() override
    {
        drawSpriteBatch(SPRITE_NO_TEXTURE);
        releaseTestBank(bankMisc);
        spriteRecorder.clearIdbs();
        tools.setFrameClock(nullptr, nullptr);
        setGlBackend(nullptr);
        setFatalErrorHook(nullptr);
    }
    void nextFrame()
    {
        total += dt;
        soundManager.beginFrame();
        spriteRecorder.clear();
    }
    bool played(int sfx) const { return soundManager.playedThisFrame[sfx] != 0; }
};

// Marks over capitals that have no room, in the recorded display list: a mark on a letter's seven
// rows or right under them, with no texel of space (the letters' shadow row may take a mark). A
// letter is any glyph of the font but the space; a mark is one of the images drawn above a marked
// capital. The letter under a mark is below its top and is not looked at.
inline std::vector<std::string> crowdedMarks()
{
    auto isMark = [](int image) { return image >= 379 && image <= 383; };
    auto isLetter = [](int image) {
        return (image >= 1 && image <= 63) || (image >= 329 && image <= 363) || (image >= 369 && image <= 378);
    };
    std::vector<std::string> crowded;
    for (int i = 0; i < spriteRecorder.spriteCount; i++) {
        const t_sprite& m = spriteRecorder.sprites[i];
        const int mark = m.bank == &bankMisc ? int(m.imgChosen - bankMisc.images.list) : -1;
        if (!isMark(mark))
            continue;
        const float mx = m.x / 2, my = m.y / 2, mScale = m.scaleY;
        for (int j = 0; j < spriteRecorder.spriteCount; j++) {
            const t_sprite& g = spriteRecorder.sprites[j];
            const int letter = g.bank == &bankMisc ? int(g.imgChosen - bankMisc.images.list) : -1;
            const float gx = g.x / 2, gy = g.y / 2, gScale = g.scaleY;
            if (!isLetter(letter) || gy >= my)
                continue;
            // Strokes stand in screen columns 1 to 5 of a cell, rows 0 to 6.
            const bool sameColumns = gx + 6 * gScale > mx + 1 * mScale && mx + 6 * mScale > gx + 1 * gScale;
            const bool crowding = gy + 7.5f * gScale > my && gy < my + mScale;
            if (sameColumns && crowding)
                crowded.push_back("mark " + std::to_string(mark) + " at " + std::to_string(mx) + "," +
                                  std::to_string(my) + " under glyph " + std::to_string(letter) + " at " +
                                  std::to_string(gx) + "," + std::to_string(gy));
        }
    }
    return crowded;
}
