// Sprite submission figures per frame: sprites, draw calls, texture binds, batch flushes, the CPU
// time of submitting and of the whole frame, and heap allocations after the first frame (which must
// be 0). Each scene runs through the recording backend and, when an X display is available, through
// real OpenGL in a window (Mesa's software renderer under Xvfb). Allocations are counted on every
// thread, by every allocation function; those made inside the GL calls or on threads other than the
// main one are the driver's. Left out: the X server's work, which is another process.
#include "bench/support/cpu_clock.h"
#include "engine/files/file.h"
#include "engine/memory/memory.h"
#include "engine/render/gl_backend.h"
#include "engine/render/gl_recorder.h"
#include "engine/render/image_bank.h"
#include "engine/render/sprite.h"
#include "engine/render/sprite_batch.h"
#include "engine/render/viewport.h"
#include "tools/bankbuild/bank_layout.h"
#include "tools/bankbuild/manifest.h"
#include "tests/support/allocation_hooks.h"

#include <GL/glew.h>
#include <SDL2/SDL.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace {
// The engine's allocations are the main thread's outside the GL calls; the rest are the driver's.
std::atomic<bool> countingAllocations{false};
// Only main sets this, so allocations on any other thread, such as the driver's own threads, fall
// to driverAllocations.
thread_local bool onMainThread = false;
// Raised on the main thread around each forwarded GL call, so that allocations made inside the
// driver are not charged to the engine.
thread_local bool insideDriver = false;
std::atomic<long> allocations{0};
std::atomic<long> driverAllocations{0};
} // namespace

// Does nothing while countingAllocations is false. Otherwise a main-thread allocation outside a GL
// call counts as the engine's, and every other one counts as the driver's.
void countAllocation()
{
    if (countingAllocations.load(std::memory_order_relaxed))
        (onMainThread && !insideDriver ? allocations : driverAllocations).fetch_add(1, std::memory_order_relaxed);
}

