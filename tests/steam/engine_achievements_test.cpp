/*
 * Exercises tv_gaming's achievement flags: unlocking each registered index once, seeding the flags
 * from achievements.dat, and letting Steam's stats callback override them. startAs begins a new
 * Steam session as the user, so the second half of the first test behaves as a later run of the
 * game.
 */
#include <fstream>

#include "tests/steam/engine_steam_support.h"

namespace {
const char* kNames[] = {"LOGRO_A", "LOGRO_B", "LOGRO_C"};

// Writes a native-order int version and count, then `bytes` bytes alternating 1 and 0, so with 300
// bytes flags 0 and 254 read 1 and flag 1 reads 0.
void writeAchievementsDat(int version, int count, int bytes) {
  std::ofstream out("achievements.dat", std::ios::binary);
  out.write(reinterpret_cast<const char*>(&version), 4);
  out.write(reinterpret_cast<const char*>(&count), 4);
  for (int i = 0; i < bytes; i++) out.put(char(i % 2 == 0 ? 1 : 0));
}
}  // namespace

TEST_F(SteamServicesTest, UnlocksReachSteamOnceAndSurviveARestart) {
  startAs("alice");
  for (const char* name : kNames) g->addAchievement(name);
  std::remove("achievements.dat");
  EXPECT_FALSE(g->initAchievements());
  EXPECT_EQ(g->unlockAchievement(1), 1);
  EXPECT_EQ(g->unlockAchievement(1), 0);
  EXPECT_EQ(g->unlockAchievement(3), 0) << "not registered";
  EXPECT_EQ(g->unlockAchievement(-1), 0);

  // The next run: Steam's answer overrides whatever the flags were.
  startAs("alice");
  auto next = std::make_unique<tv_gaming>();
  for (const char* name : kNames) next->addAchievement(name);
  next->achievementFlags[0] = 1;
  next->initAchievements();
  // Steam's stats arrive only when runCallbacks pumps them; they then clear flag 0, which was set
  // by hand, and set flag 1 from the earlier run's unlock.
  EXPECT_EQ(next->statsReceived, 0) << "only inside the callback pump";
  next->runCallbacks();
  EXPECT_EQ(next->statsReceived, 1);
  EXPECT_EQ(next->achievementFlags[0], 0);
  EXPECT_EQ(next->achievementFlags[1], 1);
}

TEST_F(SteamServicesTest, StatsForAnotherApplicationOrAFailureChangeNothing) {
  startAs("alice");
  g->addAchievement("LOGRO_A");
  g->userStats = SteamUserStats();
  ASSERT_TRUE(SteamUserStats()->SetAchievement("LOGRO_A"));
  // Another application's id, the same id with bit 32 set, and a failed result are all ignored, so
  // flag 0 keeps its 0 despite the SetAchievement above.
  for (auto [game, result] : {std::pair{uint64_t(k_lumaAppId) + 1, k_EResultOK},
                              {uint64_t(k_lumaAppId) | (1ull << 32), k_EResultOK},
                              {uint64_t(k_lumaAppId), k_EResultFail}}) {
    UserStatsReceived_t r{};
    r.m_nGameID = game;
    r.m_eResult = result;
    g->onUserStatsReceived(&r);
    EXPECT_EQ(g->statsReceived, 0);
    EXPECT_EQ(g->achievementFlags[0], 0);
  }
}

TEST_F(SteamServicesTest, AchievementsFileSeedsTheFlags) {
  for (int i = 0; i < 256; i++) g->addAchievement("LOGRO");
  EXPECT_EQ(fatalTextOf([&] { g->addAchievement("ONE_TOO_MANY"); }), "Too many achievements");
  writeAchievementsDat(1, 300, 300);
  EXPECT_TRUE(g->initAchievements());
  EXPECT_EQ(g->achievementFlags[0], 1);
  EXPECT_EQ(g->achievementFlags[1], 0);
  EXPECT_EQ(g->achievementFlags[254], 1);
  // A version-2 file is accepted but does not seed: flag 0 comes back 0 even though the file's
  // first byte is 1.
  writeAchievementsDat(2, 3, 3);
  EXPECT_TRUE(g->initAchievements());
  EXPECT_EQ(g->achievementFlags[0], 0);
  std::remove("achievements.dat");
}
