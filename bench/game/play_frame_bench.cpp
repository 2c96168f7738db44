// The whole play frame of the player's game process: the game frame (room, mobs, shots, hero,
// effects, HUD, text, sound manager) with the audio engine live on the silent output, the sprite
// batch flush and present(), on the recording GL backend. The hero fires at a crowd of mobs that
// shoots back, so shots land and the hero takes hits. Per mob count it prints the main thread's CPU
// per frame, the CPU of every thread of the process per frame (the main thread's frames plus all
// that its other threads did over the measured stretch: the audio engine's, the Steam client's),
// heap allocations (every thread of the process, every allocation function, counted over the whole
// measured stretch, between frames too; the main thread's and the Steam client's friend-list
// thread's shares shown as well), the GL work (the fade overlay that present() draws included) and
// the size of the frame's stream to a watching friend. Each mob count runs twice: unwatched (the
// friend's game running, not watching), then with that friend watching from its second process over
// the loopback peer network, asking for screens, hero and tileset as a troller's game does, and
// trolling: its first troll action comes with the first measured frame, then one every 30 screens.
// Left out: the GL driver, which the recorder stands in for (title_bench's real window and
// render_bench's OpenGL rows measure it), and the watcher's game, a friend's machine in play.
//   play_frame_bench [frames] [story RX RY]       (frames run at 50 per second, as in play)
// With PLAY_FRAME_BENCH_RUNS set, each case also lists the last frame's texture runs in order.
// With PLAY_FRAME_BENCH_NO_ATLAS set, the play banks keep their textures apart (no atlas pages),
// as they were before the pages, for comparison.
// With "story", the room RX,RY of the game's own map is played instead of the bench's busy room.
#include "bench/support/cpu_clock.h"
#include "engine/audio/audio.h"
#include "engine/platform/frame_links.h"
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
#include "game/troll/troll_link.h"
#include "game/troll/troll_packet.h"
#include "game/actors/hud.h"
#include "game/ui/options_menu.h"
#include "game/world/blocks.h"
#include "game/world/map.h"
#include "game/world/room.h"
#include "steamworks/client.h"
#include "steamworks/disk_files.h"
#include "steamworks/friends_store.h"
#include "steamworks/friends_view.h"
#include "steamworks/profile.h"
#include "steamworks/steam_api.h"
#include "tests/support/allocation_hooks.h"
#include "tests/support/child_process.h"

#include <poll.h>
#include <pthread.h>
#include <signal.h>
#include <sys/wait.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <thread>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <unistd.h>
#include <vector>

// Every heap allocation of every thread, by every allocation function (allocation_hooks.h).
namespace {
std::atomic<bool> counting{false};
std::atomic<long> allAllocations{0};
// The shares of the main thread and of the Steam client's friend-list thread.
std::atomic<long> friendListAllocations{0};
thread_local long threadAllocations = 0;
thread_local int onFriendListThread = -1;
} // namespace
void countAllocation()
{
    if (!counting.load(std::memory_order_relaxed))
        return;
    if (onFriendListThread < 0) {
        char name[16] = {};
        pthread_getname_np(pthread_self(), name, sizeof name);
        onFriendListThread = std::strcmp(name, steamlocal::FriendsView::kThreadName) == 0;
    }
    if (onFriendListThread)
        friendListAllocations.fetch_add(1, std::memory_order_relaxed);
    allAllocations.fetch_add(1, std::memory_order_relaxed);
    threadAllocations++;
}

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

// The watching friend: a second process, a Steam user of its own, made a friend of the player
// before either client starts. Once told to watch, it asks for the screen as a troller's game
// does (at once, after each screen, and every 4 s without one) and for the hero and the tileset
// every 5 s, reading everything sent back. Once told to troll, it fires a troll action at once and
// then one every 30 screens, as the troll screen lets a player: shots from the far edge aimed
// straight up, which leave the room without touching the fight the figures are about.
// Commands: 'w' watch (trolling off), 't' troll, 'r' report, 'q' quit; it reports 'R' once ready,
// 'S' at the first screen after 'w', and a WatcherReport for each 'r'.

// What the watcher did since its last report.
struct WatcherReport {
    long screens = 0, trollActions = 0;
};

constexpr const char* trollerName = "WATCHER";

struct WatcherSession {
    CCallback<WatcherSession, P2PSessionRequest_t> callback;
    WatcherSession()
    {
        callback.Bind(this, &WatcherSession::onRequest);
        callback.Register();
    }
    ~WatcherSession() { callback.Unregister(); }
    void onRequest(P2PSessionRequest_t* r) { SteamNetworking()->AcceptP2PSessionWithUser(r->m_steamIDRemote); }
};

