// What a friend looping connect, hello, close as fast as he can costs the real game listening for
// friends (title screen, troll link answering, the local Steam client, in a second process held to
// 60 frames a second, under the usual open-file limit of 1,024): its Steam callback pump per frame
// (average and longest), the whole frame's work, its frame rate, and the most descriptors it held
// open, sampled every 10 ms; first without the friend, then with him. The friend runs here, on
// the same machine, and takes his share of its cores.
//   peer_churn_bench [seconds] [connections in flight]
#include <dirent.h>
#include <sys/resource.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <thread>

#include "steamworks/disk_files.h"
#include "steamworks/friends_store.h"
#include "tests/steam/peer_scripts.h"
#include "tests/support/listening_game.h"

namespace {

size_t descriptorsOf(pid_t pid)
{
    size_t n = 0;
    if (DIR* dir = opendir(("/proc/" + std::to_string(pid) + "/fd").c_str())) {
        while (const dirent* entry = readdir(dir))
            n += entry->d_name[0] != '.';
        closedir(dir);
    }
    return n;
}

// The most descriptors the process holds while the stretch lasts.
class DescriptorWatch {
public:
    explicit DescriptorWatch(pid_t pid) : thread_([this, pid] {
        while (!stop_) {
            most_ = std::max(most_.load(), descriptorsOf(pid));
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
    }) {}
    size_t stop()
    {
        stop_ = true;
        thread_.join();
        return most_;
    }

private:
    std::atomic<bool> stop_{false};
    std::atomic<size_t> most_{0};
    std::thread thread_;
};

void setOpenFileLimit(rlim_t files)
{
    rlimit limit{};
    getrlimit(RLIMIT_NOFILE, &limit);
    limit.rlim_cur = std::min(files, limit.rlim_max);
    setrlimit(RLIMIT_NOFILE, &limit);
}

} // namespace

int main(int argc, char** argv)
{
    runChildIfAsked(argc, argv);
    const double seconds = argc > 1 ? std::atof(argv[1]) : 10.0;
    const size_t inFlight = argc > 2 ? size_t(std::atol(argv[2])) : 256;
    if (seconds <= 0 || inFlight == 0) {
        std::fprintf(stderr, "usage: peer_churn_bench [seconds] [connections in flight]\n");
        return 2;
    }
    if (!std::getenv("LUMA_GAME_DIR"))
        setenv("LUMA_GAME_DIR", LUMA_GAME_DIR, 1);
    if (sodium_init() < 0)
        return 1;
    const std::string root = "/tmp/luma-peer-churn-bench-" + std::to_string(getpid());
    steamlocal::removeTree(root);
    steamlocal::makeFolders(root);
    setenv("LUMA_STEAM_ROOT", root.c_str(), 1);
    steamlocal::Profile victim, alice;
    steamlocal::KeyPair victimKeys, aliceKeys;
    std::string error;
    bool made = false;
    if (!steamlocal::openProfile(root, "victim", victim, error) || !steamlocal::openProfile(root, "alice", alice, error) ||
        !steamlocal::loadKeys(victim, victimKeys, error) || !steamlocal::loadKeys(alice, aliceKeys, error) ||
        !steamlocal::addLocalFriend(root, "alice", "victim", made, error) ||
        !steamlocal::addLocalFriend(root, "victim", "alice", made, error)) {
        std::fprintf(stderr, "set-up failed: %s\n", error.c_str());
        return 1;
    }

    // The game gets the usual limit; the friend here needs more.
    setOpenFileLimit(1024);
    ListeningGame game;
    const bool started = game.start(root, "victim", std::chrono::microseconds(16667));
    setOpenFileLimit(RLIM_INFINITY);
    if (!started) {
        std::fprintf(stderr, "the game did not start listening\n");
        return 1;
    }
    steamtest::FriendChurn churn(game.port(),
                                 steamtest::makeHellos(alice.steamId(), aliceKeys, victim.steamId(), victimKeys.publicKey, 4096),
                                 inFlight);
    std::printf("listening game at 60 frames a second, open files 1,024, %.0f s a stretch\n", seconds);
    std::printf("%-40s %9s %9s %9s %8s %12s %10s\n", "", "cb ms", "cb max", "frame ms", "fps", "descriptors", "hellos/s");
    for (bool churning : {false, true}) {
        if (churning)
            churn.start();
        const long before = churn.hellos.load();
        DescriptorWatch watch(game.pid());
        game.measure();
        std::this_thread::sleep_for(std::chrono::duration<double>(seconds));
        ListeningFigures f;
        const bool measured = game.figures(f);
        const size_t descriptors = watch.stop();
        const double rate = double(churn.hellos.load() - before) / seconds;
        churn.stop();
        if (!measured) {
            std::printf("no figures: the game stopped answering\n");
            break;
        }
        std::printf("%-40s %9.3f %9.2f %9.3f %8.1f %12zu %10.0f\n",
                    churning ? "a friend looping connect, hello, close" : "no churn", f.callbackMs(), 1000 * f.callbackMax,
                    f.workMs(), f.framesPerSecond(), descriptors, rate);
    }
    const int gameExit = game.finish();
    steamlocal::removeTree(root);
    return gameExit;
}
