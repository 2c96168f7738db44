// A display-list stream as a watched friend's game sends it: any bytes must draw (or skip)
// without reading outside the buffer or naming images that do not exist.
#include "engine/memory/fatal_test_hook.h"
#include "engine/render/gl_backend.h"
#include "engine/render/image_bank.h"
#include "engine/render/sprite_batch.h"
#include "engine/render/viewport.h"
#include "game/core/sprite_recorder.h"

#include <cstddef>
#include <cstdint>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static t_img images[2][6];
    static t_idb banks[2];
    static bool ready = false;
    if (!ready) {
        installThrowingFatalHook();
        setGlBackend(&glBackendRecorder);
        viewport.windowWidth = 512;
        viewport.windowHeight = 384;
        viewport.apply(0, 0, 512, 384);
        viewport.set(0, 0, 512, 384);
        for (int b = 0; b < 2; b++) {
            banks[b].images.list = images[b];
            banks[b].images.count = 3 + 3 * b;
            spriteRecorder.registerIdb(&banks[b]);
        }
        ready = true;
    }
    if (size > (1 << 16))
        return 0;
    std::vector<uint8_t> copy(data, data + size);
    spriteRecorder.decodeAndDraw(copy.data(), int(copy.size()));
    drawSpriteBatch(SPRITE_NO_TEXTURE);
    // What was decoded encodes again within the stream's bounds.
    t_sprite decoded[RECORDER_MAX_SPRITES];
    const int n = spriteRecorder.decode(copy.data(), int(copy.size()), decoded, RECORDER_MAX_SPRITES);
    spriteRecorder.clear();
    for (int i = 0; i < n; i++)
        spriteRecorder.record(decoded[i]);
    static unsigned char out[2 + RECORDER_MAX_SPRITES * 20];
    const int length = spriteRecorder.encode(out, int(sizeof out));
    if (length < 2 || length > int(sizeof out))
        __builtin_trap();
    return 0;
}
