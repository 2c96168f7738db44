// The IDB reader over a memory file. A damaged bank must end in a fatal message (thrown here by
// the test hook) before anything is allocated, never in a crash, a sanitizer report or a leak.
#include "engine/files/file.h"
#include "engine/memory/fatal_test_hook.h"
#include "engine/memory/memory.h"
#include "engine/render/gl_backend.h"
#include "engine/render/image_bank.h"

#include <cstddef>
#include <cstdint>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static bool ready = false;
    if (!ready) {
        installThrowingFatalHook();
        setGlBackend(&glBackendRecorder);
        ready = true;
    }
    if (size > (1 << 22))
        return 0;
    std::vector<uint8_t> copy(data, data + size);
    t_idb bank{};
    tv_file file;
    if (!file.openForRead(copy.data(), int(copy.size())))
        return 0; // empty input: no block to open over
    bool loaded = false;
    try {
        loaded = bank.read(file, "fuzz.idb", int(size & 1)) == 1;
    } catch (const FatalErrorThrown&) {
    }
    file.close();
    if (loaded) {
        bank.animations.free();
        bank.images.free();
        bank.textures.free();
        memFree(bank.guard, 0);
    }
    return 0;
}
