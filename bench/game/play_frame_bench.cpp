// The whole play frame as a player's machine runs it: the game frame (room, mobs, shots, hero,
// effects, HUD, text, sound manager) with the audio engine live on the silent output, the sprite
// batch flush and present() on the recording GL backend. The hero fires at a crowd of mobs that
// shoots back, so shots land and the hero takes hits. Per mob count it prints CPU per frame,
// heap allocations per frame (every thread, every allocation function; the Steam client's
// friend-list thread, which works apart from the frame, counted apart), the GL work and the size
// of the frame's stream to a watching friend.
//   play_frame_bench [frames] [story RX RY]       (frames run at 50 per second, as in play)
// With PLAY_FRAME_BENCH_RUNS set, each case also lists the last frame's texture runs in order.
// With PLAY_FRAME_BENCH_NO_ATLAS set, the play banks keep their textures apart (no atlas pages),
// as they were before the pages, for comparison.
// With "story", the room RX,RY of the game's own map is played instead of the bench's busy room.
#include "engine/audio/audio.h"
#include "engine/platform/input.h"
#include "engine/platform/timer.h"
#include "engine/platform/window.h"
#include "engine/render/gl_backend.h"
#include "engine/render/gl_recorder.h"
#include "engine/render/image_bank.h"
#include "engine/render/sprite_batch.h"
#include "engine/render/texture_atlas.h"
#include "engine/render/viewport.h"
#include "engine/util/random.h"
#include "engine/util/tools.h"
#include "game/actors/mob.h"
#include "game/actors/player.h"
#include "game/actors/shots.h"
#include "game/core/actions.h"
#include "game/core/app_globals.h"
#include "game/app/engine_links.h"
#include "game/core/game.h"
#include "game/core/settings.h"
#include "game/core/sprite_recorder.h"
#include "game/troll/troll_packet.h"
#include "game/actors/hud.h"
#include "game/ui/options_menu.h"
#include "game/world/blocks.h"
#include "game/world/map.h"
#include "game/world/room.h"
#include "steamworks/friends_view.h"
#include "steamworks/steam_api.h"
#include "tests/support/allocation_hooks.h"

#include <pthread.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <thread>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <malloc.h>
#include <string>
#include <unistd.h>
#include <vector>

// Every heap allocation of every thread, by every allocation function (operator new reaches
// malloc or the aligned functions below).
namespace {
std::atomic<bool> counting{false};
std::atomic<long> allAllocations{0};
// The Steam client's friend-list thread refreshes its snapshot apart from the frame: counted apart.
std::atomic<long> friendListAllocations{0};
thread_local long threadAllocations = 0;
thread_local int onFriendListThread = -1;
inline void countOne()
{
    if (!counting.load(std::memory_order_relaxed))
        return;
    if (onFriendListThread < 0) {
        char name[16] = {};
        pthread_getname_np(pthread_self(), name, sizeof name);
        onFriendListThread = std::strcmp(name, steamlocal::FriendsView::kThreadName) == 0;
    }
    if (onFriendListThread) {
        friendListAllocations.fetch_add(1, std::memory_order_relaxed);
        return;
    }
    allAllocations.fetch_add(1, std::memory_order_relaxed);
    threadAllocations++;
}
} // namespace
void countAllocation() { countOne(); }

