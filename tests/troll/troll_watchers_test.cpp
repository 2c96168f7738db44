// Friends watching one real game, each a process on the Steam client library asking for screens as
// the troll screen does, once a frame at 60 frames a second: alone, two and three at once, and an
// honest one beside a friend who asks 300 times a second. The watched game runs at 170 frames a
// second, as the game does under the desktop's software renderer. Every honest watcher is served at
// least a third as well as a lone watcher is, in shares of what its own frames and the game's allow
// (a loaded machine gives each process fewer frames, whatever the game does). Each stretch is 5 s,
// in which a lone watcher gets about 300 screens; the counts are printed.
#include "tests/steam/steam_test_support.h"
#include "tests/support/listening_game.h"
#include "tests/support/peer_floods.h"

#include "steamworks/friends_store.h"

#include <gtest/gtest.h>

#include <thread>

using namespace steamtest;
using namespace peerfloods;

namespace {

constexpr Seconds kStretch{5.0};
constexpr double kGreedyRequestsPerSecond = 300;
constexpr std::chrono::microseconds kGameFrame{5882};

struct Watchers : ::testing::Test {
    std::string root;
    steamlocal::Profile victim;
    ListeningGame game;

    void SetUp() override
    {
        root = freshRoot("trollwatchers");
        std::string error;
        ASSERT_TRUE(steamlocal::openProfile(root, "victim", victim, error)) << error;
        for (const char* name : {"alice", "bob", "carol", "dave"}) {
            steamlocal::Profile friendProfile;
            ASSERT_TRUE(steamlocal::openProfile(root, name, friendProfile, error)) << error;
            bool made = false;
            ASSERT_TRUE(steamlocal::addLocalFriend(root, name, "victim", made, error)) << error;
            ASSERT_TRUE(steamlocal::addLocalFriend(root, "victim", name, made, error)) << error;
            ASSERT_TRUE(made);
        }
        ASSERT_TRUE(game.start(root, "victim", kGameFrame));
    }
    void TearDown() override { EXPECT_EQ(game.finish(), 0); }

    // The share each honest watcher was served over one stretch (peerfloods::servedShare), with the
    // greedy friend asking meanwhile when one is named; the counts are printed.
    std::vector<double> sharesOf(const char* what, const std::vector<std::string>& honest, const std::string& greedy = "")
    {
        const CSteamID id = victim.steamId();
        std::vector<Child> watchers(honest.size());
        for (size_t i = 0; i < honest.size(); i++)
            EXPECT_TRUE(watchers[i].start(watchScreens, {steamUser(honest[i])}, {id.ConvertToUint64()}));
        Child asker;
        if (!greedy.empty()) {
            EXPECT_TRUE(
                asker.start(askForScreens, {steamUser(greedy)}, {id.ConvertToUint64(), kGreedyRequestsPerSecond}));
        }
        for (size_t i = 0; i < honest.size(); i++)
            EXPECT_TRUE(watchers[i].expect('r', honest[i] + "'s first screen"));
        if (!greedy.empty()) {
            EXPECT_TRUE(asker.expect('r', "the greedy friend's first screen"));
        }
        for (Child& w : watchers)
            w.send('m');
        game.measure();
        // A rate is measured over a stretch of time.
        std::this_thread::sleep_for(kStretch);
        std::vector<WatchCount> counts(honest.size());
        for (size_t i = 0; i < honest.size(); i++) {
            watchers[i].send('r');
            EXPECT_TRUE(watchers[i].receive(counts[i], honest[i] + "'s count of screens"));
        }
        ListeningFigures figures;
        EXPECT_TRUE(game.figures(figures));
        std::vector<double> shares;
        std::printf("%s:", what);
        for (const WatchCount& count : counts) {
            std::printf(" %ld screens in %ld frames,", count.screens, count.frames);
            shares.push_back(servedShare(figures.frames, count));
        }
        std::printf(" the game's frames %ld, in %.1f s\n", figures.frames, figures.seconds);
        if (!greedy.empty()) {
            long requests = 0;
            asker.send('r');
            EXPECT_TRUE(asker.receive(requests, "the greedy friend's count of requests"));
            std::printf("the greedy friend sent %ld watch requests in all\n", requests);
            // Held to his rate: over the stretch alone he asked far more often than any screen came.
            EXPECT_GT(requests, long(kGreedyRequestsPerSecond * kStretch.count()));
            EXPECT_EQ(asker.finish(), 0);
        }
        for (Child& w : watchers)
            EXPECT_EQ(w.finish(), 0);
        return shares;
    }
};

} // namespace

TEST_F(Watchers, EveryHonestWatcherGetsAFairShareOfScreens)
{
    const std::vector<double> lone = sharesOf("one watcher", {"alice"});
    ASSERT_EQ(lone.size(), 1u);
    // A lone watcher gets many of the screens its frames and the game's allow.
    ASSERT_GT(lone[0], 1.0 / 6);

    struct Case {
        const char* what;
        std::vector<std::string> honest;
        std::string greedy;
    };
    const Case cases[] = {
        {"two watchers", {"alice", "bob"}, ""},
        {"three watchers", {"alice", "bob", "carol"}, ""},
        {"a watcher beside a friend asking 300 times a second", {"alice"}, "dave"},
    };
    for (const Case& c : cases) {
        const std::vector<double> shares = sharesOf(c.what, c.honest, c.greedy);
        ASSERT_EQ(shares.size(), c.honest.size());
        for (size_t i = 0; i < shares.size(); i++)
            EXPECT_GE(3 * shares[i], lone[0]) << c.what << ": " << c.honest[i] << " starved";
    }
}
