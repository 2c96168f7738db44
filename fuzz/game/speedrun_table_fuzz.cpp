// The speedrun table with any bytes: fields stay terminated and bounded; an over-long name or
// address ends in the fatal message (thrown here), never in a crash.
#include "engine/memory/fatal_test_hook.h"
#include "game/ui/speedrun_table.h"

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    installThrowingFatalHook();
    if (size > 8192)
        return 0;
    std::vector<uint8_t> copy(data, data + size);
    try {
        speedrunTable.parse(copy.data(), int(copy.size()));
    } catch (const FatalErrorThrown&) {
        return 0;
    }
    for (int r = 0; r < SPEEDRUN_ROWS; r++)
        if (std::strlen(speedrunTable.names[r]) > 23 || std::strlen(speedrunTable.videoUrls[r]) > 60 ||
            std::strlen(speedrunTable.times[r]) > 15)
            __builtin_trap();
    return 0;
}
