// What floods of strangers and of friends cost the real game listening for friends. The game runs
// in a second process (title screen, troll link answering, the local Steam client), an honest
// friend watches it from a third; per flood the bench prints the game's Steam callback pump per
// frame (SteamAPI_RunCallbacks): its CPU on the main thread and, by the wall clock, its average and
// longest (how long a frame waited on it); the main thread's CPU per frame; the CPU a second of the
// client's peer door thread, which takes every connection and answers strangers' hellos, and of the
// game's whole process (every thread: main, door, friend list, audio); the frame rate; and the
// screens the watcher gets a second. Floods: one stranger's 64 and 512 connections saying
// hello, 2,000 strangers from 127.0.0.2-200, a friend flooding a channel the game never reads as
// fast as the game lets him, the same on channel 0, a friend asking for screens 300 times a second.
// Left out: the window, drawing on a real GPU and the buffer swap (the game draws into the
// recording GL backend), sound output; the floods run on the same machine and take their share of
// its cores. Frames are held to a rate, 60 a second (a display's) unless told otherwise; 0 runs
// them back to back, but the headless frame is so short then that a frame's share says little.
//   peer_flood_bench [seconds per flood] [frames a second]
#include "steamworks/disk_files.h"
#include "steamworks/friends_store.h"
#include "steamworks/peer_network.h"
#include "tests/support/listening_game.h"
#include "tests/support/peer_floods.h"

#include <cstdio>
#include <cstdlib>
#include <functional>
#include <memory>
#include <thread>

using namespace peerfloods;

namespace {

struct Users {
    steamlocal::Profile victim, mallory, carol;
    steamlocal::KeyPair victimKeys, malloryKeys, carolKeys;
};

bool makeUsers(const std::string& root, Users& users)
{
    std::string error;
    if (!steamlocal::openProfile(root, "victim", users.victim, error) ||
        !steamlocal::openProfile(root, "mallory", users.mallory, error) ||
        !steamlocal::loadKeys(users.mallory, users.malloryKeys, error) ||
        !steamlocal::loadKeys(users.victim, users.victimKeys, error)) {
        std::fprintf(stderr, "set-up failed: %s\n", error.c_str());
        return false;
    }
    for (const char* name : {"alice", "carol", "dave"}) {
        steamlocal::Profile friendProfile;
        bool made = false;
        if (!steamlocal::openProfile(root, name, friendProfile, error) ||
            !steamlocal::addLocalFriend(root, name, "victim", made, error) ||
            !steamlocal::addLocalFriend(root, "victim", name, made, error)) {
            std::fprintf(stderr, "set-up failed: %s\n", error.c_str());
            return false;
        }
        if (std::string(name) == "carol") {
            users.carol = friendProfile;
            if (!steamlocal::loadKeys(users.carol, users.carolKeys, error))
                return false;
        }
    }
    return true;
}

struct Flood {
    const char* name;
    std::function<bool()> start;  // false when the flood never got going
    std::function<void()> stop;
};

} // namespace

