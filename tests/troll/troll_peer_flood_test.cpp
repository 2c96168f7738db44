// A real game listening for friends (a second process, its frames paced) under floods:
// a stranger's connections saying hello, thousands of strangers from 199 addresses and a few dozen
// from a friend's own address while friends log in, and a friend flooding a channel the game never
// reads, then channel 0, as fast as the game lets him, while another watches. Honest friends are
// processes on the Steam client library; the figures are printed, and bench/game/peer_flood_bench
// prints them for every flood at once.
#include "tests/steam/steam_test_support.h"
#include "tests/support/listening_game.h"
#include "tests/support/peer_floods.h"

#include "steamworks/friends_store.h"
#include "steamworks/peer_network.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <thread>

using namespace steamtest;
using namespace peerfloods;

namespace {

// Held to a display's 60 frames a second, or at the 170 the game runs at under the desktop's
// software renderer (faster than a watcher's 60, whose screens then show what the flood costs him).
constexpr std::chrono::microseconds kDisplayFrame{16667};
constexpr std::chrono::microseconds kFastFrame{5882};
constexpr Seconds kStretch{4.0};
// The network's work must stay under 1 ms of the main thread's CPU a frame on average: CPU, since on
// a loaded machine the pump's wall time is whatever the other processes leave it.
constexpr double kCallbackCpuMs = 1.0;
// What a flood may add to the main thread's CPU a frame. CPU, not frames a second: on a small
// machine the flooding processes take cores from the game, which slows it without any fault of its.
constexpr double kFloodFrameCpuMs = 1.0;
// A friend who cannot log in within this, asking for a screen every 4 s, is kept out: a bound for
// "never", not for "slowly" (how long log-ins take is bench/game/peer_flood_bench's to print).
constexpr Seconds kLogInDeadline{kProcessDeadlineSeconds};

struct Flood : ::testing::Test {
    std::string root;
    steamlocal::Profile victim, mallory, carol;
    steamlocal::KeyPair victimKeys, malloryKeys, carolKeys;
    ListeningGame game;

    void SetUp() override
    {
        raiseOpenFileLimit();
        root = freshRoot("trollflood");
        std::string error;
        ASSERT_TRUE(steamlocal::openProfile(root, "victim", victim, error)) << error;
        ASSERT_TRUE(steamlocal::openProfile(root, "mallory", mallory, error)) << error;
        ASSERT_TRUE(steamlocal::loadKeys(mallory, malloryKeys, error)) << error;
        ASSERT_TRUE(steamlocal::loadKeys(victim, victimKeys, error)) << error;
        for (const char* name : {"alice", "carol"}) {
            steamlocal::Profile friendProfile;
            ASSERT_TRUE(steamlocal::openProfile(root, name, friendProfile, error)) << error;
            if (std::string(name) == "carol") {
                carol = friendProfile;
                ASSERT_TRUE(steamlocal::loadKeys(carol, carolKeys, error)) << error;
            }
            bool made = false;
            ASSERT_TRUE(steamlocal::addLocalFriend(root, name, "victim", made, error)) << error;
            ASSERT_TRUE(steamlocal::addLocalFriend(root, "victim", name, made, error)) << error;
            ASSERT_TRUE(made);
        }
    }
    bool startGame(std::chrono::microseconds frame) { return game.start(root, "victim", frame); }
    void TearDown() override { EXPECT_EQ(game.finish(), 0); }

    ListeningFigures overStretch()
    {
        game.measure();
        // A rate is measured over a stretch of time.
        std::this_thread::sleep_for(kStretch);
        ListeningFigures f;
        EXPECT_TRUE(game.figures(f));
        return f;
    }
    std::vector<std::string> hellos() { return strangerHellos(mallory.steamId(), malloryKeys, victim.steamId(), 64); }
    // Waits until the strangers have said hello this many times.
    static bool inFullSwing(const StrangerFlood& flood, long hellos)
    {
        for (int i = 0; i < 6000 && flood.counts().hellos < hellos; i++)
            usleep(10000);
        return flood.counts().hellos >= hellos;
    }
    // Carol starts her game and asks for the victim's screen, tries times in turn or until she is
    // kept out once: how many got one.
    int logIns(int tries)
    {
        int in = 0;
        const CSteamID id = victim.steamId();
        for (int i = 0; i < tries; i++) {
            Child carol;
            const auto start = Clock::now();
            EXPECT_TRUE(
                carol.start(logInAndWatch, {steamUser("carol")}, {id.ConvertToUint64(), kLogInDeadline.count()}));
            const int code = carol.wait("carol's log-in " + std::to_string(i + 1), kLogInDeadline.count() + 30);
            std::printf("  log-in %d: %s in %.2f s\n", i + 1, code == 0 ? "watching" : "kept out",
                        Seconds(Clock::now() - start).count());
            if (code != 0)
                break;
            in++;
        }
        return in;
    }
};

void print(const char* what, const ListeningFigures& f)
{
    std::printf("%s: %.1f frames a second, callbacks %.3f ms a frame (longest %.2f ms; %.3f ms of CPU), frame work "
                "%.3f ms (%.3f ms of CPU); CPU a second: the peer door thread %.1f ms, the game's process %.1f ms\n",
                what, f.framesPerSecond(), f.callbackMs(), 1000 * f.callbackMax, f.callbackCpuMs(), f.workMs(),
                f.frameCpuMs(), f.doorCpuMsPerSecond(), f.processCpuMsPerSecond());
}

} // namespace

