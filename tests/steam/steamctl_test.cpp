#include "steamworks/friends_store.h"
#include "steamworks/profile.h"
#include "tests/steam/steam_test_support.h"

using namespace steamtest;

namespace {
PublishedFileId_t publishAs(const char* user) {
  useUser(user);
  if (!SteamAPI_Init()) return 0;
  SteamRemoteStorage()->FileWrite("maps/Castle.MAP", "map bytes", 9);
  struct Waiter {
    PublishedFileId_t id = 0;
    bool done = false;
    CCallResult<Waiter, RemoteStoragePublishFileResult_t> r;
    void on(RemoteStoragePublishFileResult_t* p, bool) {
      done = true;
      id = p->m_nPublishedFileId;
    }
  } w;
  w.r.Set(SteamRemoteStorage()->PublishWorkshopFile("maps/Castle.MAP", nullptr, k_lumaAppId, "Castle", "d",
                                                     k_ERemoteStoragePublishedFileVisibilityPublic, nullptr,
                                                     k_EWorkshopFileTypeCommunity),
          &w, &Waiter::on);
  pumpUntil([&] { return w.done; }, 100);
  SteamAPI_Shutdown();
  return w.id;
}
}  // namespace

TEST(Steamctl, NewUserSetsUpTwoFriendsAndASubscription) {
  std::string root = freshRoot("steamctl");
  std::string out;
  EXPECT_EQ(steamctl("user add alice \"Alice\"", &out), 0) << out;
  EXPECT_EQ(steamctl("user add bob", &out), 0) << out;
  EXPECT_EQ(steamctl("friend add alice bob", &out), 0) << out;
  EXPECT_NE(out.find("steamctl friend add bob alice"), std::string::npos) << out;
  EXPECT_EQ(steamctl("friend add bob alice", &out), 0);
  EXPECT_NE(out.find("are friends"), std::string::npos) << out;
  EXPECT_EQ(steamctl("friend list alice", &out), 0);
  EXPECT_NE(out.find("user bob"), std::string::npos) << out;
  EXPECT_EQ(steamctl("users", &out), 0);
  EXPECT_NE(out.find("\"Alice\""), std::string::npos) << out;

  PublishedFileId_t id = publishAs("alice");
  ASSERT_NE(id, 0u);
  EXPECT_EQ(steamctl("workshop list", &out), 0);
  EXPECT_NE(out.find("Castle.MAP"), std::string::npos) << out;
  EXPECT_EQ(steamctl("subscribe bob " + std::to_string(id), &out), 0) << out;
  EXPECT_EQ(steamctl("subscriptions bob", &out), 0);
  EXPECT_NE(out.find("Castle.MAP"), std::string::npos) << out;
  EXPECT_EQ(steamctl("unsubscribe bob " + std::to_string(id), &out), 0) << out;
  EXPECT_EQ(steamctl("subscriptions bob", &out), 0);
  EXPECT_EQ(out, "");
}

TEST(Steamctl, BadInputGetsAClearMessage) {
  freshRoot("steamctlbad");
  ASSERT_EQ(steamctl("user add alice"), 0);
  struct Case {
    const char* args;
    const char* message;
  } cases[] = {
      {"user add ../evil", "bad user name"},
      {"user add alice", "already exists"},
      {"friend add alice nobody", "no user \"nobody\""},
      {"friend add alice alice", "themselves"},
      {"subscribe alice abc", "bad item id"},
      {"subscribe alice 12345", "no Workshop item"},
      {"user listen alice nowhere", "bad address"},
      {"user listen alice 300.1.1.1:5", "not an IPv4 address"},
      {"user listen alice 127.0.0.1:65536", "bad address"},
      {"user listen alice no-such-host.invalid:27500", "cannot resolve no-such-host.invalid"},
      {"--root", "--root needs a folder"},
      {"--root ''", "--root needs a folder"},
      {"friend accept alice 'not an invitation'", "not an invitation"},
      {"frobnicate", "unknown command"},
  };
  for (const Case& c : cases) {
    std::string out;
    EXPECT_NE(steamctl(c.args, &out), 0) << c.args;
    EXPECT_NE(out.find(c.message), std::string::npos) << c.args << ": " << out;
  }
  // A refused address leaves the stored one as it was.
  std::string out;
  EXPECT_EQ(steamctl("user listen alice 127.0.0.1:27555", &out), 0) << out;
  EXPECT_NE(steamctl("user listen alice 300.1.1.1:5"), 0);
  EXPECT_EQ(steamctl("user persona alice Alice", &out), 0) << out;
  EXPECT_NE(out.find("listens on 127.0.0.1:27555"), std::string::npos) << out;
}

