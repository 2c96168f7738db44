// Two steamctl runs at once on one user's files: both changes land, every time. (The pairs here
// are fewer than bench/steam/steamctl_races.sh runs, so that the test stays quick.)

#include "steamworks/friends_store.h"
#include "steamworks/profile.h"
#include "steamworks/stats_store.h"
#include "tests/steam/steam_test_support.h"
#include "tests/support/output_file.h"

using namespace steamtest;
using namespace steamlocal;

namespace {

constexpr int kPairs = 40;

struct Finished {
  int code = -1;
  std::string output;
};

using Runs = std::pair<Finished, Finished>;

// Starts both steamctl runs before waiting for either.
Runs runTogether(const std::string& first, const std::string& second) {
  Runs runs;
  const OutputFile out[] = {OutputFile("first.out"), OutputFile("second.out")};
  Process ctl[2];
  const std::string* args[] = {&first, &second};
  for (int i = 0; i < 2; i++)
    ctl[i].start({.program = steamctlPath(), .args = words(*args[i]), .output = out[i].path(), .errors = out[i].path()});
  for (auto [i, run] : {std::pair{0, &runs.first}, {1, &runs.second}}) {
    run->code = ctl[i].wait("steamctl " + *args[i]);
    run->output = out[i].text();
  }
  return runs;
}

std::string statsFile() { return userProfile("alice").folder + "/stats/" + std::to_string(k_lumaAppId); }

// One kind of change made by two runs at once, over and over.
struct Kind {
  const char* name;
  void (*before)(int);
  std::pair<std::string, std::string> (*commands)(int);
  // Both changes landed (and both runs said what they did truly).
  bool (*landed)(int, const Runs&);
};

const Kind kKinds[] = {
    {"PersonaBesideListen", [](int) {},
     [](int i) {
       return std::pair{"user persona alice P" + std::to_string(i), "user listen alice 127.0.0.1:" + std::to_string(20000 + i)};
     },
     [](int i, const Runs& runs) {
       const Profile p = userProfile("alice");
       return runs.first.code == 0 && runs.second.code == 0 && p.persona == "P" + std::to_string(i) &&
              p.listen == "127.0.0.1:" + std::to_string(20000 + i);
     }},
    {"TwoAchievementsReset",
     [](int) {
       makeFolders(userProfile("alice").folder + "/stats", 0700);
       writeFileAtomic(statsFile(), "ONE=1\nTWO=1\n", 0600);
     },
     [](int) { return std::pair<std::string, std::string>{"achievements reset alice ONE", "achievements reset alice TWO"}; },
     [](int, const Runs& runs) {
       std::string text;
       readWholeFile(statsFile(), text);
       return runs.first.code == 0 && runs.second.code == 0 && text == "ONE=0\nTWO=0\n";
     }},
    {"FriendAddABesideBA",
     [](int) {
       bool found = false;
       std::string error;
       endFriendship(steamRoot(), userProfile("alice"), userProfile("bob").steamId(), "bob", found, error);
     },
     [](int) { return std::pair<std::string, std::string>{"friend add alice bob", "friend add bob alice"}; },
     [](int, const Runs& runs) {
       // Friends both ways, and no request left asking.
       const Profile alice = userProfile("alice"), bob = userProfile("bob");
       FriendRecord record;
       return runs.first.code == 0 && runs.second.code == 0 && findFriend(alice, bob.steamId(), record) &&
              findFriend(bob, alice.steamId(), record) && pendingRequests(alice).empty() && pendingRequests(bob).empty();
     }},
    {"UserAddOfOneNameTwice", [](int) {},
     [](int i) { return std::pair{"user add u" + std::to_string(i), "user add u" + std::to_string(i)}; },
     [](int i, const Runs& runs) {
       const Finished& made = runs.first.code == 0 ? runs.first : runs.second;
       const Finished& refused = runs.first.code == 0 ? runs.second : runs.first;
       const Profile p = userProfile("u" + std::to_string(i));
       return made.code == 0 && refused.code == 1 && contains(refused.output, "already exists") &&
              contains(made.output, "account " + std::to_string(p.account) + ",");
     }},
};

class TwoRunsAtOnceOnOneUser : public ::testing::TestWithParam<Kind> {};

}  // namespace

// Each kind is a case of its own, so that the kinds run side by side.
TEST_P(TwoRunsAtOnceOnOneUser, LoseNothing) {
  const Kind& kind = GetParam();
  freshRoot(std::string("concurrent-") + kind.name);
  ASSERT_EQ(steamctl("user add alice"), 0);
  ASSERT_EQ(steamctl("user add bob"), 0);
  int lost = 0;
  std::string example;
  for (int i = 0; i < kPairs; i++) {
    kind.before(i);
    const auto [first, second] = kind.commands(i);
    const auto runs = runTogether(first, second);
    if (!kind.landed(i, runs)) {
      lost++;
      example = runs.first.output + runs.second.output;
    }
  }
  EXPECT_EQ(lost, 0) << kind.name << " lost a change in " << lost << " of " << kPairs << " pairs; " << example;
}

INSTANTIATE_TEST_SUITE_P(Kinds, TwoRunsAtOnceOnOneUser, ::testing::ValuesIn(kKinds),
                         [](const ::testing::TestParamInfo<Kind>& kind) { return std::string(kind.param.name); });

// The game keeps its achievements in memory and stores them now and then: what it stores is its
// own changes over what the file holds by then, so that another writer's changes stay.
TEST(ConcurrentChanges, StoredAchievementsKeepAnotherWritersChanges) {
  const std::string root = freshRoot("concurrent-stats");
  const std::string path = root + "/stats";
  ASSERT_TRUE(writeFileAtomic(path, "ONE=1\nTWO=1\nnot an achievement\n"));
  StatsStore game, tool;
  ASSERT_TRUE(game.load(path));
  ASSERT_TRUE(tool.load(path));
  EXPECT_EQ(game.damagedLines(), std::vector<size_t>{3});
  game.set("THREE", true);
  tool.set("ONE", false);
  ASSERT_TRUE(tool.save());
  ASSERT_TRUE(game.save());
  std::string text;
  ASSERT_TRUE(readWholeFile(path, text));
  EXPECT_EQ(text, "ONE=0\nTHREE=1\nTWO=1\nnot an achievement\n") << "the damaged line is kept as it was";
  EXPECT_FALSE(game.get("ONE")) << "the game's copy follows the file once stored";

  tool.clearAll();
  ASSERT_TRUE(tool.save());
  ASSERT_TRUE(readWholeFile(path, text));
  EXPECT_EQ(text, "not an achievement\n");
}
