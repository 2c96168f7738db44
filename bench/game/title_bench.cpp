// Start-up to the first title frame (window, audio engine, 22 image banks, all 31 sounds decoded),
// measured from exec, then the cost of a title frame: CPU time of the game frame and present() on
// the main thread and the heap allocations it makes, with the title music playing. Run plainly it
// starts itself twice, side by side in one run: once on the recording GL backend and once with
// the real window on the X display in DISPLAY (skipped when there is none).
//   title_bench [frames]
#include "engine/audio/audio.h"
#include "engine/platform/timer.h"
#include "engine/platform/window.h"
#include "engine/render/gl_recorder.h"
#include "engine/render/sprite_batch.h"
#include "engine/render/viewport.h"
#include "engine/util/tools.h"
#include "game/app/engine_links.h"
#include "game/app/startup.h"
#include "game/core/app_globals.h"
#include "game/core/game.h"
#include "game/core/image_banks.h"
#include "game/core/sound_manager.h"
#include "steamworks/disk_files.h"
#include "steamworks/steam_api.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <string>
#include <sys/wait.h>
#include <unistd.h>

// Every heap allocation of the main thread is counted.
extern "C" void* __libc_malloc(size_t);
extern "C" void* __libc_calloc(size_t, size_t);
extern "C" void* __libc_realloc(void*, size_t);
namespace {
thread_local bool countThisThread = false;
long allocations = 0;
} // namespace
extern "C" void* malloc(size_t n)
{
    if (countThisThread)
        allocations++;
    return __libc_malloc(n);
}
extern "C" void* calloc(size_t n, size_t size)
{
    if (countThisThread)
        allocations++;
    return __libc_calloc(n, size);
}
extern "C" void* realloc(void* p, size_t n)
{
    if (countThisThread)
        allocations++;
    return __libc_realloc(p, n);
}

namespace {

constexpr const char* execClockVariable = "LUMA_TITLE_BENCH_EXEC_NS";
constexpr const char* modeVariable = "LUMA_TITLE_BENCH_MODE";

long long monotonicNanoseconds()
{
    timespec t;
    clock_gettime(CLOCK_MONOTONIC, &t);
    return (long long)t.tv_sec * 1000000000LL + t.tv_nsec;
}

// Starts this program again in the given mode, noting the time just before exec, and waits.
// Unless the caller chose a Steam root, each run starts on a fresh one, removed after it.
int runChild(char** argv, const char* mode, bool withDisplay)
{
    std::string freshRoot;
    if (!std::getenv("LUMA_STEAM_ROOT")) {
        char folder[] = "/tmp/title_bench_steam.XXXXXX";
        if (!mkdtemp(folder)) {
            std::perror("title_bench: temporary Steam root");
            return 1;
        }
        freshRoot = folder;
    }
    std::fflush(stdout);
    const pid_t pid = fork();
    if (pid == 0) {
        if (!freshRoot.empty())
            setenv("LUMA_STEAM_ROOT", freshRoot.c_str(), 1);
        setenv(modeVariable, mode, 1);
        if (!withDisplay)
            unsetenv("DISPLAY");
        setenv(execClockVariable, std::to_string(monotonicNanoseconds()).c_str(), 1);
        execv("/proc/self/exe", argv);
        _exit(127);
    }
    int status = 0;
    waitpid(pid, &status, 0);
    if (!freshRoot.empty())
        steamlocal::removeTree(freshRoot);
    return WIFEXITED(status) ? WEXITSTATUS(status) : 1;
}

double threadCpuSeconds()
{
    timespec t;
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return double(t.tv_sec) + double(t.tv_nsec) * 1e-9;
}

} // namespace