namespace {

// The real driver, counted the way the recorder counts.
struct Counts {
    // Totals for one measured run. measure zeroes them after the warm-up frame and reads them back
    // through its counts lambda when the backend is real OpenGL.
    long draws, binds, flushes;
} glCounts;

// Counts the bind, then forwards it to the real backend with insideDriver raised around the call.
void countedBind(unsigned name)
{
    glCounts.binds++;
    insideDriver = true;
    glBackendOpenGl.bindTexture(name);
    insideDriver = false;
}
void countedDraw(const float* xyz, const float* rgba, const float* uv, int vertices)
{
    glCounts.draws++;
    insideDriver = true;
    glBackendOpenGl.drawQuads(xyz, rgba, uv, vertices);
    insideDriver = false;
}
void countedTexturing(int on)
{
    insideDriver = true;
    glBackendOpenGl.enableTexturing(on);
    insideDriver = false;
}
void countedFilter(int smooth)
{
    insideDriver = true;
    glBackendOpenGl.setMagFilter(smooth);
    insideDriver = false;
}
// Only counts the flush; unlike the other wrappers it forwards nothing to the OpenGL backend.
void countedFlush(int) { glCounts.flushes++; }

// Copies the real OpenGL table and swaps in the five wrappers above; every other entry stays the
// real backend's.
GlBackend countingOpenGl()
{
    GlBackend b = glBackendOpenGl;
    b.bindTexture = countedBind;
    b.drawQuads = countedDraw;
    b.enableTexturing = countedTexturing;
    b.setMagFilter = countedFilter;
    b.batchFlushed = countedFlush;
    return b;
}

t_idb loadBank(const std::string& manifest, const char* name)
{
    // The bank is built in memory from manifest text and read back through a file opened on those
    // bytes. The vector must outlive bank.read, which is why the file is closed before the
    // function returns.
    std::vector<uint8_t> bytes = writeIdb(layOutBank(parseManifest(manifest, name, "")));
    t_idb bank{};
    tv_file file;
    file.openForRead(bytes.data(), int(bytes.size()));
    smoothTextures = 0;
    bank.read(file, name, 0);
    file.close();
    return bank;
}

struct Banks {
    t_idb tiles, misc, pair;
};

Banks makeBanks()
{
    std::string tiles, misc = "max-texture 256\n";
    for (int i = 0; i < 16; i++) {
        char line[96];
        // Each tile gets its own colour; for example, i = 1 gives red 0F and green F0, so the line
        // reads "checker 16 16 4 0FF040 203040".
        std::snprintf(line, sizeof line, "checker 16 16 4 %02X%02X40 203040\n", i * 15, 255 - i * 15);
        tiles += line;
    }
    for (int i = 0; i < 96; i++) { // font glyphs
        char line[64];
        std::snprintf(line, sizeof line, "checker 8 8 %d FFFFFF 00000000\n", 1 + i % 4);
        misc += line;
    }
    for (int i = 0; i < 16; i++) // HUD pieces
        misc += "gradient 16 16 FF8000FF 40200080\n";
    misc += "fill 3 1 000000\n"; // the scanline at zoom 3
    Banks b;
    b.tiles = loadBank(tiles, "tiles.idb");
    b.misc = loadBank(misc, "misc.idb");
    // The pair bank holds two 8×8 images, one on each side of new-texture. alternatingScene
    // switches between them on every sprite.
    b.pair = loadBank("fill 8 8 FF0000\nnew-texture\nfill 8 8 0000FF\n", "pair.idb");
    return b;
}

// One sprite drawn the way the game's drawers do it: reset, image, position, scale, submit.
void draw(t_idb& bank, int image, float x, float y, float scale = 1)
{
    t_sprite s;
    s.reset();
    s.setImage(&bank, image);
    s.setPosition(x, y);
    if (scale != 1)
        s.setScale(scale);
    putSprite(s);
}

// Submits 32×24 tiles, 40 HUD pieces and 32×24 glyphs at scale 2, and returns 768 + 40 + 768 =
// 1576 sprites. The tile index is (cx*7 + cy*3) % 16; for example, cx = 1, cy = 2 picks tile 13.
int roomScene(Banks& b)
{
    viewport.set(0, 0, 512, 384);
    int sprites = 0;
    for (int cy = 0; cy < 24; cy++)
        for (int cx = 0; cx < 32; cx++, sprites++)
            draw(b.tiles, (cx * 7 + cy * 3) % 16, float(cx * 16), float(cy * 16));
    for (int i = 0; i < 40; i++, sprites++) // HUD
        draw(b.misc, 96 + i % 16, float(i * 12), 0);
    for (int row = 0; row < 24; row++) // a screen of text
        for (int col = 0; col < 32; col++, sprites++)
            draw(b.misc, (row * 32 + col) % 96, float(col * 16), float(row * 16), 2);
    return sprites;
}

// The viewport is 768×576, three times 256×192. Each of the 192 rows stretches the 3×1 fill by 256
// and places it every 3 pixels. One sprite is reset and reused for each row.
int scanlineScene(Banks& b)
{
    const int zoom = 3;
    viewport.set(0, 0, float(zoom * 256), float(zoom * 192));
    t_sprite s;
    for (int i = 0; i < 192; i++) {
        s.reset();
        s.setImage(&b.misc, 112);
        s.setXScale(256);
        s.setTransparency(0.55f, -1, -1, -1);
        s.setPosition(0, float(zoom * i));
        putSprite(s);
    }
    // Restores the 512×384 viewport that the other scenes and the next frame's first set assume.
    viewport.set(0, 0, 512, 384);
    return 192;
}

int alternatingScene(Banks& b)
{
    viewport.set(0, 0, 512, 384);
    // i & 1 switches between the pair's two images on every sprite. The positions fill 8 rows of
    // 64; for example, i = 65 lands at x = 585 % 512 = 73, y = 16.
    for (int i = 0; i < 512; i++)
        draw(b.pair, i & 1, float((i * 9) % 512), float((i / 64) * 16));
    return 512;
}

struct Scene {
    const char* name;
    int (*run)(Banks&);
};

void measure(const char* backendName, const Scene& scene, Banks& banks, int frames, bool realGl,
             SDL_Window* window)
{
    // Real OpenGL is counted by the wrappers in glCounts, while the recorder keeps its own counts
    // in glRecording.
    auto counts = [&]() -> Counts {
        if (realGl)
            return glCounts;
        return {glRecording.draws, glRecording.binds, glRecording.flushes};
    };
    // The first frame may allocate (the batch arrays); every later one must not.
    scene.run(banks);
    drawSpriteBatch(SPRITE_KEEP_TEXTURE);
    resetGlRecording();
    glCounts = {};
    // Any difference in memLiveCount after the frames appears as the tracked column.
    const int trackedBefore = memLiveCount();
    allocations = 0;
    driverAllocations = 0;
    double submitCpu = 0;
    int sprites = 0;
    countingAllocations = true;
    // Process CPU covers every thread, driver threads included, so frame-cpu can exceed
    // submit-cpu.
    const double processCpuBegin = benchclock::processCpuSeconds();
    const auto wallBegin = std::chrono::steady_clock::now();
    for (int f = 0; f < frames; f++) {
        // glClear runs with insideDriver raised, so its allocations are charged to the driver.
        if (realGl) {
            insideDriver = true;
            glClear(GL_COLOR_BUFFER_BIT);
            insideDriver = false;
        }
        // Only the main thread's CPU is measured here, including the driver calls made from
        // drawSpriteBatch.
        const double submitBegin = benchclock::threadCpuSeconds();
        sprites += scene.run(banks);
        drawSpriteBatch(SPRITE_KEEP_TEXTURE);
        submitCpu += benchclock::threadCpuSeconds() - submitBegin;
        if (realGl) {
            insideDriver = true;
            // glFinish waits for the queued drawing to finish, so frame-cpu and frame-wall include
            // the rendering, not just the submission.
            glFinish();
            SDL_GL_SwapWindow(window);
            insideDriver = false;
        }
    }
    const double frameCpu = benchclock::processCpuSeconds() - processCpuBegin;
    const double frameWall = std::chrono::duration<double>(std::chrono::steady_clock::now() - wallBegin).count();
    countingAllocations = false;
    Counts c = counts();
    // Every column is a per-frame mean except allocs and tracked, which are totals over all
    // measured frames.
    std::printf("%-10s %-12s %7.0f %6.1f %6.1f %7.1f %10.1f %10.1f %10.1f %7ld %7d %10.1f\n", backendName, scene.name,
                double(sprites) / frames, double(c.draws) / frames, double(c.binds) / frames,
                double(c.flushes) / frames, submitCpu / frames * 1e6, frameCpu / frames * 1e6,
                frameWall / frames * 1e6, allocations.load(), memLiveCount() - trackedBefore,
                double(driverAllocations.load()) / frames);
}

} // namespace

