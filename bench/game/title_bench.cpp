// Start-up to the first title frame (window, audio engine, 22 image banks, all 31 sounds decoded),
// measured from exec, then the cost of a title frame with the title music playing, frames run at 50
// per second as in play: the CPU of every thread of the process per frame (the audio engine's thread
// mixing the music, the Steam client's friend-list thread and, with the real window, the GL driver's
// threads), the main thread's share in the game frame and present(), and the heap allocations of
// every thread by every allocation function, between frames too (the main thread's share shown).
// Run plainly it starts itself twice, side by side in one run: once on the recording GL backend and
// once with the real window on the X display in DISPLAY (skipped when there is none). Each run gets
// a fresh Steam root and a fresh copy of the game folder, both removed after it, so that what the
// game writes (its start-up log) is not left behind. Left out: the X server's work (another process).
//   title_bench [frames]
#include "bench/support/cpu_clock.h"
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
#include "tests/support/allocation_hooks.h"
#include "tests/support/process.h"

#include <GL/gl.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <string>
#include <thread>
#include <unistd.h>

namespace {
std::atomic<bool> counting{false};
std::atomic<long> allocations{0};
thread_local long threadAllocations = 0;
} // namespace
void countAllocation()
{
    if (!counting.load(std::memory_order_relaxed))
        return;
    allocations.fetch_add(1, std::memory_order_relaxed);
    threadAllocations++;
}

namespace {

constexpr const char* execClockVariable = "LUMA_TITLE_BENCH_EXEC_NS";
constexpr const char* modeVariable = "LUMA_TITLE_BENCH_MODE";
constexpr const char* gameFolderVariable = "LUMA_TITLE_BENCH_GAME_DIR";

long long monotonicNanoseconds()
{
    timespec t;
    clock_gettime(CLOCK_MONOTONIC, &t);
    return (long long)t.tv_sec * 1000000000LL + t.tv_nsec;
}

// A fresh copy of the build's game folder in a temporary folder; "" when it cannot be made.
std::string copyGameFolder()
{
    char folder[] = "/tmp/title_bench_game.XXXXXX";
    if (!mkdtemp(folder)) {
        std::perror("title_bench: temporary game folder");
        return "";
    }
    std::error_code error;
    std::filesystem::copy(LUMA_GAME_DIR, folder,
                          std::filesystem::copy_options::recursive | std::filesystem::copy_options::copy_symlinks,
                          error);
    if (error) {
        std::fprintf(stderr, "title_bench: copying the game folder: %s\n", error.message().c_str());
        steamlocal::removeTree(folder);
        return "";
    }
    return folder;
}

// Starts this program again in the given mode, noting the time just before exec, and waits.
// Each run plays in a fresh copy of the game folder and, unless the caller chose a Steam root, on
// a fresh one; both are removed after it.
int runMode(int argc, char** argv, const char* mode, bool withDisplay)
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
    const std::string gameFolder = copyGameFolder();
    if (gameFolder.empty()) {
        if (!freshRoot.empty())
            steamlocal::removeTree(freshRoot);
        return 1;
    }
    Environment environment{std::string(gameFolderVariable) + "=" + gameFolder, std::string(modeVariable) + "=" + mode};
    if (!freshRoot.empty())
        environment.push_back("LUMA_STEAM_ROOT=" + freshRoot);
    if (!withDisplay)
        environment.push_back("DISPLAY");
    environment.push_back(std::string(execClockVariable) + "=" + std::to_string(monotonicNanoseconds()));
    Process run;
    const bool started =
        run.start({.program = "/proc/self/exe", .args = {argv + 1, argv + argc}, .environment = environment});
    const int code = started ? run.wait(std::string("the run on the ") + mode + " backend to end", 600) : -1;
    if (!freshRoot.empty())
        steamlocal::removeTree(freshRoot);
    steamlocal::removeTree(gameFolder);
    return code == 0 ? 0 : 1;
}

struct Stretch {
    double mainCpu = 0, processCpu = 0;
    long allocations = 0, mainAllocations = 0;
};