// Its one argument: the player's Steam id.
LUMA_CHILD(watchAndTroll)
{
    const CSteamID player(uint64_t(child.integer(0)));
    if (!SteamAPI_Init()) {
        std::fprintf(stderr, "play_frame_bench watcher: %s\n", SteamAPI_LastInitError());
        return 1;
    }
    WatcherSession session;
    static unsigned char packet[TROLL_MAX_PACKET + 64];
    auto ask = [&](t_trollPacketKind kind) {
        unsigned char request[TROLL_HEADER_BYTES];
        const int n = buildTrollPacket(int(kind), nullptr, 0, request, int(sizeof request));
        SteamNetworking()->SendP2PPacket(player, request, uint32_t(n), k_EP2PSendReliable, 0);
    };
    auto troll = [&] {
        unsigned char action[TROLL_ACTION_BYTES], out[TROLL_HEADER_BYTES + TROLL_ACTION_BYTES];
        writeTrollAction(256, -100000, TROLL_SHOOT, trollerName, action);
        const int n = buildTrollPacket(int(t_trollPacketKind::ACTION), action, TROLL_ACTION_BYTES, out, int(sizeof out));
        SteamNetworking()->SendP2PPacket(player, out, uint32_t(n), k_EP2PSendReliable, 0);
    };
    child.report('R');
    bool watching = false, toldFirst = false, trolling = false;
    WatcherReport report;
    long screensSinceTroll = 0;
    auto lastWatchAsk = std::chrono::steady_clock::now(), lastPictureAsk = lastWatchAsk;
    for (;;) {
        if (const char c = child.next(0.001)) {
            if (c == 'q')
                break;
            if (c == 'w') {
                watching = true;
                toldFirst = false;
                trolling = false;
                ask(t_trollPacketKind::WATCH_REQUEST);
                ask(t_trollPacketKind::HERO_REQUEST);
                ask(t_trollPacketKind::TILESET_REQUEST);
                lastWatchAsk = lastPictureAsk = std::chrono::steady_clock::now();
            } else if (c == 't') {
                trolling = true;
                troll();
                report.trollActions++;
                screensSinceTroll = 0;
            } else if (c == 'r') {
                child.report(report);
                report = {};
            }
        }
        SteamAPI_RunCallbacks();
        uint32_t size = 0;
        CSteamID from;
        while (SteamNetworking()->ReadP2PPacket(packet, sizeof packet, &size, &from, 0)) {
            t_trollPacket parsed;
            if (!parseTrollPacket(packet, int(size), &parsed) || parsed.kind != int(t_trollPacketKind::SCREEN))
                continue;
            report.screens++;
            if (!watching)
                continue;
            if (trolling && ++screensSinceTroll == 30) {
                troll();
                report.trollActions++;
                screensSinceTroll = 0;
            }
            if (!toldFirst) {
                child.report('S');
                toldFirst = true;
            }
            ask(t_trollPacketKind::WATCH_REQUEST);
            lastWatchAsk = std::chrono::steady_clock::now();
        }
        const auto now = std::chrono::steady_clock::now();
        if (watching && now - lastWatchAsk > std::chrono::seconds(4)) {
            ask(t_trollPacketKind::WATCH_REQUEST);
            lastWatchAsk = now;
        }
        if (watching && now - lastPictureAsk > std::chrono::seconds(5)) {
            ask(t_trollPacketKind::HERO_REQUEST);
            ask(t_trollPacketKind::TILESET_REQUEST);
            lastPictureAsk = now;
        }
    }
    SteamAPI_Shutdown();
    return 0;
}

// Makes the watching friend and starts its game; call before this process's client starts, as both
// clients read their friends as they start.
bool startWatcher(Child& w)
{
    const std::string root = steamlocal::steamRoot();
    steamlocal::Profile me, friendProfile;
    std::string error;
    bool made = false;
    if (!steamlocal::openProfile(root, steamlocal::steamUserName(), me, error) ||
        !steamlocal::openProfile(root, "watcher", friendProfile, error) ||
        !steamlocal::addLocalFriend(root, "watcher", me.name, made, error) ||
        !steamlocal::addLocalFriend(root, me.name, "watcher", made, error) || !made) {
        std::fprintf(stderr, "play_frame_bench: the watching friend: %s\n", error.c_str());
        return false;
    }
    return w.start(watchAndTroll, {steamUser("watcher")}, {me.steamId().ConvertToUint64()}) &&
           w.expect('R', "the watcher's game to start");
}

// What the watcher did since its last report; screens -1 when it did not answer.
WatcherReport watcherReport(Child& w)
{
    WatcherReport report;
    if (!w.send('r') || !w.receive(report, "the watcher's report"))
        report.screens = -1;
    return report;
}