namespace {

// The recorder, plus the texture runs: consecutive draws with the same texture state are one run.
int textureRuns = 0;
int lastTexturing = -1;
unsigned lastTexture = ~0u;
// Each run's texture (0 = untextured) and its quads, for the run listing.
constexpr int maxListedRuns = 512;
unsigned runTexture[maxListedRuns];
int runQuads[maxListedRuns];
void countingDrawQuads(const float* xyz, const float* rgba, const float* uv, int vertices)
{
    const unsigned texture = glRecording.boundTexture;
    const int texturing = glRecording.texturing;
    if (texturing != lastTexturing || (texturing && texture != lastTexture)) {
        if (textureRuns < maxListedRuns) {
            runTexture[textureRuns] = texturing ? texture : 0;
            runQuads[textureRuns] = 0;
        }
        textureRuns++;
    }
    if (textureRuns <= maxListedRuns)
        runQuads[textureRuns - 1] += vertices / 4;
    lastTexturing = texturing;
    lastTexture = texture;
    glBackendRecorder.drawQuads(xyz, rgba, uv, vertices);
}
GlBackend makeCountingBackend()
{
    GlBackend b = glBackendRecorder;
    b.drawQuads = countingDrawQuads;
    return b;
}
const GlBackend countingBackend = makeCountingBackend();

// "bank#texture" of a GL texture name, from the registry of loaded banks.
std::string textureLabel(unsigned name)
{
    if (name == 0)
        return "plain";
    if (isAtlasPage(name))
        return "atlas" + std::to_string(name);
    for (int b = 0; b < idbRegistry.count; b++) {
        const t_idb* bank = idbRegistry.banks[b];
        for (int t = 0; bank && t < bank->textures.count; t++)
            if (bank->textures.list[t].glName == name)
                return std::string(idbRegistry.names[b]) + "#" + std::to_string(t);
    }
    return "gl" + std::to_string(name);
}

// The runs of the last frame drawn: which textures, in the drawing order, cost the draw calls.
void printRuns()
{
    std::printf("      runs of the last frame (texture x quads):");
    for (int i = 0; i < std::min(textureRuns, maxListedRuns); i++)
        std::printf("%s %s x%d", i % 6 ? "" : "\n       ", textureLabel(runTexture[i]).c_str(), runQuads[i]);
    std::printf("\n");
}

double threadCpuSeconds()
{
    timespec t;
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return double(t.tv_sec) + double(t.tv_nsec) * 1e-9;
}

// Mob kinds that walk, fly, shoot and block, as a busy room mixes them.
const int busyKinds[] = {10, 6, 24, 25, 11, 17, 5, 4, 27, 9, 30, 28, 13, 8, 16, 26};

// The bench's own busy room at 1,1: a walled room with floors at two heights, a ladder, fire and
// walls, so that the room draws many kinds of block.
void buildBusyRoom()
{
    worldMap.clear();
    const char* const rows[6] = {
        "################",
        "#....=....=....#",
        "#..____.H.___..#",
        "#.......H......#",
        "#____^^_H______#",
        "################",
    };
    for (int r = 0; r < 6; r++)
        for (int c = 0; c < 16; c++) {
            int code = BLOCK_AIR;
            switch (rows[r][c]) {
            case '#': code = BLOCK_ROCK; break;
            case '_': code = BLOCK_FLOOR; break;
            case '=': code = BLOCK_WALL; break;
            case '^': code = BLOCK_FIRE; break;
            case 'H': code = r == 2 ? BLOCK_LADDER_TOP : r == 4 ? BLOCK_LADDER_FOOT : BLOCK_LADDER; break;
            default: break;
            }
            worldMap.block(16 + c, 6 + r) = uint8_t(code);
        }
    worldMap.start[0] = 1;
    worldMap.start[1] = 1;
    worldMap.start[2] = 24;
    worldMap.start[3] = 96;
}

// The story map's room, with the hero at its start position if it has one there.
bool useStoryRoom(int rx, int ry)
{
    worldMap.clear();
    if (!worldMap.load(nullptr, 0, 0))
        return false;
    worldMap.fixUp();
    worldMap.start[0] = uint8_t(rx);
    worldMap.start[1] = uint8_t(ry);
    return true;
}

// Tops the room up to n mobs in rows the hero's shots cross.
void fillMobs(int n)
{
    for (int i = mobs.count; i < n; i++) {
        const int k = busyKinds[i % int(sizeof busyKinds / sizeof busyKinds[0])];
        mobs.spawn(k, 40 + 8 * ((i * 5) % 25), 40 + 24 * (i % 5), 0);
    }
}

struct Figures {
    std::vector<double> cpu;
    long allocations = 0, mainAllocations = 0;
    long draws = 0, runs = 0, binds = 0, viewports = 0, streamBytes = 0;
    int maxDraws = 0, maxStreamBytes = 0;
    long hits = 0, shotsLanded = 0, plays = 0, warmUpAllocations = 0, framesAway = 0, friendList = 0;
};

unsigned char streamBuffer[TROLL_SCREEN_MAX];
int startRoomX = 1, startRoomY = 1;

Figures runCase(int mobCount, int frames, bool story)
{
    game.screen = SCREEN_PLAY;
    game.pauseOpen = 0;
    game.newGame();
    mobs.clear();
    shots.clear();
    randomSeed(11);
    fillMobs(mobCount);

    Figures f;
    auto nextFrame = std::chrono::steady_clock::now();
    const int fireKey = KEY_VK_BASE + keys[ACTION_FIRE];
    auto frame = [&](int i, bool measured) {
        // The bench keeps the hero alive and the room full between frames; not timed.
        player.hp = player.maxHp;
        player.deathTimer = 0;
        player.msgText = nullptr;
        player.facing = 1;  // the player turns back to the crowd after each knock
        fillMobs(mobCount);
        inputState = t_inputState{};
        if (fireKey > 0 && fireKey < KEY_CELLS) {
            inputState.held[fireKey] = 1;
            inputState.pressed[fireKey] = i % 3 == 0;
        }
        const int hpBefore = player.hp;
        const int playsBefore = vrxAudio.playCounter;
        if (currentRoom.roomX != startRoomX || currentRoom.roomY != startRoomY) {
            // Knocked through a door: back into the measured room.
            currentRoom.roomX = startRoomX;
            currentRoom.roomY = startRoomY;
            currentRoom.enter();
            player.x = 24;
            mobs.clear();
            fillMobs(mobCount);
        }
        const int mobHealthBefore = [] {
            int s = 0;
            for (int m = 0; m < mobs.count; m++)
                s += mobs.list[m].health;
            return s;
        }();

        // Frames at the game's pace, so that sounds end and channels free as they do in play.
        nextFrame += std::chrono::milliseconds(20);
        std::this_thread::sleep_until(nextFrame);
        frameTime.tick(0.02f);
        resetGlRecording();
        textureRuns = 0;
        lastTexturing = -1;
        lastTexture = ~0u;
        const long allBefore = allAllocations.load(), friendListBefore = friendListAllocations.load();
        const long mainBefore = threadAllocations;
        counting = true;
        const double t0 = threadCpuSeconds();
        game.frame();
        drawSpriteBatch(SPRITE_KEEP_TEXTURE);
        mainWindow.present();
        const double t1 = threadCpuSeconds();
        counting = false;
        if (!measured) {
            f.warmUpAllocations += allAllocations.load() - allBefore;
            return;
        }
        f.plays += vrxAudio.playCounter - playsBefore;
        f.friendList += friendListAllocations.load() - friendListBefore;
        f.framesAway += currentRoom.roomX != startRoomX || currentRoom.roomY != startRoomY;
        f.cpu.push_back(t1 - t0);
        f.allocations += allAllocations.load() - allBefore;
        f.mainAllocations += threadAllocations - mainBefore;
        f.draws += glRecording.draws;
        f.maxDraws = std::max(f.maxDraws, glRecording.draws);
        f.runs += textureRuns;
        f.binds += glRecording.binds;
        f.viewports += glRecording.viewportCalls;
        const int bytes = spriteRecorder.encode(streamBuffer, int(sizeof streamBuffer));
        f.streamBytes += bytes;
        f.maxStreamBytes = std::max(f.maxStreamBytes, bytes);
        f.hits += player.hp < hpBefore;
        int mobHealthAfter = 0;
        for (int m = 0; m < mobs.count; m++)
            mobHealthAfter += mobs.list[m].health;
        f.shotsLanded += mobHealthAfter < mobHealthBefore;
    };
    for (int i = 0; i < 100; i++)
        frame(i, false);
    // The audio thread's allocations are counted over the same span as the main thread's.
    for (int i = 0; i < frames; i++)
        frame(i, true);
    return f;
}

} // namespace