TEST_F(Flood, AStrangersHellosLeaveTheFrameToTheGame)
{
    ASSERT_TRUE(startGame(kDisplayFrame));
    const ListeningFigures quiet = overStretch();
    print("no flood", quiet);
    for (size_t connections : {size_t(64), size_t(512)}) {
        StrangerFlood flood;
        flood.start(game.port(), loopbackAddresses(1, 1), connections, hellos());
        ASSERT_TRUE(inFullSwing(flood, long(connections)));
        const ListeningFigures f = overStretch();
        const StrangerFlood::Counts counts = flood.counts();
        flood.stop();
        std::printf("%zu connections saying hello (%ld hellos, %ld answered, %ld closed by the game)\n", connections,
                    counts.hellos, counts.answered, counts.closedByGame);
        print("  game", f);
        EXPECT_LT(f.callbackCpuMs(), kCallbackCpuMs) << connections << " connections";
        EXPECT_LT(f.frameCpuMs() - quiet.frameCpuMs(), kFloodFrameCpuMs) << connections << " connections";
    }
}

TEST_F(Flood, AFriendLogsInAmongTwoThousandStrangersFrom199Addresses)
{
    ASSERT_TRUE(startGame(kDisplayFrame));
    StrangerFlood flood;
    flood.start(game.port(), loopbackAddresses(2, 200), 2000, hellos());
    ASSERT_TRUE(inFullSwing(flood, 4000));
    const int in = logIns(20);
    const StrangerFlood::Counts counts = flood.counts();
    flood.stop();
    std::printf("carol logged in %d of 20 times among 2000 strangers (%ld hellos, %ld answered)\n", in, counts.hellos,
                counts.answered);
    EXPECT_EQ(in, 20);
}

TEST_F(Flood, AFriendsHandshakesOutlastStrangersAtHisOwnAddress)
{
    ASSERT_TRUE(startGame(kDisplayFrame));
    // Every local friend connects from 127.0.0.1: the strangers say hello from there too.
    StrangerFlood flood;
    flood.start(game.port(), loopbackAddresses(1, 1), 64, hellos());
    ASSERT_TRUE(inFullSwing(flood, 640));
    const int in = logIns(30);
    const StrangerFlood::Counts counts = flood.counts();
    flood.stop();
    std::printf("carol's handshakes kept: %d of 30 among 64 strangers at her address (%ld hellos)\n", in,
                counts.hellos);
    EXPECT_EQ(in, 30);
}

TEST_F(Flood, AFriendFloodingAChannelLeavesTheGameItsFramesAndTheWatcherHisScreens)
{
    ASSERT_TRUE(startGame(kFastFrame));
    const CSteamID id = victim.steamId();
    Child watcher;
    ASSERT_TRUE(watcher.start(watchScreens, {steamUser("alice")}, {id.ConvertToUint64()}));
    ASSERT_TRUE(watcher.expect('r', "alice's first screen"));
    auto stretch = [&](const char* what) {
        watcher.send('m');
        const ListeningFigures f = overStretch();
        WatchCount seen;
        watcher.send('r');
        EXPECT_TRUE(watcher.receive(seen, std::string("alice's count of screens, ") + what));
        print(what, f);
        std::printf("  alice got %ld screens in %ld frames of hers\n", seen.screens, seen.frames);
        return std::pair{f, seen};
    };
    // A game that serves alice gets her at least this share of the screens her frames and its own allow.
    const auto [quiet, quietSeen] = stretch("no flood");
    EXPECT_GE(servedShare(quiet.frames, quietSeen), 0.75) << "no flood";
    for (const uint8_t channel : {kUnreadChannel, uint8_t(0)}) {
        // A new game of carol's each time: past her quota she is held back, and a channel the
        // game never reads keeps her held until her game is gone.
        FriendFlood flood;
        ASSERT_TRUE(flood.start(game.port(), carol.steamId(), carolKeys, id, victimKeys.publicKey,
                                steamlocal::kMaxConnectionsPerPeer));
        flood.flood(channel);
        // Until she has filled the game's queue for her twice over: she is held back from then on.
        const long enough = long(2 * steamlocal::kMaxQueuedPacketsPerPeer);
        for (int i = 0; i < 3000 && flood.sent() < enough; i++)
            usleep(10000);
        ASSERT_GE(flood.sent(), enough) << "the flood never got going";
        const auto [f, seen] = stretch(channel == 0 ? "carol flooding channel 0" : "carol flooding an unread channel");
        std::printf("  carol sent %ld packets\n", flood.sent());
        flood.stop();
        EXPECT_LT(f.callbackCpuMs(), kCallbackCpuMs) << "channel " << int(channel);
        EXPECT_LT(f.frameCpuMs() - quiet.frameCpuMs(), kFloodFrameCpuMs) << "channel " << int(channel);
        EXPECT_GE(servedShare(f.frames, seen), 0.75) << "channel " << int(channel);
    }
    EXPECT_EQ(watcher.finish(), 0);
}
