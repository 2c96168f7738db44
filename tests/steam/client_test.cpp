#include <pwd.h>

#include "steamworks/profile.h"
#include "tests/steam/steam_test_support.h"
#include "tests/support/held_port.h"

using namespace steamtest;

namespace {
struct StatsListener {
  int calls = 0;
  UserStatsReceived_t last{};
  CCallback<StatsListener, UserStatsReceived_t> callback;
  StatsListener() {
    callback.Bind(this, &StatsListener::onStats);
    callback.Register();
  }
  ~StatsListener() { callback.Unregister(); }
  void onStats(UserStatsReceived_t* r) {
    calls++;
    last = *r;
  }
};

// The client started in another process as the user the test names: 0 when it starts, or, for
// the second, when it is refused.
LUMA_CHILD(clientStarts) { return SteamAPI_Init() ? 0 : 1; }
LUMA_CHILD(clientIsRefused) { return SteamAPI_Init() ? 1 : 0; }

// Registered by static construction, before any SteamAPI_Init, as the engine's objects are.
StatsListener g_earlyListener;

struct ShareWaiter {
  int calls = 0;
  RemoteStorageFileShareResult_t last{};
  CCallResult<ShareWaiter, RemoteStorageFileShareResult_t> result;
  void onShared(RemoteStorageFileShareResult_t* r, bool) {
    calls++;
    last = *r;
  }
};
}  // namespace

TEST(SteamClient, FirstStartMakesAProfileThatLastsAcrossRestarts) {
  std::string root = freshRoot("profile");
  useUser("alice");
  ASSERT_TRUE(SteamAPI_Init()) << SteamAPI_LastInitError();
  CSteamID alice = SteamUser()->GetSteamID();
  EXPECT_TRUE(alice.IsValid());
  EXPECT_STREQ(SteamFriends()->GetPersonaName(), "alice");
  SteamAPI_Shutdown();
  EXPECT_EQ(SteamUser(), nullptr);

  useUser("bob");
  ASSERT_TRUE(SteamAPI_Init());
  CSteamID bob = SteamUser()->GetSteamID();
  SteamAPI_Shutdown();
  EXPECT_NE(alice.GetAccountID(), bob.GetAccountID());

  useUser("alice");
  ASSERT_TRUE(SteamAPI_Init());
  EXPECT_EQ(SteamUser()->GetSteamID(), alice);
  SteamAPI_Shutdown();

  steamlocal::Profile p;
  std::string error;
  ASSERT_TRUE(steamlocal::loadProfile(root, "alice", p, error));
  EXPECT_EQ(p.account, alice.GetAccountID());
  EXPECT_EQ(alice.ConvertToUint64() & 0xffffffffu, p.account);
}

TEST(SteamClient, BadUserNameFailsInit) {
  freshRoot("badname");
  for (const char* name : {"../evil", "a/b", ".hidden", "-x"}) {
    useUser(name);
    EXPECT_FALSE(SteamAPI_Init()) << name;
    EXPECT_NE(std::string(SteamAPI_LastInitError()), "");
  }
}

TEST(SteamClient, SecondInstanceOfTheSameUserFails) {
  freshRoot("twice");
  useUser("alice");
  ASSERT_TRUE(SteamAPI_Init());
  EXPECT_EQ(runChild("alice", clientIsRefused), 0);
  EXPECT_EQ(runChild("bob", clientStarts), 0);
  SteamAPI_Shutdown();
  // Once the first instance has gone, the user starts again.
  EXPECT_EQ(runChild("alice", clientStarts), 0);
}

TEST(SteamClient, DefaultsComeFromTheDataFolderAndTheLoginName) {
  std::string savedRoot = std::getenv("LUMA_STEAM_ROOT");
  unsetenv("LUMA_STEAM_ROOT");
  unsetenv("LUMA_STEAM_USER");
  setenv("XDG_DATA_HOME", "/tmp/xdg-probe", 1);
  EXPECT_EQ(steamlocal::steamRoot(), "/tmp/xdg-probe/luma-steam");
  passwd* pw = getpwuid(getuid());
  ASSERT_NE(pw, nullptr);
  EXPECT_EQ(steamlocal::steamUserName(), pw->pw_name);
  setenv("LUMA_STEAM_ROOT", savedRoot.c_str(), 1);
}

