#include "tests/steam/steam_test_support.h"
#include "tests/steam/store_answers.h"

using namespace steamtest;

namespace {
// The user's game earns an achievement and stores it, and sets another it never stores. It ends
// as a killed game would, once the client has answered that the first is stored.
LUMA_CHILD(earnTrollAchievement) {
  if (!SteamAPI_Init()) return 1;
  ISteamUserStats* s = SteamUserStats();
  StoredResults stored;
  bool got = true;
  if (!s->GetAchievement("LOGRO_TROLL", &got) || got) return 2;
  if (!s->SetAchievement("LOGRO_TROLL") || !s->StoreStats()) return 3;
  s->SetAchievement("NOT_STORED");  // never stored: lost with the process
  return pumpUntil([&] { return stored.ok > 0; }) ? 0 : 4;
}

// 0 when the user's game finds the stored achievement earned (argument 1) or not (0), and the
// unstored one not earned.
LUMA_CHILD(trollAchievementIs) {
  const bool earned = child.integer(0) != 0;
  if (!SteamAPI_Init()) return 1;
  bool troll = !earned, lost = true;
  SteamUserStats()->GetAchievement("LOGRO_TROLL", &troll);
  SteamUserStats()->GetAchievement("NOT_STORED", &lost);
  return troll == earned && !lost ? 0 : 2;
}
}  // namespace

TEST(Achievements, StoredAchievementsOutliveTheProcessAndStayPerUser) {
  freshRoot("stats");
  ASSERT_EQ(runChild("alice", earnTrollAchievement), 0);
  EXPECT_EQ(runChild("alice", trollAchievementIs, {1}), 0);
  EXPECT_EQ(runChild("bob", trollAchievementIs, {0}), 0);
}

TEST(Achievements, BadNamesAreRefused) {
  freshRoot("statnames");
  useUser("alice");
  ASSERT_TRUE(SteamAPI_Init());
  bool got = false;
  for (const char* name : {"", "with space", "a=b", "line\nbreak"}) {
    EXPECT_FALSE(SteamUserStats()->SetAchievement(name)) << name;
    EXPECT_FALSE(SteamUserStats()->GetAchievement(name, &got)) << name;
  }
  EXPECT_FALSE(SteamUserStats()->SetAchievement(nullptr));
  SteamAPI_Shutdown();
  EXPECT_EQ(SteamUserStats(), nullptr);
}