int main(int argc, char** argv)
{
    runChildIfAsked(argc, argv);
    const Seconds stretch(argc > 1 ? std::atof(argv[1]) : 5.0);
    const double rate = argc > 2 ? std::atof(argv[2]) : 60;
    if (stretch.count() <= 0 || rate < 0) {
        std::fprintf(stderr, "usage: peer_flood_bench [seconds per flood] [frames a second]\n");
        return 2;
    }
    if (!std::getenv("LUMA_GAME_DIR"))
        setenv("LUMA_GAME_DIR", LUMA_GAME_DIR, 1);
    const std::string root = "/tmp/luma-peer-flood-bench-" + std::to_string(getpid());
    steamlocal::removeTree(root);
    steamlocal::makeFolders(root);
    setenv("LUMA_STEAM_ROOT", root.c_str(), 1);
    raiseOpenFileLimit();
    Users users;
    if (!makeUsers(root, users))
        return 1;

    ListeningGame game;
    if (!game.start(root, "victim", std::chrono::microseconds(rate > 0 ? long(1e6 / rate) : 0))) {
        std::fprintf(stderr, "the game did not start listening\n");
        return 1;
    }
    const CSteamID victim = users.victim.steamId();
    Child watcher, asker;
    if (!watcher.start(watchScreens, {steamUser("alice")}, {victim.ConvertToUint64()}) ||
        !watcher.expect('r', "alice's first screen")) {
        std::fprintf(stderr, "the watcher did not get in\n");
        return 1;
    }
    const std::vector<std::string> hellos = strangerHellos(users.mallory.steamId(), users.malloryKeys, victim, 64);
    StrangerFlood strangers;
    auto strangersSaying = [&](std::vector<uint32_t> addresses, size_t connections) {
        return [&, addresses, connections] {
            strangers.start(game.port(), addresses, connections, hellos);
            for (int i = 0; i < 3000 && strangers.counts().hellos < long(2 * connections); i++)
                usleep(10000);
            return strangers.counts().hellos >= long(2 * connections);
        };
    };
    // A new game of carol's for each flood: past her quota she is held back, and after flooding a
    // channel the game never reads she stays held until her game is gone.
    std::unique_ptr<FriendFlood> flooder;
    auto friendFlooding = [&](int channel) {
        return [&, channel] {
            flooder = std::make_unique<FriendFlood>();
            if (!flooder->start(game.port(), users.carol.steamId(), users.carolKeys, victim, users.victimKeys.publicKey,
                                steamlocal::kMaxConnectionsPerPeer))
                return false;
            flooder->flood(channel);
            // Until she has filled the game's queue for her twice over.
            const long enough = long(2 * steamlocal::kMaxQueuedPacketsPerPeer);
            for (int i = 0; i < 3000 && flooder->sent() < enough; i++)
                usleep(10000);
            return flooder->sent() >= enough;
        };
    };
    const Flood floods[] = {
        {"no flood", [] { return true; }, [] {}},
        {"a stranger's 64 connections saying hello", strangersSaying(loopbackAddresses(1, 1), 64), [&] { strangers.stop(); }},
        {"a stranger's 512 connections saying hello", strangersSaying(loopbackAddresses(1, 1), 512),
         [&] { strangers.stop(); }},
        {"2000 strangers from 199 addresses saying hello", strangersSaying(loopbackAddresses(2, 200), 2000),
         [&] { strangers.stop(); }},
        {"a friend flooding a channel the game never reads", friendFlooding(kUnreadChannel), [&] { flooder.reset(); }},
        {"a friend flooding channel 0", friendFlooding(0), [&] { flooder.reset(); }},
        {"a friend asking for screens 300 times a second",
         [&] {
             return asker.start(askForScreens, {steamUser("dave")}, {victim.ConvertToUint64(), 300.0}) &&
                    asker.expect('r', "dave's first screen");
         },
         [&] { asker.finish(); }},
    };

    if (rate > 0)
        std::printf("listening game, frames held to %.0f a second, %.0f s per flood\n", rate, stretch.count());
    else
        std::printf("listening game, frames back to back, %.0f s per flood\n", stretch.count());
    std::printf("per frame: cb cpu = the pump's CPU on the main thread, cb wall / cb max = the pump by the wall "
                "clock (mean, longest), frame cpu = the main thread's CPU; a second: door cpu = the peer door "
                "thread's CPU, game cpu = every thread of the game's process (all in ms)\n");
    std::printf("%-50s %8s %8s %8s %9s %9s %9s %7s %9s\n", "flood", "cb cpu", "cb wall", "cb max", "frame cpu",
                "door cpu", "game cpu", "fps", "screens/s");
    for (const Flood& flood : floods) {
        if (!flood.start()) {
            std::printf("%-50s did not get going\n", flood.name);
            flood.stop();
            continue;
        }
        watcher.send('m');
        game.measure();
        std::this_thread::sleep_for(stretch);
        ListeningFigures f;
        WatchCount seen;
        const bool measured = game.figures(f);
        watcher.send('r');
        const bool counted = watcher.receive(seen, "alice's count of screens");
        flood.stop();
        if (!measured || !counted) {
            std::printf("%-50s no figures (the game or the watcher stopped answering)\n", flood.name);
            break;
        }
        std::printf("%-50s %8.3f %8.3f %8.2f %9.3f %9.1f %9.1f %7.1f %9.1f\n", flood.name, f.callbackCpuMs(),
                    f.callbackMs(), 1000 * f.callbackMax, f.frameCpuMs(), f.doorCpuMsPerSecond(),
                    f.processCpuMsPerSecond(), f.framesPerSecond(), double(seen.screens) / f.seconds);
    }
    watcher.finish();
    const int gameExit = game.finish();
    steamlocal::removeTree(root);
    return gameExit;
}
