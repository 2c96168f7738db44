// An achievements reset beside a running game of the user, the game a process of its own: refused
// whatever the game's friends state. A game whose friends are off (its listening port held by another
// program, its key pair damaged) tells its friends no port, yet it runs, keeps the achievements it
// earned and would never store them again after a reset.
#include <cstdio>

#include "steamworks/friends_store.h"
#include "tests/steam/steam_test_support.h"
#include "tests/support/held_port.h"

using namespace steamtest;
using namespace steamlocal;

namespace {

constexpr char kEarned[] = "EARNED_IN_GAME";

struct GameStarted {
  char friendsOff[512];
};

// The user's game: earns an achievement, says why its friends are off (empty when they are on),
// then runs its callbacks until asked to end.
LUMA_CHILD(earnAndPlay) {
  GameStarted said{};
  if (!SteamAPI_Init()) {
    std::snprintf(said.friendsOff, sizeof said.friendsOff, "cannot start: %s", SteamAPI_LastInitError());
    child.report(said);
    return 1;
  }
  std::snprintf(said.friendsOff, sizeof said.friendsOff, "%s", SteamAPI_FriendsOffReason());
  SteamUserStats()->RequestCurrentStats();
  SteamUserStats()->SetAchievement(kEarned);
  SteamUserStats()->StoreStats();
  child.report(said);
  while (child.poll() != 'q') {
    SteamAPI_RunCallbacks();
    std::this_thread::sleep_for(std::chrono::milliseconds(16));
  }
  SteamAPI_Shutdown();
  return 0;
}

std::string bytesOf(const std::string& path) {
  std::string text;
  readWholeFile(path, text);
  return text;
}

}  // namespace

TEST(ResetBesideGame, RefusedWhileAGameOfTheUserRunsWhateverItsFriendsState) {
  struct Case {
    const char* what;
    std::function<void(const Profile& bob, HeldLoopbackPort& held)> prepare;
    const char* friendsOff;  // in the game's reason; empty: friends on
    bool listedDamaged;      // by steamctl users
  } cases[] = {
      {"friends on", [](const Profile&, HeldLoopbackPort&) {}, "", false},
      {"its listening port held by another program",
       [](const Profile&, HeldLoopbackPort& held) {
         std::string out;
         ASSERT_EQ(steamctl("user listen bob " + held.address(), &out), 0) << out;
       },
       "another program holds that port", false},
      {"its key pair damaged",
       [](const Profile& bob, HeldLoopbackPort&) {
         ASSERT_TRUE(writeFileAtomic(bob.folder + "/keys", "public=00\n", 0600));
       },
       "damaged key pair", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    freshRoot("reset-beside-game");
    std::string out;
    ASSERT_EQ(steamctl("user add bob", &out), 0) << out;
    const Profile bob = userProfile("bob");
    HeldLoopbackPort held;
    ASSERT_NE(held.port(), 0);
    c.prepare(bob, held);
    const std::string stats = bob.folder + "/stats/" + std::to_string(k_lumaAppId);
    const std::string earned = std::string(kEarned) + "=1\n";

    Child game;
    ASSERT_TRUE(game.start(earnAndPlay, {steamUser("bob")}));
    GameStarted said{};
    ASSERT_TRUE(game.receive(said, "bob's game to start"));
    if (*c.friendsOff) {
      EXPECT_TRUE(contains(said.friendsOff, c.friendsOff)) << said.friendsOff;
    } else {
      EXPECT_STREQ(said.friendsOff, "");
    }
    EXPECT_EQ(readPresence(steamRoot(), "bob").running, *c.friendsOff == 0) << "where friends reach the game";
    ASSERT_TRUE(waitFor([&] { return bytesOf(stats) == earned; })) << "the game stored " << bytesOf(stats);

    for (const std::string& reset : {std::string("achievements reset bob"), "achievements reset bob " + std::string(kEarned)}) {
      EXPECT_EQ(steamctl(reset, &out), 1) << reset << ": " << out;
      EXPECT_TRUE(contains(out, "user bob is playing; reset when the game is closed")) << reset << ": " << out;
      EXPECT_EQ(bytesOf(stats), earned) << reset;
    }
    EXPECT_EQ(steamctl("users", &out), c.listedDamaged ? 1 : 0) << out;
    EXPECT_EQ(contains(out, "(playing)"), !c.listedDamaged) << out;

    EXPECT_EQ(game.finish(), 0);
    EXPECT_EQ(bytesOf(stats), earned) << "the game's own copy, written back at its end";
    EXPECT_EQ(steamctl("achievements reset bob", &out), 0) << "once the game is closed: " << out;
    EXPECT_EQ(bytesOf(stats), "");
  }
}
