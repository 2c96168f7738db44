// The cost of the mob update on a full list: 128 mobs of the busy kinds (walkers, fliers, gunners,
// turrets, blocks) in one room, each testing a full list of 72 shots placed on the mobs (so they
// land), a hero who can be hurt, the game's sounds played through the audio engine on the silent
// output, drawn over the recording GL backend. Prints the main thread's CPU per update, the CPU the
// other threads (the audio engine mixing what the mobs play) take meanwhile, and the heap
// allocations of every thread, by every allocation function, during the measured frames. Between
// frames what died is spawned again and its drops are taken away, so the crowd stays at 128 (less
// the bullets in flight). The whole play frame is play_frame_bench's.
//   mobs_bench [frames]
#include "bench/support/cpu_clock.h"
#include "engine/platform/timer.h"
#include "engine/render/gl_recorder.h"
#include "engine/render/sprite_batch.h"
#include "engine/render/viewport.h"
#include "engine/util/tools.h"
#include "engine/audio/audio.h"
#include "game/core/sound_manager.h"
#include "game/actors/mob.h"
#include "game/actors/mob_links.h"
#include "game/core/image_banks.h"
#include "game/core/sprite_recorder.h"
#include "game/world/map.h"
#include "game/world/room.h"
#include "tests/support/allocation_hooks.h"

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <unistd.h>

namespace {
std::atomic<bool> counting{false};
std::atomic<long> allocations{0};
int heroHits = 0;
} // namespace
void countAllocation()
{
    if (counting.load(std::memory_order_relaxed))
        allocations.fetch_add(1, std::memory_order_relaxed);
}

int main(int argc, char** argv)
{
    const int frames = argc > 1 ? std::atoi(argv[1]) : 2000;
    if (chdir(LUMA_GAME_DIR) != 0) {
        std::perror("mobs_bench: game folder");
        return 1;
    }
    setGlBackend(&glBackendRecorder);
    viewport.windowWidth = 512;
    viewport.windowHeight = 384;
    viewport.apply(0, 0, 512, 384);
    viewport.set(0, 0, 512, 384);
    tools.setFrameClock(&frameTime.dt, &frameTime.total);
    loadImageBanks();
    if (!vrxAudio.Init(nullptr, VRXAudioSetup{SoundOutput::silent, true})) {
        std::fprintf(stderr, "mobs_bench: the audio engine did not start\n");
        return 1;
    }
    soundManager.loadAll();

    // An open room walled with rock, with a floor under each block row.
    worldMap.clear();
    for (int c = 0; c < 16; c++)
        for (int r = 0; r < 6; r++)
            worldMap.block(16 + c, 6 + r) = uint8_t(c == 0 || c == 15 || r == 0 || r == 5 ? BLOCK_ROCK : BLOCK_FLOOR);
    currentRoom.roomX = 1;
    currentRoom.roomY = 1;
    currentRoom.enter();

    mobLinks.heroX = [] { return 120.0f; };
    mobLinks.heroY = [] { return 40.0f; };
    mobLinks.heroHurtTimer = [] { return 0.0f; };  // every touch and bullet counts
    mobLinks.hurtHero = [](int, const char*) { heroHits++; };
    mobLinks.shotCount = [] { return 72; };
    // Each shot sits on a mob, so that shots land.
    mobLinks.readShot = [](int i, t_shotView* out) {
        const int m = mobs.count ? i % mobs.count : 0;
        *out = {mobs.list[m].x + 4, mobs.list[m].y + 4, i % 7 == 2 ? 0 : i % 7, 0, 0, 1};
    };

    const int kinds[] = {10, 6, 24, 25, 11, 17, 5, 4, 27, 9, 30, 28, 13, 8, 16, 26};
    const int perKind = MOBS_MAX / int(sizeof kinds / sizeof kinds[0]);
    mobs.clear();
    for (int k : kinds)
        for (int i = 0; i < perKind; i++)
            mobs.spawn(k, 16 + 8 * ((i * 3 + k) % 26), 32 * (1 + i % 4) + 8, 0);
    frameTime.dt = 0.02f;

    auto runFrame = [] {
        soundManager.beginFrame();
        spriteRecorder.clear();
        mobs.update();
        drawSpriteBatch(SPRITE_NO_TEXTURE);
        frameTime.total += frameTime.dt;
    };
    // What the frame killed comes back before the next one, and what the dead dropped (cubes,
    // weapons) is taken away as the hero would pick it up, so that every timed frame updates a
    // crowd of MOBS_MAX, less the bullets in flight. Not timed.
    auto refill = [&] {
        int kept = 0;
        for (int m = 0; m < mobs.count; m++)
            if (!(mobTypes[mobs.list[m].type].flags & MOB_PICKUP))
                mobs.list[kept++] = mobs.list[m];
        mobs.count = kept;
        for (int k : kinds) {
            int alive = 0;
            for (int m = 0; m < mobs.count; m++)
                alive += mobs.list[m].type == k;
            for (int i = alive; i < perKind && mobs.count < MOBS_MAX; i++)
                mobs.spawn(k, 16 + 8 * ((i * 3 + k) % 26), 32 * (1 + i % 4) + 8, 0);
        }
    };
    for (int i = 0; i < 50; i++) {
        refill();
        runFrame();
    }
    double updateCpu = 0;
    long sizes = 0, crowd = 0;
    int smallest = MOBS_MAX;
    // Allocations and the other threads' CPU are counted over the whole stretch, between the
    // frames included.
    counting = true;
    const double processBefore = benchclock::processCpuSeconds(), mainBefore = benchclock::threadCpuSeconds();
    for (int i = 0; i < frames; i++) {
        refill();
        sizes += mobs.count;
        for (int m = 0; m < mobs.count; m++)
            for (int k : kinds)
                crowd += mobs.list[m].type == k;
        smallest = mobs.count < smallest ? mobs.count : smallest;
        const double begin = benchclock::threadCpuSeconds();
        runFrame();
        updateCpu += benchclock::threadCpuSeconds() - begin;
    }
    const double otherThreadsCpu = (benchclock::processCpuSeconds() - processBefore) -
                                   (benchclock::threadCpuSeconds() - mainBefore);
    counting = false;
    std::printf("mob update, %d mobs (at each frame's start: mean %.1f, fewest %d, of them the crowd's kinds %.1f, the rest bullets) x 72 "
                "shots: %.4f ms of the main thread's CPU per frame over %d frames\n", MOBS_MAX,
                double(sizes) / frames, smallest, double(crowd) / frames, 1000 * updateCpu / frames, frames);
    std::printf("the process's other threads (the audio engine mixing the sounds played) meanwhile: %.4f ms of CPU per "
                "frame\n", 1000 * otherThreadsCpu / frames);
    std::printf("heap allocations over the measured frames (every thread, every allocation function): %ld; hero hits: "
                "%d\n", allocations.load(), heroHits);
    vrxAudio.shutdown();
    return 0;
}
