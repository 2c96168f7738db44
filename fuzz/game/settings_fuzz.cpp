// A settings file with any bytes: the reader must stay inside the data and leave every value in
// the range the game uses.
#include "engine/memory/fatal_test_hook.h"
#include "game/core/app_globals.h"
#include "game/core/settings.h"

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
    config.readBlock(copy.empty() ? nullptr : copy.data(), int(copy.size()));
    bool ok = language >= 0 && language < LANGUAGES && zoomRequest >= 0 && zoomRequest <= MAX_ZOOM &&
              (fullScreen == 0 || fullScreen == 1) && musicVolume >= 0 && musicVolume <= 10 && sfxVolume >= 0 &&
              sfxVolume <= 10 && filter >= 0 && filter <= 2;
    for (int i = 0; i < BINDING_SLOTS; i++)
        ok = ok && keys[i] >= 0 && keys[i] <= 255 && padButtons[i] >= 0 && padButtons[i] <= 31;
    for (auto& message : trollMessages)
        ok = ok && std::memchr(message, 0, TROLL_MESSAGE_SIZE) != nullptr;
    if (!ok)
        __builtin_trap();
    return 0;
}