TEST(SteamClient, CallbacksArriveOnlyInsideRunCallbacks) {
  freshRoot("callbacks");
  useUser("alice");
  g_earlyListener.calls = 0;
  ASSERT_TRUE(SteamAPI_Init());
  ASSERT_TRUE(SteamUserStats()->RequestCurrentStats());
  EXPECT_EQ(g_earlyListener.calls, 0);
  SteamAPI_RunCallbacks();
  EXPECT_EQ(g_earlyListener.calls, 1);
  EXPECT_EQ(g_earlyListener.last.m_eResult, k_EResultOK);
  EXPECT_EQ(g_earlyListener.last.m_nGameID, uint64_t(k_lumaAppId));
  EXPECT_EQ(g_earlyListener.last.m_steamIDUser, SteamUser()->GetSteamID());
  SteamAPI_RunCallbacks();
  EXPECT_EQ(g_earlyListener.calls, 1);
  SteamAPI_Shutdown();
}

TEST(SteamClient, CallResultsCarryRealFailuresAndCanBeCancelled) {
  freshRoot("callresults");
  useUser("alice");
  ASSERT_TRUE(SteamAPI_Init());
  ShareWaiter missing, cancelled, present;
  SteamAPICall_t call = SteamRemoteStorage()->FileShare("nothing.here");
  ASSERT_NE(call, k_uAPICallInvalid);
  missing.result.Set(call, &missing, &ShareWaiter::onShared);
  cancelled.result.Set(SteamRemoteStorage()->FileShare("nothing.here"), &cancelled, &ShareWaiter::onShared);
  cancelled.result.Cancel();
  ASSERT_TRUE(SteamRemoteStorage()->FileWrite("maps/A.MAP", "x", 1));
  present.result.Set(SteamRemoteStorage()->FileShare("MAPS\\a.map"), &present, &ShareWaiter::onShared);
  EXPECT_EQ(missing.calls, 0);
  SteamAPI_RunCallbacks();
  EXPECT_EQ(missing.calls, 1);
  EXPECT_EQ(missing.last.m_eResult, k_EResultFileNotFound);
  EXPECT_EQ(missing.last.m_hFile, 0u);
  EXPECT_STREQ(missing.last.m_rgchFilename, "");
  EXPECT_FALSE(missing.result.IsActive());
  EXPECT_EQ(cancelled.calls, 0);
  EXPECT_EQ(present.calls, 1);
  EXPECT_EQ(present.last.m_eResult, k_EResultOK);
  EXPECT_STREQ(present.last.m_rgchFilename, "MAPS/a.map");
  SteamAPI_Shutdown();
}

// A listener that cannot listen turns friends off and nothing else: the user's files still work.
TEST(SteamClient, ListenerThatCannotListenLeavesFriendsOffAndFilesOn) {
  std::string root = freshRoot("listenfail");
  HeldLoopbackPort held;
  ASSERT_NE(held.port(), 0);
  const std::string taken = held.address();

  struct Case {
    std::string listen, reason;
  } cases[] = {{taken, "another program holds that port"},
               {"300.1.1.1:5", "300.1.1.1:5"},
               {"no-such-host.invalid:27500", "no-such-host.invalid"}};
  for (const Case& c : cases) {
    useUser("alice");
    ASSERT_TRUE(SteamAPI_Init()) << SteamAPI_LastInitError();
    EXPECT_STREQ(SteamAPI_FriendsOffReason(), "") << "a usable listener";
    SteamAPI_Shutdown();
    steamlocal::Profile p;
    std::string error;
    ASSERT_TRUE(steamlocal::loadProfile(root, "alice", p, error)) << error;
    p.listen = c.listen;
    ASSERT_TRUE(steamlocal::saveProfile(p, error)) << error;

    ASSERT_TRUE(SteamAPI_Init()) << c.listen << ": " << SteamAPI_LastInitError();
    EXPECT_NE(std::string(SteamAPI_FriendsOffReason()).find(c.reason), std::string::npos)
        << c.listen << ": " << SteamAPI_FriendsOffReason();
    EXPECT_TRUE(SteamRemoteStorage()->FileWrite("save.dat", "saved", 5)) << c.listen;
    char back[8] = {};
    EXPECT_EQ(SteamRemoteStorage()->FileRead("save.dat", back, sizeof back), 5) << c.listen;
    EXPECT_STREQ(back, "saved");
    EXPECT_FALSE(SteamNetworking()->SendP2PPacket(SteamUser()->GetSteamID(), "x", 1, k_EP2PSendReliable, 0));
    for (int i = 0; i < 3; i++) SteamAPI_RunCallbacks();
    EXPECT_TRUE(SteamUserStats()->SetAchievement("LOGRO_TROLL"));
    EXPECT_TRUE(SteamUserStats()->StoreStats());
    SteamAPI_Shutdown();
    // Back to a usable address for the next case.
    p.listen = "127.0.0.1:0";
    ASSERT_TRUE(steamlocal::saveProfile(p, error)) << error;
  }
}