int main(int argc, char** argv)
{
    const int frames = argc > 1 ? std::atoi(argv[1]) : 500;
    if (!std::getenv(modeVariable)) {
        int failed = runChild(argv, "record", false);
        const char* display = std::getenv("DISPLAY");
        if (display && display[0])
            failed |= runChild(argv, "window", true);
        else
            std::printf("no DISPLAY: the real window was not measured\n");
        return failed;
    }
    if (!std::getenv("LUMA_STEAM_ROOT")) {
        std::fprintf(stderr, "title_bench: started without a Steam root; run it without %s\n", modeVariable);
        return 1;
    }
    const long long execNs = std::atoll(std::getenv(execClockVariable) ? std::getenv(execClockVariable) : "0");
    if (chdir(LUMA_GAME_DIR) != 0) {
        std::perror("title_bench: game folder");
        return 1;
    }
    const bool window = std::getenv("DISPLAY") != nullptr && std::getenv("DISPLAY")[0] != 0;

    const auto begin = std::chrono::steady_clock::now();
    connectEngineLayers();
    if (!SteamAPI_Init()) {
        std::fprintf(stderr, "title_bench: %s\n", SteamAPI_LastInitError());
        return 1;
    }
    if (window) {
        initWindowAndSound();
    } else {
        // As initWindowAndSound does, without the window: decoding starts before the audio engine.
        soundManager.predecodeAll();
        prefetchImageBanks();
        setGlBackend(&glBackendRecorder);
        viewport.windowWidth = 4 * 256 + 32;
        viewport.windowHeight = 4 * 192 + 32;
        vrxAudio.Init(nullptr, VRXAudioSetup{SoundOutput::silent, true});
    }
    const auto windowReady = std::chrono::steady_clock::now();
    game.init();
    const auto initDone = std::chrono::steady_clock::now();
    if (window) {
        mainLoopTurn();
    } else {
        frameTime.tick(0.04f);
        game.frame();
        drawSpriteBatch(SPRITE_KEEP_TEXTURE);
        mainWindow.present();
    }
    const double startup = std::chrono::duration<double>(std::chrono::steady_clock::now() - begin).count();
    const double fromExec = double(monotonicNanoseconds() - execNs) * 1e-9;
    auto secondsBetween = [](auto a, auto b) { return std::chrono::duration<double>(b - a).count(); };
    std::printf("start-up to the first title frame (%s): %.3f s from exec, %.3f s from main\n",
                window ? "real window under X" : "recording GL backend", fromExec, startup);
    std::printf("  Steam, window and audio engine: %.3f s%s\n", secondsBetween(begin, windowReady),
                window ? " (with the start-up's 0.1 s pause; sounds and banks decode meanwhile on workers)" : "");
    std::printf("  game initialisation (22 banks, 31 sounds decoded, speedrun table): %.3f s\n",
                secondsBetween(windowReady, initDone));
    std::printf("  first frame: %.3f s\n", secondsBetween(initDone, std::chrono::steady_clock::now()));

    double cpu = 0;
    long allocated = 0;
    for (int i = 0; i < frames; i++) {
        if (window) {
            mainWindow.beginFrame();
        } else {
            frameTime.tick(0.04f);
        }
        const long before = allocations;
        const double t0 = threadCpuSeconds();
        countThisThread = true;
        game.frame();
        drawSpriteBatch(SPRITE_KEEP_TEXTURE);
        mainWindow.present();
        countThisThread = false;
        cpu += threadCpuSeconds() - t0;
        allocated += allocations - before;
    }
    std::printf("title frame: %.1f us of main-thread CPU in the game frame and present() (mean of %d frames)\n",
                cpu / frames * 1e6, frames);
    std::printf("title frame: %.2f heap allocations per frame\n", double(allocated) / frames);

    if (window) {
        // The same frames with the GL driver swapped for the recorder: what the game itself
        // allocates, apart from the driver.
        setGlBackend(&glBackendRecorder);
        long own = 0;
        for (int i = 0; i < frames; i++) {
            mainWindow.beginFrame();
            const long before = allocations;
            countThisThread = true;
            game.frame();
            drawSpriteBatch(SPRITE_KEEP_TEXTURE);
            mainWindow.pumpMessages();
            countThisThread = false;
            own += allocations - before;
        }
        setGlBackend(nullptr);
        std::printf("title frame: %.2f heap allocations per frame outside the GL driver\n", double(own) / frames);
    }

    vrxAudio.shutdown();
    SteamAPI_Shutdown();
    if (window)
        mainWindow.destroy();
    return 0;
}
