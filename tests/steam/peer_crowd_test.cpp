// A listening game (the driver program, under the usual open-file limit of 1,024, so that its door
// holds 256) beside crowds of connections, and three friends logging in, each on a machine of his
// own 0, 50 and 300 ms away (one way: a relay delays his path) at an address of his own: fresh
// silent connections from 253 addresses, thousands of silent ones from one address (also the
// friends' own), thousands of hellos trickled a byte at a time from 253 addresses, and a friend who
// completes his handshake in a loop. Every friend gets in, every packet he sends is answered and no
// session fails, within the time his own game gives a friend it cannot reach (the figure printed,
// his first answer, is what a slow machine is judged by: bench/steam/peer_crowd_bench). A friend
// behind the crowd's own address gets in or is told within his dead time. The looping friend costs
// the listener's thread at most 1 ms of CPU a frame.
#include <gtest/gtest.h>
#include <sys/resource.h>

#include <chrono>
#include <cstdio>
#include <fstream>

#include "tests/steam/peer_driver_process.h"
#include "tests/steam/peer_relayed_games.h"
#include "tests/steam/peer_scripts.h"
#include "tests/steam/steam_test_support.h"

using namespace steamtest;

namespace {
const std::vector<int> kDelaysMs = {0, 50, 300};
// Each friend at an address of his own (127.0.1.1 on), away from the strangers' 127.0.0.2-254.
const std::vector<int> kOwnAddresses = {257, 258, 259};
const std::vector<int> kCrowdsAddress = {1, 1, 1};
constexpr int kListenerFiles = 1024;
constexpr double kCpuBoundMs = 1.0;

struct FriendResult {
  int delayMs = 0, exit = -1;
  std::string says;
};

// Bob's game and his far friends, the friends coming from `hosts`; the crowd is the test's.
class CrowdedGame {
 public:
  CrowdedGame(const std::string& tag, const std::vector<int>& hosts)
      : base_(freshRoot(tag)), far_(base_, kDelaysMs, hosts) {}
  FarFriends& far() { return far_; }
  uint16_t port() const { return far_.bobPort; }
  // Bob's game listens, till end().
  void listen() {
    ASSERT_TRUE(far_.ok()) << far_.error;
    ASSERT_TRUE(startDriver(bob_, far_.bob.root, "bob", {"listen", "600", base_ + "/done"}, base_ + "/bob.log",
                            {std::nullopt, kListenerFiles}));
    ASSERT_TRUE(waitFor([&] { return far_.bobRunning(); })) << "bob's game started";
  }
  // The friends' games send bob a packet a frame for two seconds, then wait for his answers.
  void friendsLogIn(const DriverSettings& settings = {}) {
    for (FarFriends::Friend& f : far_.friends)
      EXPECT_TRUE(startDriver(f.game, f.user.root, f.user.profile.name, {"pings", far_.bob.id(), "2", "16"}, f.log, settings));
  }
  std::vector<FriendResult> friendsDone() {
    std::vector<FriendResult> results;
    for (FarFriends::Friend& f : far_.friends) {
      FriendResult& r = results.emplace_back();
      r.delayMs = f.delayMs;
      r.exit = f.game.wait("the pings of a friend " + std::to_string(f.delayMs) + " ms away");
      r.says = readAll(f.log);
      std::printf("  %3d ms away: %s", r.delayMs, r.says.c_str());
    }
    return results;
  }
  // Bob's game ends; what it said. Every save it made succeeded.
  std::string end() {
    std::ofstream{base_ + "/done"} << "done\n";
    const int exit = bob_.wait("bob's game");
    const std::string says = readAll(base_ + "/bob.log");
    std::printf("  bob: %s", says.c_str());
    EXPECT_EQ(exit, 0) << "every save succeeded: " << says;
    return says;
  }

