// A play frame allocates nothing once warmed up: the hero fires and is hit, sounds and music play
// through the audio engine on the silent output (its thread live), and a friend trolls from a
// second process over the real peer-to-peer connection: it asks for a screen after each one it
// gets, asks for the hero and the tileset now and then, and fires troll actions, all of which the
// game reads and answers in its frames. Allocations are counted on every thread of the game's
// process, by every allocation function, for the whole counted run (between frames too); the game
// is the real one over the recording GL backend.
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
#include "tests/support/child_process.h"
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
// The Steam client's friend-list thread reads the friend files only when they change, which
// nothing does while the frames are counted: held to zero too, and shown apart.
std::atomic<long> friendListAllocations{0};
thread_local int onFriendListThread = -1;
// The test's own stand-in for play between frames (a fresh crowd, the hero kept alive) on the main
// thread is not the game's: left out of the count.
thread_local bool inTestSetup = false;
// The thread of the first allocation counted, to tell in a failure.
char firstThread[16] = {};
pid_t firstThreadId = 0;
void countOne()
{
    if (!counting.load(std::memory_order_relaxed) || inTestSetup)
        return;
    if (onFriendListThread < 0) {
        char name[16] = {};
        pthread_getname_np(pthread_self(), name, sizeof name);
        onFriendListThread = std::strcmp(name, steamlocal::FriendsView::kThreadName) == 0;
    }
    if (!onFriendListThread && allocations.fetch_add(1, std::memory_order_relaxed) == 0) {
        pthread_getname_np(pthread_self(), firstThread, sizeof firstThread);
        firstThreadId = gettid();
    }
    if (onFriendListThread)
        friendListAllocations.fetch_add(1, std::memory_order_relaxed);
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

// The trolling friend's game, as a real troller's (argument: the player's Steam id): accepts the
// session, asks for a screen, asks again after each screen, asks for the hero and the tileset every
// 5 s and fires a troll action every 30 screens, until told to quit. Reports 'r' once up and 's'
// at its tenth screen. Returns 0 when screens, hero and tileset replies arrived.
LUMA_CHILD(trollUntilStopped)
{
    const CSteamID victim(uint64_t(child.integer(0)));
    if (!SteamAPI_Init())
        return 1;
    int screens = 0, heroes = 0, tilesets = 0;
    {
        WatcherSession session;
        child.report('r');
        static unsigned char packet[TROLL_MAX_PACKET];
        static unsigned char out[TROLL_MAX_PACKET];
        auto sendKind = [&](t_trollPacketKind kind, const void* payload, int length) {
            const int n = buildTrollPacket(int(kind), payload, length, out, int(sizeof out));
            return n > 0 && SteamNetworking()->SendP2PPacket(victim, out, uint32_t(n), k_EP2PSendReliable, 0);
        };
        // Until the first screen comes, asked again every 0.2 s (the game may not be up yet); then
        // once more with the first screen, so that the game's first answers fall in its warm-up.
        int lastAsk = -100;
        for (int round = 0; child.poll() != 'q'; round++) {
            SteamAPI_RunCallbacks();
            uint32_t size = 0;
            CSteamID from;
            while (SteamNetworking()->ReadP2PPacket(packet, sizeof packet, &size, &from, 0)) {
                if (size < 4)
                    continue;
                if (packet[3] == uint8_t(t_trollPacketKind::SCREEN)) {
                    if (++screens == 1) {
                        sendKind(t_trollPacketKind::HERO_REQUEST, nullptr, 0);
                        sendKind(t_trollPacketKind::TILESET_REQUEST, nullptr, 0);
                        lastAsk = round;
                    }
                    sendKind(t_trollPacketKind::WATCH_REQUEST, nullptr, 0);
                    if (screens % 30 == 0) {
                        unsigned char action[TROLL_ACTION_BYTES];
                        // Shots from the far edge aimed straight up: they leave the room without
                        // touching the fight the count is about.
                        writeTrollAction(256, -100000, TROLL_SHOOT, "WATCHER", action);
                        sendKind(t_trollPacketKind::ACTION, action, TROLL_ACTION_BYTES);
                    }
                    if (screens == 10)
                        child.report('s');
                }
                heroes += packet[3] == uint8_t(t_trollPacketKind::HERO_REPLY);
                tilesets += packet[3] == uint8_t(t_trollPacketKind::TILESET_PICTURE) ||
                            packet[3] == uint8_t(t_trollPacketKind::TILESET_INDEX);
            }
            if (screens == 0 && round - lastAsk >= 100) {
                lastAsk = round;
                sendKind(t_trollPacketKind::WATCH_REQUEST, nullptr, 0);
            } else if (screens > 0 && round - lastAsk >= 2500) {
                // Every 5 s, and a screen request too in case one was missed.
                lastAsk = round;
                sendKind(t_trollPacketKind::WATCH_REQUEST, nullptr, 0);
                sendKind(t_trollPacketKind::HERO_REQUEST, nullptr, 0);
                sendKind(t_trollPacketKind::TILESET_REQUEST, nullptr, 0);
            }
            usleep(2000);
        }
    }
    SteamAPI_Shutdown();
    std::printf("troller: %d screens, %d hero replies, %d tileset replies\n", screens, heroes, tilesets);
    return screens > 0 && heroes > 0 && tilesets > 0 ? 0 : 2;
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
    const CSteamID playerId = [] {
        steamlocal::Profile me;
        std::string error;
        EXPECT_TRUE(steamlocal::openProfile(steamlocal::steamRoot(), steamlocal::steamUserName(), me, error)) << error;
        return me.steamId();
    }();
    Child watcherGame;
    ASSERT_TRUE(watcherGame.start(trollUntilStopped, {steamUser("watcher")}, {playerId.ConvertToUint64()}));
    ASSERT_TRUE(watcherGame.expect('r', "the troller's game to start"));
    ASSERT_EQ(startHeadlessEngine(), "");
    // The audio engine as the game runs it: its thread live, the mix consumed in real time.
    vrxAudio.shutdown();
    ASSERT_TRUE(vrxAudio.Init(nullptr, VRXAudioSetup{SoundOutput::silent, true}));
    game.init();
    optionsMenu.active = 0;
    windowActive = 1;
    enterBusyRoom();
    soundManager.requestMusic(MUSIC_BOSS, 9, 1);

    const int fireKey = KEY_VK_BASE + keys[ACTION_FIRE];
    ASSERT_GE(keys[ACTION_FIRE], 0);

    int hits = 0, landed = 0, streams = 0, counted = 0, requests = 0, trolled = 0;
    long frameWithAllocation = -1;
    int plays = 0;
    bool connected = false;
    int connectedAt = -1;
    // Warm-up until the troller has had screens for 50 frames (its connection made, its first hero
    // and tileset requests answered) and 200 frames have run, then 400 counted frames: long enough for the
    // troll link's 5 s friend refresh and the troller's next requests to fall inside.
    // From the first counted frame on, every thread is counted all the time, between frames too.
    for (int i = 0; counted < 400 && i < 20000; i++) {
        const bool counting_ = connected && i >= 200 && i >= connectedAt + 50;
        counting = counting_;
        // Outside the frame: keep the hero alive and the gunners coming, and the pace of play so
        // that sounds end and free their channels.
        usleep(counting_ ? 20000 : 2000);
        inTestSetup = true;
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
        const int mobsBefore = mobs.count;
        const float watchBefore = troll.watchSecondsLeft(watcher.steamId().ConvertToUint64());
        inTestSetup = false;
        // The troller's requests and actions arrive over the connection and are read in the frame.
        runHeadlessFrame();
        mainWindow.present();
        if (!connected && (connected = watcherGame.poll() == 's'))
            connectedAt = i;
        if (!counting_)
            continue;
        counted++;
        if (allocations.load() != before && frameWithAllocation < 0)
            frameWithAllocation = i;
        hits += player.hp < hpBefore;
        landed += mobHealth() < healthBefore;
        streams += troll.watchRequested == 0;
        // A watch request read this frame sets the timer back up instead of letting it run down.
        requests += troll.watchSecondsLeft(watcher.steamId().ConvertToUint64()) > watchBefore - 0.02f &&
                    troll.isWatching(watcher.steamId().ConvertToUint64());
        trolled += mobs.count > mobsBefore;
        plays += vrxAudio.playCounter - playsBefore;
    }
    counting = false;
    ASSERT_TRUE(connected) << "the troller never received a screen";
    std::printf("hits %d, landed %d, screen requests %d, troll actions %d\n", hits, landed, requests, trolled);
    std::printf("counted %d frames: %ld allocations on the game's threads, %ld on the friend-list thread\n", counted,
                allocations.load(), friendListAllocations.load());
    EXPECT_EQ(allocations.load(), 0) << "first counted frame that allocated: " << frameWithAllocation
                                     << ", first thread that allocated: " << firstThread
                                     << (firstThreadId == gettid() ? " (the main thread)" : " (not the main thread)");
    EXPECT_EQ(friendListAllocations.load(), 0) << "the friend list was read again while no friend file changed";
    // The frames did what the count is about.
    EXPECT_GT(hits, 0);
    EXPECT_GT(landed, 0);
    EXPECT_EQ(streams, 400);
    EXPECT_GT(requests, 200) << "the troller's screen requests came over the connection";
    EXPECT_GT(trolled, 0) << "the troller's actions landed";
    EXPECT_GT(plays, 0);
    stopHeadlessGame();
    EXPECT_EQ(watcherGame.finish(), 0) << "the troller lacked screens, hero or tileset replies";
}
