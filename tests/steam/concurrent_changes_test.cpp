// Two steamctl runs at once on one user's files: both changes land, every time. (The pairs here
// are fewer than bench/steam/steamctl_races.sh runs, so that the test stays quick.)
#include <cstdio>
#include <functional>

#include "steamworks/profile.h"
#include "steamworks/stats_store.h"
#include "tests/steam/steam_test_support.h"

using namespace steamtest;
using namespace steamlocal;

namespace {

constexpr int kPairs = 40;

struct Finished {
  int code = -1;
  std::string output;
};

// Starts both steamctl runs before waiting for either.
std::pair<Finished, Finished> runTogether(const std::string& first, const std::string& second) {
  FILE* a = popen((steamctlPath() + " " + first + " 2>&1").c_str(), "r");
  FILE* b = popen((steamctlPath() + " " + second + " 2>&1").c_str(), "r");
  std::pair<Finished, Finished> runs;
  char buf[1024];
  for (auto [p, run] : {std::pair{a, &runs.first}, {b, &runs.second}}) {
    if (!p) continue;
    while (size_t n = fread(buf, 1, sizeof buf, p)) run->output.append(buf, n);
    const int status = pclose(p);
    run->code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  }
  return runs;
}

}  // namespace

TEST(ConcurrentChanges, TwoRunsAtOnceOnOneUserLoseNothing) {
  freshRoot("concurrent");
  ASSERT_EQ(steamctl("user add alice"), 0);
  ASSERT_EQ(steamctl("user add bob"), 0);
  const std::string stats = userProfile("alice").folder + "/stats/" + std::to_string(k_lumaAppId);
  std::string out;

  struct Kind {
    const char* name;
    std::function<void(int)> before;
    std::function<std::pair<std::string, std::string>(int)> commands;
    // Both changes landed (and both runs said what they did truly).
    std::function<bool(int, const std::pair<Finished, Finished>&)> landed;
  } kinds[] = {
      {"persona beside listen", [](int) {},
       [](int i) {
         return std::pair{"user persona alice P" + std::to_string(i), "user listen alice 127.0.0.1:" + std::to_string(20000 + i)};
       },
       [](int i, const std::pair<Finished, Finished>& runs) {
         const Profile p = userProfile("alice");
         return runs.first.code == 0 && runs.second.code == 0 && p.persona == "P" + std::to_string(i) &&
                p.listen == "127.0.0.1:" + std::to_string(20000 + i);
       }},
      {"two achievements reset",
       [&](int) {
         makeFolders(userProfile("alice").folder + "/stats", 0700);
         writeFileAtomic(stats, "ONE=1\nTWO=1\n", 0600);
       },
       [](int) { return std::pair<std::string, std::string>{"achievements reset alice ONE", "achievements reset alice TWO"}; },
       [&](int, const std::pair<Finished, Finished>& runs) {
         std::string text;
         readWholeFile(stats, text);
         return runs.first.code == 0 && runs.second.code == 0 && text == "ONE=0\nTWO=0\n";
       }},
      {"friend add A B beside B A",
       [&](int) { steamctl("friend remove alice bob"); },
       [](int) { return std::pair<std::string, std::string>{"friend add alice bob", "friend add bob alice"}; },
       [](int, const std::pair<Finished, Finished>& runs) {
         std::string a, b;
         steamctl("friend list alice", &a);
         steamctl("friend list bob", &b);
         return runs.first.code == 0 && runs.second.code == 0 && contains(a, "user bob") && contains(b, "user alice") &&
                !contains(a, "asked") && !contains(b, "asked");
       }},
      {"user add of one name twice", [](int) {},
       [](int i) { return std::pair{"user add u" + std::to_string(i), "user add u" + std::to_string(i)}; },
       [](int i, const std::pair<Finished, Finished>& runs) {
         const Finished& made = runs.first.code == 0 ? runs.first : runs.second;
         const Finished& refused = runs.first.code == 0 ? runs.second : runs.first;
         const Profile p = userProfile("u" + std::to_string(i));
         return made.code == 0 && refused.code == 1 && contains(refused.output, "already exists") &&
                contains(made.output, "account " + std::to_string(p.account) + ",");
       }},
  };
  for (const Kind& kind : kinds) {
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
}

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