struct Figures {
    std::vector<double> cpu;
    long allocations = 0, mainAllocations = 0, friendListAllocations = 0;
    long draws = 0, runs = 0, binds = 0, viewports = 0, streamBytes = 0;
    int maxDraws = 0, maxStreamBytes = 0;
    // The CPU of the process's threads other than the main one over the measured stretch.
    double otherThreadsCpu = 0;
    long hits = 0, shotsLanded = 0, plays = 0, warmUpAllocations = 0, framesAway = 0;
    WatcherReport watcher;
    long trollFrames = 0; // frames in which the watcher's shots came into the room
    unsigned long friendListReads = 0;
    double seconds = 0;
    bool watchStarted = true;
};

unsigned char streamBuffer[TROLL_SCREEN_MAX];
int startRoomX = 1, startRoomY = 1;

// With a watcher, the measured frames begin once its first screen has arrived.
Figures runCase(int mobCount, int frames, Child* watcher)
{
    game.screen = SCREEN_PLAY;
    game.pauseOpen = 0;
    game.newGame();
    mobs.clear();
    shots.clear();
    randomSeed(11);
    fillMobs(mobCount);

    Figures f;
    f.cpu.reserve(size_t(frames)); // the bench's own figures allocate nothing while counted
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
        auto trollShotsInRoom = [] {
            int n = 0;
            for (int m = 0; m < mobs.count; m++)
                n += std::strncmp(mobs.list[m].killerName, trollerName, sizeof mobs.list[m].killerName) == 0;
            return n;
        };
        const int trollShotsBefore = trollShotsInRoom();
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
        const double t0 = benchclock::threadCpuSeconds();
        game.frame();
        drawSpriteBatch(SPRITE_KEEP_TEXTURE);
        // present() draws the fade overlay only into a real GL context, which the recording
        // backend has none of; drawn here as present() would, so that it is counted like the rest.
        if (frameLinks.drawFadeOverlay && frameLinks.viewportFade)
            frameLinks.drawFadeOverlay(frameLinks.viewportFade(), viewport.windowWidth, viewport.windowHeight);
        mainWindow.present();
        const double t1 = benchclock::threadCpuSeconds();
        if (!measured)
            return;
        f.plays += vrxAudio.playCounter - playsBefore;
        f.trollFrames += trollShotsInRoom() > trollShotsBefore;
        f.framesAway += currentRoom.roomX != startRoomX || currentRoom.roomY != startRoomY;
        f.cpu.push_back(t1 - t0);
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
    // Every thread is counted from the first warm-up frame to the last measured one, the time
    // between frames included.
    counting = true;
    const long warmUpStart = allAllocations.load();
    int warmUp = 0;
    for (; warmUp < 100; warmUp++)
        frame(warmUp, false);
    if (watcher) {
        // Until the watcher has its first screen (its connection made), within a minute.
        f.watchStarted = false;
        watcher->send('w');
        for (; warmUp < 100 + 3000 && !f.watchStarted; warmUp++) {
            frame(warmUp, false);
            f.watchStarted = watcher->poll() == 'S';
        }
        for (int i = 0; i < 100; i++, warmUp++)
            frame(warmUp, false);
        watcherReport(*watcher); // from here on
        watcher->send('t');
    }
    const long allBefore = allAllocations.load(), friendListBefore = friendListAllocations.load();
    const long mainBefore = threadAllocations;
    f.warmUpAllocations = allBefore - warmUpStart;
    const steamlocal::FriendsView* friendList = steamlocal::client()->friends.get();
    const unsigned long readsBefore = friendList->diskReads();
    const auto begin = std::chrono::steady_clock::now();
    const double processCpuBefore = benchclock::processCpuSeconds(), mainCpuBefore = benchclock::threadCpuSeconds();
    for (int i = 0; i < frames; i++)
        frame(i, true);
    // The main thread's own share is its frames alone, without the bench's work between them.
    f.otherThreadsCpu = (benchclock::processCpuSeconds() - processCpuBefore) -
                        (benchclock::threadCpuSeconds() - mainCpuBefore);
    counting = false;
    f.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - begin).count();
    f.friendListReads = friendList->diskReads() - readsBefore;
    f.allocations = allAllocations.load() - allBefore;
    f.mainAllocations = threadAllocations - mainBefore;
    f.friendListAllocations = friendListAllocations.load() - friendListBefore;
    if (watcher)
        f.watcher = watcherReport(*watcher);
    return f;
}

// A Steam root of the bench's own unless the caller chose one; removed at the end.
std::string ownSteamRoot;
void removeOwnSteamRoot()
{
    if (!ownSteamRoot.empty())
        steamlocal::removeTree(ownSteamRoot);
}

} // namespace

