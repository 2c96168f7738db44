// Friends watching one real game, each a process on the Steam client library asking for screens as
// the troll screen does, once a frame at 60 frames a second: alone, two and three at once, and an
// honest one beside a friend who asks 300 times a second. The watched game runs at 170 frames a
// second, as the game does under the desktop's software renderer. Every honest watcher gets at
// least a third of what a lone watcher gets. Each stretch is 5 s, in which a lone watcher gets
// about 300 screens; the counts are printed.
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

    // Screens each honest watcher got over one stretch, with the greedy friend asking meanwhile
    // when one is named.
    std::vector<long> screensOf(const std::vector<std::string>& honest, const std::string& greedy = "")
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
            EXPECT_TRUE(watchers[i].expect('r', honest[i] + "'s first screen", 20));
        if (!greedy.empty()) {
            EXPECT_TRUE(asker.expect('r', "the greedy friend's first screen"));
        }
        for (Child& w : watchers)
            w.send('m');
        // A rate is measured over a stretch of time.
        std::this_thread::sleep_for(kStretch);
        std::vector<long> screens;
        for (size_t i = 0; i < honest.size(); i++) {
            WatchCount count;
            count.screens = -1;
            watchers[i].send('r');
            EXPECT_TRUE(watchers[i].receive(count, honest[i] + "'s count of screens"));
            screens.push_back(count.screens);
        }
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
        return screens;
    }
};

void print(const char* what, const std::vector<long>& screens)
{
    std::printf("%s:", what);
    for (long s : screens)
        std::printf(" %ld", s);
    std::printf(" screens in %.0f s\n", kStretch.count());
}

} // namespace

TEST_F(Watchers, EveryHonestWatcherGetsAFairShareOfScreens)
{
    const std::vector<long> lone = screensOf({"alice"});
    print("one watcher", lone);
    ASSERT_EQ(lone.size(), 1u);
    // At the display's rate a lone watcher gets many screens a second.
    ASSERT_GT(lone[0], long(10 * kStretch.count()));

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
        const std::vector<long> screens = screensOf(c.honest, c.greedy);
        print(c.what, screens);
        ASSERT_EQ(screens.size(), c.honest.size());
        for (size_t i = 0; i < screens.size(); i++)
            EXPECT_GE(3 * screens[i], lone[0]) << c.what << ": " << c.honest[i] << " starved";
    }
}