 private:
  std::string base_;
  FarFriends far_;
  Process bob_;
};

// Every friend in, every packet answered, no session failed.
void expectAllIn(const std::vector<FriendResult>& results) {
  ASSERT_EQ(results.size(), kDelaysMs.size());
  for (const FriendResult& r : results) {
    EXPECT_EQ(r.exit, 0) << r.delayMs << " ms away: every packet he sent is answered, no session failed: " << r.says;
    EXPECT_GE(number(r.says, "first answer after ([0-9.]+) s"), 0) << r.delayMs << " ms away: " << r.says;
  }
}

struct Crowds : ::testing::Test {
  void SetUp() override {
    // The strangers' connections are this process's descriptors.
    rlimit files{};
    getrlimit(RLIMIT_NOFILE, &files);
    files.rlim_cur = files.rlim_max;
    setrlimit(RLIMIT_NOFILE, &files);
  }
};

// Strangers open 600 connections a second from 127.0.0.2-254 and say nothing on them.
TEST_F(Crowds, FreshSilentConnectionsFromManyAddressesKeepNoFriendOut) {
  CrowdedGame game("fresh", kOwnAddresses);
  ASSERT_NO_FATAL_FAILURE(game.listen());
  SilentCrowd crowd(game.port(), 2, 253, 600, 6000);
  crowd.start();
  ASSERT_TRUE(waitFor([&] { return crowd.opened.load() >= 1000; })) << "the crowd came";
  game.friendsLogIn();
  const auto results = game.friendsDone();
  crowd.stop();
  game.end();
  std::printf("%ld silent connections opened, %ld closed by bob\n", crowd.opened.load(), crowd.closedOnThem.load());
  expectAllIn(results);
}

// Strangers open connections from one address, 127.0.0.2, 2,000 a second, and say nothing: 5,000
// held, their oldest closed for the next. Friends at other addresses pay nothing for it. The same
// crowd at the friends' own address (one NAT before them all, side by side): a friend whose hello
// comes with his connection gets in; one whose hello is still on its way may be closed with the
// crowd's, and is then told within his dead time (4 s here), his packets not accepted for ever.
TEST_F(Crowds, ACrowdAtOneAddressCostsOnlyThoseWhoShareIt) {
  CrowdedGame elsewhere("one", kOwnAddresses), shared("own", kCrowdsAddress);
  ASSERT_NO_FATAL_FAILURE(elsewhere.listen());
  ASSERT_NO_FATAL_FAILURE(shared.listen());
  SilentCrowd crowd(elsewhere.port(), 2, 1, 2000, 5000), ownCrowd(shared.port(), 1, 1, 2000, 5000);
  crowd.start();
  ownCrowd.start();
  ASSERT_TRUE(waitFor([&] { return crowd.opened.load() >= 5000 && ownCrowd.opened.load() >= 5000; })) << "the crowds came";
  elsewhere.friendsLogIn();
  shared.friendsLogIn({"1000"});
  std::printf("friends at addresses of their own:\n");
  const auto results = elsewhere.friendsDone();
  std::printf("friends at the crowd's address:\n");
  const auto sharing = shared.friendsDone();
  crowd.stop();
  ownCrowd.stop();
  elsewhere.end();
  shared.end();
  std::printf("%ld and %ld silent connections opened from one address\n", crowd.opened.load(), ownCrowd.opened.load());
  expectAllIn(results);
  ASSERT_EQ(sharing.size(), kDelaysMs.size());
  for (const FriendResult& r : sharing) {
    const bool in = r.exit == 0, told = number(r.says, "(\\d+) failures told") >= 1;
    EXPECT_TRUE(in || told) << r.delayMs << " ms away at the crowd's address: in, or told: " << r.says;
  }
  EXPECT_EQ(sharing[0].exit, 0) << "a friend whose hello comes with his connection gets in: " << sharing[0].says;
}

// Strangers hold 6,000 connections from 127.0.0.2-254, each trickling a hello a byte every 250 ms
// and opened anew as soon as bob's game closes it.
TEST_F(Crowds, SlowHellosFromManyAddressesKeepNoFriendOut) {
  constexpr size_t kStrangers = 6000;
  rlimit files{};
  getrlimit(RLIMIT_NOFILE, &files);
  if (files.rlim_cur < kStrangers + 1024) GTEST_SKIP() << "the open-file limit (" << files.rlim_cur << ") is too low";
  CrowdedGame game("slow", kOwnAddresses);
  ASSERT_NO_FATAL_FAILURE(game.listen());
  steamlocal::KeyPair mallory;
  crypto_sign_keypair(mallory.publicKey, mallory.secretKey);
  const FarFriends& far = game.far();
  const std::string hello = makeHellos(CSteamID::fromAccount(999), mallory, far.bob.profile.steamId(), far.bob.keys.publicKey, 1)[0];
  SlowHellos trickle(game.port(), hello, kStrangers, 253, std::chrono::milliseconds(250));
  trickle.start();
  ASSERT_TRUE(waitFor([&] { return size_t(trickle.opened.load()) >= kStrangers; })) << "the strangers came";
  game.friendsLogIn();
  const auto results = game.friendsDone();
  trickle.stop();
  game.end();
  std::printf("%ld stranger connections opened, %ld bytes trickled\n", trickle.opened.load(), trickle.bytes.load());
  expectAllIn(results);
}

// Carol, a friend, completes her handshake in a loop, side by side: each connection closed at once,
// or held a frame (so that it is handed to the game), each from a game of its own or all from one.
// Bob's thread spends at most 1 ms of CPU a frame on its callbacks in its costliest second, and the
// other friends get in.
TEST_F(Crowds, AFriendsHandshakeLoopCostsTheGameLittleAndKeepsNoFriendOut) {
  struct Case {
    const char* what;
    bool gameEach;
    int holdMs;
  } cases[] = {{"closed at once, a game of her own each time", true, 0},
               {"held a frame, a game of her own each time", true, 16},
               {"held a frame, one game of hers", false, 16}};
  std::vector<std::unique_ptr<CrowdedGame>> games;
  std::vector<std::unique_ptr<HandshakeLoop>> loops;
  for (const Case& c : cases) {
    CrowdedGame& game = *games.emplace_back(std::make_unique<CrowdedGame>("loop", kOwnAddresses));
    MachineUser carol;
    std::string error;
    ASSERT_TRUE(makeUser(game.far().bob.root + "/../carol", "carol", "", carol, error)) << error;
    ASSERT_TRUE(recordFriend(game.far().bob, carol, "carol", game.far().nobody.address(), error)) << error;
    ASSERT_NO_FATAL_FAILURE(game.listen());
    const FarFriends& far = game.far();
    loops.push_back(std::make_unique<HandshakeLoop>(game.port(), carol.profile.steamId(), carol.keys, far.bob.profile.steamId(),
                                                    far.bob.keys.publicKey, c.gameEach, std::chrono::milliseconds(c.holdMs)));
    ASSERT_TRUE(loops.back()->start()) << c.what;
  }
  for (auto& loop : loops) ASSERT_TRUE(waitFor([&] { return loop->completed.load() >= 200; })) << "carol loops";
  for (auto& game : games) game->friendsLogIn();
  for (size_t i = 0; i < std::size(cases); i++) {
    SCOPED_TRACE(cases[i].what);
    std::printf("carol's handshakes %s:\n", cases[i].what);
    const auto results = games[i]->friendsDone();
    loops[i]->stop();
    const std::string bobSays = games[i]->end();
    std::printf("  carol completed %ld handshakes\n", loops[i]->completed.load());
    expectAllIn(results);
    const double costliest = number(bobSays, "([0-9.]+) ms a frame in the costliest second");
    EXPECT_GE(costliest, 0) << bobSays;
    EXPECT_LE(costliest, kCpuBoundMs) << "bob's callbacks' CPU a frame in the costliest second: " << bobSays;
  }
}
}  // namespace