TEST(Steamctl, FriendsOnTwoMachinesExchangeInvitations) {
  std::string base = freshRoot("steamctlnet");
  std::string rootA = "--root " + base + "/hostA", rootB = "--root " + base + "/hostB";
  ASSERT_EQ(steamctl(rootA + " user add alice"), 0);
  ASSERT_EQ(steamctl(rootB + " user add bob"), 0);
  std::string inviteA, inviteB, out;
  ASSERT_EQ(steamctl(rootA + " friend invite alice 10.0.0.1:27500", &inviteA), 0);
  ASSERT_EQ(steamctl(rootB + " friend invite bob 10.0.0.2:27500", &inviteB), 0);
  inviteA.pop_back();
  inviteB.pop_back();
  EXPECT_EQ(steamctl(rootB + " friend accept bob '" + inviteA + "'", &out), 0) << out;
  EXPECT_EQ(steamctl(rootA + " friend accept alice '" + inviteB + "'", &out), 0) << out;
  EXPECT_EQ(steamctl(rootA + " friend list alice", &out), 0);
  EXPECT_NE(out.find("at 10.0.0.2:27500"), std::string::npos) << out;
  EXPECT_EQ(steamctl(rootB + " friend list bob", &out), 0);
  EXPECT_NE(out.find("at 10.0.0.1:27500"), std::string::npos) << out;
  EXPECT_NE(steamctl(rootA + " friend accept alice '" + inviteA + "'", &out), 0) << "own invitation";
}

TEST(Steamctl, AchievementsAreShownAndReset) {
  freshRoot("steamctlach");
  useUser("alice");
  ASSERT_TRUE(SteamAPI_Init());
  SteamUserStats()->SetAchievement("LOGRO_TROLL");
  SteamUserStats()->SetAchievement("LOGRO_ALL_TWITCHERS");
  ASSERT_TRUE(SteamUserStats()->StoreStats());
  std::string out;
  EXPECT_NE(steamctl("achievements reset alice", &out), 0) << "not while the game runs";
  SteamAPI_Shutdown();
  EXPECT_EQ(steamctl("achievements alice", &out), 0);
  EXPECT_NE(out.find("2 of 2 unlocked"), std::string::npos) << out;
  EXPECT_NE(steamctl("achievements reset alice NO_SUCH", &out), 0) << out;
  EXPECT_NE(out.find("no achievement \"NO_SUCH\""), std::string::npos) << out;
  EXPECT_EQ(steamctl("achievements alice", &out), 0);
  EXPECT_NE(out.find("2 of 2 unlocked"), std::string::npos) << "nothing invented: " << out;
  EXPECT_EQ(steamctl("achievements reset alice LOGRO_TROLL", &out), 0) << out;
  EXPECT_EQ(steamctl("achievements alice", &out), 0);
  EXPECT_NE(out.find("LOGRO_TROLL                      locked"), std::string::npos) << out;
  EXPECT_EQ(steamctl("achievements reset alice", &out), 0);
  ASSERT_TRUE(SteamAPI_Init());
  bool got = true;
  SteamUserStats()->GetAchievement("LOGRO_ALL_TWITCHERS", &got);
  EXPECT_FALSE(got);
  SteamAPI_Shutdown();
}
