// How long the world map's whole-grid work takes: the fix-up pass on a busy painted world and on
// the slowest fire pit (one that closes a block per pass), and a save and whole load of a map
// through memory (no image banks: the hero picture is written as zeros and skipped on reading).
#include <chrono>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "engine/files/file.h"
#include "engine/memory/memory.h"
#include "game/world/content_storage.h"
#include "game/world/map.h"

namespace {

std::vector<uint8_t> stored;

bool keep(const char*, void* data, int size, int pack)
{
    stored.assign(static_cast<uint8_t*>(data), static_cast<uint8_t*>(data) + size);
    if (pack)
        memFree(data);
    return true;
}

bool give(const char*, tv_file& file)
{
    void* block = memAlloc(int(stored.size()), "bench map", 0);
    std::memcpy(block, stored.data(), stored.size());
    file.openForRead(block, int(stored.size()));
    file.owns = 1;
    return true;
}

template <class Fn>
double millisecondsPer(int runs, Fn&& fn)
{
    const auto begin = std::chrono::steady_clock::now();
    for (int i = 0; i < runs; i++)
        fn(i);
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - begin).count() / runs;
}

void paintBusyWorld(uint32_t seed)
{
    for (uint8_t& b : worldMap.blocks) {
        seed = seed * 1103515245u + 12345u;
        b = uint8_t((seed >> 16) % 48);
    }
}

} // namespace

int main()
{
    contentStorage = offlineContentStorage();
    contentStorage.cloudWrite = keep;
    contentStorage.cloudRead = give;

    const double busy = millisecondsPer(200, [](int i) {
        paintBusyWorld(uint32_t(i));
        worldMap.fixUp();
    });
    const double pit = millisecondsPer(20, [](int) {
        worldMap.clear();
        for (int c = 1; c < WORLD_COLUMNS - 1; c++)
            worldMap.block(c, 4) = BLOCK_FIRE;
        worldMap.block(WORLD_COLUMNS - 2, 4) = BLOCK_AIR;  // open at the far end only
        worldMap.fixUp();
    });
    paintBusyWorld(7);
    int failures = 0;
    const double save = millisecondsPer(50, [&](int) { failures += !worldMap.save("bench.map", 1); });
    const double load = millisecondsPer(50, [&](int) { failures += !worldMap.load("maps/bench.map", 1, 0); });
    const double header = millisecondsPer(200, [&](int) { failures += !worldMap.load("maps/bench.map", 1, 1); });
    if (failures) {
        std::printf("%d saves or loads failed\n", failures);
        return 1;
    }
    std::printf("fix-up, busy painted world: %.3f ms\n", busy);
    std::printf("fix-up, 254-block fire pit closing one block per pass: %.3f ms\n", pit);
    std::printf("map save (%zu bytes): %.3f ms\n", stored.size(), save);
    std::printf("map load, whole: %.3f ms; header only: %.3f ms\n", load, header);
    return 0;
}
