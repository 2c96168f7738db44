#include "tests/steam/steam_test_support.h"

using namespace steamtest;

TEST(Achievements, StoredAchievementsOutliveTheProcessAndStayPerUser) {
  freshRoot("stats");
  ASSERT_EQ(runChild("alice", [] {
              if (!SteamAPI_Init()) return 1;
              ISteamUserStats* s = SteamUserStats();
              bool got = true;
              if (!s->GetAchievement("LOGRO_TROLL", &got) || got) return 2;
              if (!s->SetAchievement("LOGRO_TROLL") || !s->StoreStats()) return 3;
              s->SetAchievement("NOT_STORED");  // never stored: lost with the process
              return 0;
            }), 0);
  EXPECT_EQ(runChild("alice", [] {
              if (!SteamAPI_Init()) return 1;
              bool troll = false, lost = true;
              SteamUserStats()->GetAchievement("LOGRO_TROLL", &troll);
              SteamUserStats()->GetAchievement("NOT_STORED", &lost);
              return troll && !lost ? 0 : 2;
            }), 0);
  EXPECT_EQ(runChild("bob", [] {
              if (!SteamAPI_Init()) return 1;
              bool troll = true;
              SteamUserStats()->GetAchievement("LOGRO_TROLL", &troll);
              return troll ? 2 : 0;
            }), 0);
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