int main(int argc, char** argv)
{
    runChildIfAsked(argc, argv);
    const int frames = argc > 1 ? std::max(1, std::atoi(argv[1])) : 500;
    const bool story = argc > 4 && std::strcmp(argv[2], "story") == 0;
    const bool listRuns = std::getenv("PLAY_FRAME_BENCH_RUNS") != nullptr;
    if (chdir(LUMA_GAME_DIR) != 0) {
        std::perror("play_frame_bench: game folder");
        return 1;
    }
    if (!std::getenv("LUMA_STEAM_ROOT")) {
        char folder[] = "/tmp/play_frame_bench_steam.XXXXXX";
        if (!mkdtemp(folder)) {
            std::perror("play_frame_bench: temporary Steam root");
            return 1;
        }
        ownSteamRoot = folder;
        setenv("LUMA_STEAM_ROOT", folder, 1);
        std::atexit(removeOwnSteamRoot);
    }
    Child watcher;
    if (!startWatcher(watcher)) {
        std::fprintf(stderr, "play_frame_bench: the watching friend's game did not start\n");
        return 1;
    }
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
    std::printf("play frame, %s, %d frames per case (after 100 warm-up frames)\n",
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
    std::printf("main CPU: the main thread's CPU in the game frame, the batch flush and present(), us per frame\n"
                "  (min / median / max); all: the mean per frame of those and of all that the process's other\n"
                "  threads did over the measured stretch (the audio engine's, the Steam client's). Left out: the\n"
                "  GL driver (the recording backend stands in for it) and the watcher's game (another process)\n"
                "allocations: in all over the measured stretch, every thread, every allocation function\n"
                "  (main thread; friend-list thread)\n");
    std::printf("%5s %8s %26s %7s %16s %7s %7s %6s %6s %16s %10s\n", "mobs", "watched", "main CPU min/med/max", "all",
                "allocations", "draws", "runs", "binds", "vports", "stream B avg/max", "hits/shots");
    bool failed = false;
    unsigned long friendListReads = 0;
    double seconds = 0;
    for (int watched = 0; watched < 2; watched++) {
        for (int n : {10, 24, 64, 128}) {
            Figures f = runCase(n, frames, watched ? &watcher : nullptr);
            std::sort(f.cpu.begin(), f.cpu.end());
            const double d = frames;
            char cpu[64], allocs[64], stream[48], landed[32];
            double mainCpu = 0;
            for (double c : f.cpu)
                mainCpu += c;
            std::snprintf(cpu, sizeof cpu, "%.1f / %.1f / %.1f", f.cpu.front() * 1e6, f.cpu[f.cpu.size() / 2] * 1e6,
                          f.cpu.back() * 1e6);
            std::snprintf(allocs, sizeof allocs, "%ld (%ld; %ld)", f.allocations, f.mainAllocations,
                          f.friendListAllocations);
            std::snprintf(stream, sizeof stream, "%.0f / %d", f.streamBytes / d, f.maxStreamBytes);
            std::snprintf(landed, sizeof landed, "%ld/%ld", f.hits, f.shotsLanded);
            std::printf("%5d %8s %26s %7.1f %16s %7.1f %7.1f %6.1f %6.1f %16s %10s\n", n, watched ? "yes" : "no", cpu,
                        (mainCpu + f.otherThreadsCpu) / d * 1e6, allocs, f.draws / d, f.runs / d, f.binds / d,
                        f.viewports / d, stream, landed);
            if (listRuns)
                printRuns();
            std::printf("%5s most draws in one frame %d; sound plays %ld; allocations in warm-up %ld; frames out of "
                        "the room %ld", "", f.maxDraws, f.plays, f.warmUpAllocations, f.framesAway);
            if (watched)
                std::printf("; screens the watcher received %ld%s; troll actions it sent %ld, frames in which "
                            "its shots came into the room %ld",
                            f.watcher.screens, f.watchStarted ? "" : " (no screen reached it in warm-up)",
                            f.watcher.trollActions, f.trollFrames);
            std::printf("\n");
            failed |= watched && (!f.watchStarted || f.watcher.screens <= 0);
            friendListReads += f.friendListReads;
            seconds += f.seconds;
        }
    }
    std::printf("hits = frames in which the hero lost health; shots = frames in which a mob did; the watcher's shots\n"
                "cannot come into a room whose mob list is full (%d)\n",
                MOBS_MAX);
    // The friend list stays as it is while the cases run (the watcher's game started before).
    std::printf("friend-list disk reads over the measured frames: %lu in %.1f s (%.1f per minute; %s)\n",
                friendListReads, seconds, friendListReads * 60.0 / seconds,
                steamlocal::client()->friends->notified() ? "told of changes by the kernel" : "fallback timer");

    watcher.finish();
    vrxAudio.shutdown();
    game.shutdownSteam();
    return failed ? 1 : 0;
}
