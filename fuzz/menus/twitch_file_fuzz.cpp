// A found-friends file with any bytes: the reader stays inside the data, and a file it refuses
// leaves the collection empty.
#include "engine/memory/fatal_test_hook.h"
#include "game/persist/twitch_file.h"

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    installThrowingFatalHook();
    if (size > 4096)
        return 0;
    std::vector<uint8_t> copy(data, data + size);
    uint8_t found[TWITCH_FOUND_SLOTS];
    std::memset(found, 0xEE, sizeof found);
    const int good = readTwitchBlock(copy.empty() ? nullptr : copy.data(), int(copy.size()), found);
    if (good) {
        // A good file holds its flags right after the tag and the version.
        if (size < size_t(TWITCH_FILE_SIZE) || std::memcmp(found, data + 8, sizeof found) != 0)
            __builtin_trap();
    } else {
        for (uint8_t b : found)
            if (b != 0)
                __builtin_trap();
    }
    return 0;
}