int main(int argc, char** argv)
{
    const int frames = argc > 1 ? std::max(1, std::atoi(argv[1])) : 500;
    const bool story = argc > 4 && std::strcmp(argv[2], "story") == 0;
    const bool listRuns = std::getenv("PLAY_FRAME_BENCH_RUNS") != nullptr;
    if (chdir(LUMA_GAME_DIR) != 0) {
        std::perror("play_frame_bench: game folder");
        return 1;
    }
    const std::string steamRoot = "/tmp/play_frame_bench_steam." + std::to_string(getpid());
    setenv("LUMA_STEAM_ROOT", steamRoot.c_str(), 0);
    connectEngineLayers();
    if (!SteamAPI_Init()) {
        std::fprintf(stderr, "play_frame_bench: %s\n", SteamAPI_LastInitError());
        return 1;
    }
    setGlBackend(&countingBackend);
    resetGlRecording(); // texture names from 1, as GL gives them
    tools.setFrameClock(&frameTime.dt, &frameTime.total);
    viewport.windowWidth = 4 * 256 + 32;
    viewport.windowHeight = 4 * 192 + 32;
    viewport.apply(0, 0, viewport.windowWidth, viewport.windowHeight);
    viewport.set(0, 0, 512, 384);
    zoom = 4;
    if (!vrxAudio.Init(nullptr, VRXAudioSetup{SoundOutput::silent, true})) {
        std::fprintf(stderr, "play_frame_bench: the audio engine did not start\n");
        return 1;
    }
    textureAtlasEnabled = std::getenv("PLAY_FRAME_BENCH_NO_ATLAS") == nullptr;
    game.init();
    optionsMenu.active = 0;
    windowActive = 1;
    if (story) {
        startRoomX = std::atoi(argv[3]) & 15;
        startRoomY = std::atoi(argv[4]) & 7;
        if (!useStoryRoom(startRoomX, startRoomY)) {
            std::fprintf(stderr, "play_frame_bench: the story map did not load\n");
            return 1;
        }
    } else {
        buildBusyRoom();
    }
    std::printf("play frame, %s, %d frames per case (after 100 warm-up frames); CPU = main thread\n",
                story ? "story map room" : "bench's busy room", frames);
    long apartBytes = 0;
    for (int b = 0; b < idbRegistry.count; b++)
        for (int t = 0; idbRegistry.banks[b] && t < idbRegistry.banks[b]->textures.count; t++) {
            const t_texture& tex = idbRegistry.banks[b]->textures.list[t];
            if (!tex.inAtlas)
                apartBytes += long(tex.width) * tex.height * tex.bytesPerPixel;
        }
    std::printf("textures: %d atlas pages, %.1f MiB; apart %.1f MiB\n", atlasPageCount(), atlasPageBytes() / 1048576.0,
                apartBytes / 1048576.0);
    std::printf("%5s %28s %16s %7s %7s %6s %6s %16s %10s\n", "mobs", "CPU us/frame min/med/max", "allocs/frame",
                "draws", "runs", "binds", "vports", "stream B avg/max", "hits/shots");
    for (int n : {10, 24, 64, 128}) {
        Figures f = runCase(n, frames, story);
        std::sort(f.cpu.begin(), f.cpu.end());
        const double d = frames;
        char cpu[64], allocs[48], stream[48], landed[32];
        std::snprintf(cpu, sizeof cpu, "%.1f / %.1f / %.1f", f.cpu.front() * 1e6, f.cpu[f.cpu.size() / 2] * 1e6,
                      f.cpu.back() * 1e6);
        std::snprintf(allocs, sizeof allocs, "%.2f (main %.2f)", f.allocations / d, f.mainAllocations / d);
        std::snprintf(stream, sizeof stream, "%.0f / %d", f.streamBytes / d, f.maxStreamBytes);
        std::snprintf(landed, sizeof landed, "%ld/%ld", f.hits, f.shotsLanded);
        std::printf("%5d %28s %16s %7.1f %7.1f %6.1f %6.1f %16s %10s\n", n, cpu, allocs, f.draws / d, f.runs / d,
                    f.binds / d, f.viewports / d, stream, landed);
        if (listRuns)
            printRuns();
        std::printf("%5s most draws in one frame %d; sound plays %ld; allocations in warm-up %ld, on the friend-list "
                    "thread %ld; frames out of the room %ld\n", "", f.maxDraws, f.plays, f.warmUpAllocations,
                    f.friendList, f.framesAway);
    }
    std::printf("hits = frames in which the hero lost health; shots = frames in which a mob did\n");

    vrxAudio.shutdown();
    game.shutdownSteam();
    return 0;
}