int main()
{
    const Scene scenes[] = {
        {"room", roomScene},
        {"scanlines3", scanlineScene},
        {"alternating", alternatingScene},
    };
    // Set once on the thread that runs every scene, before any counting begins.
    onMainThread = true;
    std::printf("per frame: sprites, draw calls, binds, flushes; submit-cpu: CPU us of the main thread submitting\n"
                "(the driver's calls on it included); frame-cpu: CPU us of every thread of the process, for OpenGL\n"
                "with glClear, glFinish and swap (Mesa's own threads included); frame-wall: wall us per frame.\n"
                "allocs: the engine's heap allocations over all frames after the first (main thread, outside GL\n"
                "calls; must be 0); tracked: new tracked blocks (must be 0); driver/fr: the GL driver's heap\n"
                "allocations per frame, inside its calls and on its threads. Every allocation function, every\n"
                "thread is counted. Left out: the X server's work (another process).\n\n");
    std::printf("%-10s %-12s %7s %6s %6s %7s %10s %10s %10s %7s %7s %10s\n", "backend", "scene", "sprites", "draws",
                "binds", "flushes", "submit-cpu", "frame-cpu", "frame-wall", "allocs", "tracked", "driver/fr");

    // The recorder rows need no window or display, so they always run first.
    setGlBackend(&glBackendRecorder);
    resetGlRecording();
    viewport.windowWidth = 768;
    viewport.windowHeight = 576;
    viewport.apply(0, 0, 768, 576);
    viewport.set(0, 0, 512, 384);
    Banks recorded = makeBanks();
    for (const Scene& s : scenes)
        measure("recorder", s, recorded, 2000, false, nullptr);

    // Without a display only the recorder rows are printed, and the program still exits with 0.
    if (!std::getenv("DISPLAY")) {
        std::printf("\n(no DISPLAY: the OpenGL scenes need an X server, for example Xvfb)\n");
        return 0;
    }
    SDL_SetHint(SDL_HINT_VIDEODRIVER, "x11");
    if (SDL_Init(SDL_INIT_VIDEO) != 0) {
        std::printf("\n(no OpenGL window: %s)\n", SDL_GetError());
        return 0;
    }
    // SDL reads GL attributes when the window and context are created, so this must come before
    // SDL_CreateWindow.
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_COMPATIBILITY);
    SDL_Window* window = SDL_CreateWindow("render bench", 0, 0, 768, 576, SDL_WINDOW_OPENGL);
    SDL_GLContext context = window ? SDL_GL_CreateContext(window) : nullptr;
    if (!context || glewInit() != GLEW_OK) {
        std::printf("\n(no OpenGL context: %s)\n", SDL_GetError());
        return 0;
    }
    // With swaps not waiting for vertical sync, frame-wall is not held to the display's refresh
    // rate.
    SDL_GL_SetSwapInterval(0);
    // Kept static because setGlBackend receives a pointer to it, which must stay valid for every
    // later frame.
    static const GlBackend counting = countingOpenGl();
    setGlBackend(&counting);
    viewport.apply(0, 0, 768, 576);
    // The banks are loaded again under the counting OpenGL backend instead of reusing the ones
    // loaded under the recorder.
    Banks real = makeBanks();
    for (const Scene& s : scenes)
        measure("opengl", s, real, 100, true, window);
    std::printf("\nrenderer: %s\n", reinterpret_cast<const char*>(glGetString(GL_RENDERER)));
    SDL_GL_DeleteContext(context);
    SDL_DestroyWindow(window);
    SDL_Quit();
    return 0;
}