// Runs the frames at 50 per second and measures them: every thread is counted from the first
// frame to the last, the time between frames included. A turn returns the main thread's CPU
// seconds in the part of it that the figure names.
template <class Turn> Stretch runFrames(int frames, Turn turn)
{
    Stretch s;
    auto nextFrame = std::chrono::steady_clock::now();
    const long allBefore = allocations.load(), mainBefore = threadAllocations;
    const double processBefore = benchclock::processCpuSeconds();
    counting = true;
    for (int i = 0; i < frames; i++) {
        nextFrame += std::chrono::milliseconds(20);
        std::this_thread::sleep_until(nextFrame);
        s.mainCpu += turn();
    }
    counting = false;
    s.processCpu = benchclock::processCpuSeconds() - processBefore;
    s.allocations = allocations.load() - allBefore;
    s.mainAllocations = threadAllocations - mainBefore;
    return s;
}

} // namespace

int main(int argc, char** argv)
{
    const int frames = argc > 1 ? std::max(1, std::atoi(argv[1])) : 500;
    if (!std::getenv(modeVariable)) {
        std::printf("title frames run at 50 per second; allocations: every thread, every allocation function,\n"
                    "from the first measured frame to the last, between frames too\n");
        int failed = runMode(argc, argv, "record", false);
        const char* display = std::getenv("DISPLAY");
        if (display && display[0])
            failed |= runMode(argc, argv, "window", true);
        else
            std::printf("no DISPLAY: the real window was not measured\n");
        return failed;
    }
    const char* gameFolder = std::getenv(gameFolderVariable);
    if (!std::getenv("LUMA_STEAM_ROOT") || !gameFolder) {
        std::fprintf(stderr, "title_bench: started without a Steam root or a game folder copy; run it without %s\n",
                     modeVariable);
        return 1;
    }
    const long long execNs = std::atoll(std::getenv(execClockVariable) ? std::getenv(execClockVariable) : "0");
    if (chdir(gameFolder) != 0) {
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
    if (window)
        std::printf("  GL renderer: %s\n", reinterpret_cast<const char*>(glGetString(GL_RENDERER)));

    const Stretch title = runFrames(frames, [window] {
        if (window)
            mainWindow.beginFrame();
        else
            frameTime.tick(0.02f);
        const double t0 = benchclock::threadCpuSeconds();
        game.frame();
        drawSpriteBatch(SPRITE_KEEP_TEXTURE);
        mainWindow.present();
        return benchclock::threadCpuSeconds() - t0;
    });
    std::printf("title frame: %.1f us of CPU per frame on every thread of the process (the audio engine mixing the "
                "music, the friend-list thread%s); %.1f us of it on the main thread in the game frame and present() "
                "(means of %d frames)\n",
                title.processCpu / frames * 1e6, window ? ", the GL driver's threads" : "", title.mainCpu / frames * 1e6,
                frames);
    std::printf("title frame: %.2f heap allocations per frame on every thread, %ld in all (%ld on the main thread)\n",
                double(title.allocations) / frames, title.allocations, title.mainAllocations);

    if (window) {
        // The same frames with the recorder in place of the GL driver, so that no GL call reaches
        // it: what the game and the rest of the process allocate, apart from the driver.
        setGlBackend(&glBackendRecorder);
        const Stretch own = runFrames(frames, [] {
            frameTime.tick(0.02f);
            game.frame();
            drawSpriteBatch(SPRITE_KEEP_TEXTURE);
            mainWindow.pumpMessages();
            return 0.0;
        });
        setGlBackend(nullptr);
        std::printf("title frame: %.2f heap allocations per frame outside the GL driver on every thread, %ld in all "
                    "(%ld on the main thread)\n",
                    double(own.allocations) / frames, own.allocations, own.mainAllocations);
    }

    vrxAudio.shutdown();
    SteamAPI_Shutdown();
    if (window)
        mainWindow.destroy();
    return 0;
}
