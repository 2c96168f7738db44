// A play frame allocates nothing once warmed up: the hero fires and is hit, sounds and music play
// through the audio engine on the silent output (its thread live), and a friend watches from a
// second process, so the frame's stream goes over the peer network every frame. Allocations are
// counted on every thread of the game's process, by every allocation function; the game is the
// real one over the recording GL backend.
#include "game/actors/mob.h"
#include "game/actors/player.h"
#include "game/actors/shots.h"
#include "game/core/actions.h"
#include "game/core/settings.h"
#include "game/troll/troll_link.h"
#include "game/troll/troll_packet.h"
#include "game/ui/options_menu.h"
#include "game/core/sound_manager.h"
#include "game/world/blocks.h"
#include "game/world/map.h"
#include "game/world/room.h"
#include "steamworks/friends_store.h"
#include "steamworks/friends_view.h"
#include "steamworks/profile.h"
#include "engine/platform/window.h"
#include "tests/steam/steam_test_support.h"
#include "tests/support/allocation_hooks.h"
#include "tests/support/headless_game.h"

#include <gtest/gtest.h>

#include <pthread.h>

#include <atomic>
#include <cstring>
#include <cstdio>

namespace {
std::atomic<bool> counting{false};
std::atomic<long> allocations{0};
// The Steam client's friend-list thread reads the disk and builds its snapshot apart from the
// frame, allocating as it goes: counted apart.
std::atomic<long> friendListAllocations{0};
thread_local int onFriendListThread = -1;
void countOne()
{
    if (!counting.load(std::memory_order_relaxed))
        return;
    if (onFriendListThread < 0) {
        char name[16] = {};
        pthread_getname_np(pthread_self(), name, sizeof name);
        onFriendListThread = std::strcmp(name, steamlocal::FriendsView::kThreadName) == 0;
    }
    (onFriendListThread ? friendListAllocations : allocations).fetch_add(1, std::memory_order_relaxed);
}
} // namespace
void countAllocation() { countOne(); }

namespace {

// Made a friend of the player before either client starts.
steamlocal::Profile makeWatchingFriend()
{
    const std::string root = steamlocal::steamRoot();
    steamlocal::Profile me, watcher;
    std::string error;
    bool made = false;
    EXPECT_TRUE(steamlocal::openProfile(root, steamlocal::steamUserName(), me, error)) << error;
    EXPECT_TRUE(steamlocal::openProfile(root, "watcher", watcher, error)) << error;
    EXPECT_TRUE(steamlocal::addLocalFriend(root, "watcher", me.name, made, error)) << error;
    EXPECT_TRUE(steamlocal::addLocalFriend(root, me.name, "watcher", made, error)) << error;
    EXPECT_TRUE(made);
    return watcher;
}

// The watching friend's game: accepts the session and reads every screen sent, until told to stop.
// Returns 0 when screens arrived.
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
int watchUntilStopped(steamtest::Signal& ready, steamtest::Signal& firstScreen, steamtest::Signal& stop)
{
    if (!SteamAPI_Init())
        return 1;
    int screens = 0;
    {
        WatcherSession session;
        ready.send();
        static unsigned char packet[TROLL_MAX_PAYLOAD + 64];
        while (!stop.poll()) {
            SteamAPI_RunCallbacks();
            uint32_t size = 0;
            CSteamID from;
            while (SteamNetworking()->ReadP2PPacket(packet, sizeof packet, &size, &from, 0))
                if (++screens == 1)
                    firstScreen.send();
            usleep(2000);
        }
    }
    SteamAPI_Shutdown();
    return screens > 0 ? 0 : 2;
}

// A walled room with a floor; gunners and walkers stand in the hero's line of fire.
void enterBusyRoom()
{
    worldMap.clear();
    for (int c = 0; c < 16; c++)
        for (int r = 0; r < 6; r++) {
            const bool wall = c == 0 || c == 15 || r == 0 || r == 5;
            worldMap.block(16 + c, 6 + r) = uint8_t(wall ? BLOCK_ROCK : r == 4 ? BLOCK_FLOOR : BLOCK_AIR);
        }
    worldMap.start[0] = 1;
    worldMap.start[1] = 1;
    worldMap.start[2] = 24;
    worldMap.start[3] = 96;
    game.screen = SCREEN_PLAY;
    game.newGame();
    mobs.clear();
}

int mobHealth()
{
    int sum = 0;
    for (int i = 0; i < mobs.count; i++)
        sum += mobs.list[i].health;
    return sum;
}

} // namespace

TEST(PlayFrameAllocations, NoneAfterWarmUpWithSoundsHitsAndAWatchingFriend)
{
    const steamlocal::Profile watcher = makeWatchingFriend();
    steamtest::Signal watcherReady, watcherSaw, watcherStop;
    const pid_t watcherGame = steamtest::startChild(
        "watcher", [&] { return watchUntilStopped(watcherReady, watcherSaw, watcherStop); });
    ASSERT_TRUE(watcherReady.wait());
    ASSERT_EQ(startHeadlessEngine(), "");
    // The audio engine as the game runs it: its thread live, the mix consumed in real time.
    vrxAudio.shutdown();
    ASSERT_TRUE(vrxAudio.Init(nullptr, VRXAudioSetup{SoundOutput::silent, true}));
    game.init();
    optionsMenu.active = 0;
    windowActive = 1;
    enterBusyRoom();
    soundManager.requestMusic(MUSIC_BOSS, 9, 1);

    unsigned char watchPacket[16];
    const int watchLength =
        buildTrollPacket(int(t_trollPacketKind::WATCH_REQUEST), nullptr, 0, watchPacket, int(sizeof watchPacket));
    ASSERT_GT(watchLength, 0);
    const int fireKey = KEY_VK_BASE + keys[ACTION_FIRE];
    ASSERT_GE(keys[ACTION_FIRE], 0);

    int hits = 0, landed = 0, streams = 0, counted = 0;
    long frameWithAllocation = -1;
    int plays = 0;
    bool connected = false;
    // Warm-up until the watcher has a screen (its connection made) and 200 frames have run, then
    // 400 counted frames: long enough for the troll link's 5 s friend refresh to fall inside.
    for (int i = 0; counted < 400 && i < 20000; i++) {
        const bool counting_ = connected && i >= 200;
        // Outside the count: keep the hero alive and the gunners coming, and the pace of play so
        // that sounds end and free their channels.
        usleep(counting_ ? 20000 : 2000);
        player.hp = player.maxHp;
        player.deathTimer = 0;
        player.msgText = nullptr;
        player.facing = 1;
        if (i % 40 == 0)
            mobs.clear();  // the dead leave pickups behind: a fresh crowd now and then
        while (mobs.count < 12)
            mobs.spawn(mobs.count % 2 ? 24 : 10, 28 + 12 * mobs.count, 136, 0);
        inputState = t_inputState{};
        inputState.held[fireKey] = 1;
        inputState.pressed[fireKey] = i % 3 == 0;
        const int hpBefore = player.hp, healthBefore = mobHealth(), playsBefore = vrxAudio.playCounter;

        const long before = allocations.load();
        counting = counting_;
        // The watcher's request, as its packet is handled on arrival; the screen goes back to it.
        troll.handlePacket(watchPacket, watchLength, watcher.steamId().ConvertToUint64());
        runHeadlessFrame();
        mainWindow.present();
        counting = false;
        if (!connected)
            connected = watcherSaw.poll();
        if (!counting_)
            continue;
        counted++;
        if (allocations.load() != before && frameWithAllocation < 0)
            frameWithAllocation = i;
        hits += player.hp < hpBefore;
        landed += mobHealth() < healthBefore;
        streams += troll.watchRequested == 0;
        plays += vrxAudio.playCounter - playsBefore;
    }
    ASSERT_TRUE(connected) << "the watcher never received a screen";
    EXPECT_EQ(allocations.load(), 0) << "first counted frame that allocated: " << frameWithAllocation;
    // The frames did what the count is about.
    EXPECT_GT(hits, 0);
    EXPECT_GT(landed, 0);
    EXPECT_EQ(streams, 400);
    EXPECT_GT(plays, 0);
    stopHeadlessGame();
    watcherStop.send();
    EXPECT_EQ(steamtest::waitChild(watcherGame), 0) << "the watcher saw no screen";
}
