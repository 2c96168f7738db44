/*
 * Tests friendships and presence across processes: friend records made by steamctl or the store
 * functions, a FriendsView that follows another process's changes through the kernel's file-change
 * notification, and the Steam friends interface as alice sees it while bob's game runs in a child
 * process. Each child reports 'r' once its Steam session is up, so presence checks begin only
 * after bob is running, and the view's disk-read count shows whether it reread the list.
 */
#include <chrono>
#include <cstring>
#include <thread>

#include "steamworks/friends_store.h"
#include "steamworks/friends_view.h"
#include "tests/steam/steam_test_support.h"

using namespace steamtest;
using namespace steamlocal;

namespace {
// Asks about alice's first immediate friend, bob in these tests, using a local struct when no
// details are wanted.
bool bobPlays(FriendGameInfo_t* info = nullptr) {
  FriendGameInfo_t scratch;
  return SteamFriends()->GetFriendGamePlayed(
      SteamFriends()->GetFriendByIndex(0, k_EFriendFlagImmediate), info ? info : &scratch);
}
// True when the view reads nothing from disk for a while (several of the old refresh periods).
bool readsNothingMeanwhile(const FriendsView& view) {
  // Compares the view's disk-read count before and after 1.2 seconds of sleep.
  const unsigned long before = view.diskReads();
  std::this_thread::sleep_for(std::chrono::milliseconds(1200));
  return view.diskReads() == before;
}

// The user's game: reports 'r' once started, then shuts down properly when told to quit.
LUMA_CHILD(playUntilQuit) {
  if (!SteamAPI_Init()) return 1;
  // 'r' tells the test that bob's Steam session is up, so presence checks start only after it.
  child.report('r');
  // Blocks until the test sends 'q', then shuts down, so presence ends through the proper shutdown
  // path.
  if (!child.waitFor('q')) return 2;
  SteamAPI_Shutdown();
  return 0;
}

// The user's game: reports 'r' once started, then runs until it is killed.
LUMA_CHILD(playUntilKilled) {
  if (!SteamAPI_Init()) return 1;
  child.report('r');
  // Never shuts down; the test kills it to show that a dead process's presence is dropped without
  // a shutdown.
  for (;;) pause();
}
}  // namespace

TEST(Friends, ListFollowsOtherProcessesChangesAndIsNotReadWhileNothingChanges) {
  const std::string root = freshRoot("friendwatch");
  std::string out;
  ASSERT_EQ(steamctl("user add alice", &out), 0) << out;
  ASSERT_EQ(steamctl("user add bob", &out), 0) << out;
  Profile alice;
  std::string error;
  ASSERT_TRUE(loadProfile(root, "alice", alice, error)) << error;
  FriendsView view(root, alice);
  // The later checks of read counts depend on the view being driven by file-change notification.
  ASSERT_TRUE(view.notified()) << "the kernel's file-change notification is missing";
  EXPECT_TRUE(view.current()->empty());
  EXPECT_TRUE(readsNothingMeanwhile(view)) << "the list was read again with nothing changed";

  auto bobShows = [&](bool running) {
    const auto snapshot = view.current();
    return snapshot->size() == 1 && snapshot->front().presence.running == running;
  };
  // Each step is another process's; the view sees each without being asked.
  ASSERT_EQ(steamctl("friend add alice bob", &out), 0) << out;
  ASSERT_EQ(steamctl("friend add bob alice", &out), 0) << out;
  ASSERT_TRUE(waitFor([&] { return bobShows(false); })) << "a friend made by steamctl never showed";

  Child game;
  ASSERT_TRUE(game.start(playUntilKilled, {steamUser("bob")}));
  ASSERT_TRUE(game.expect('r', "bob's game to start"));
  EXPECT_TRUE(waitFor([&] { return bobShows(true); })) << "the friend's game start never showed";
  // Presence changes from bob's game must not make the view reread the friend list.
  EXPECT_TRUE(readsNothingMeanwhile(view)) << "a friend's running game made the list read again";
  game.kill();
  EXPECT_TRUE(waitFor([&] { return bobShows(false); })) << "the friend's dead game still shows";

  ASSERT_EQ(steamctl("friend remove bob alice", &out), 0) << out;
  EXPECT_TRUE(waitFor([&] { return view.current()->empty(); })) << "a friendship ended by steamctl still shows";
  EXPECT_TRUE(readsNothingMeanwhile(view));
}

TEST(Friends, FriendshipNeedsBothSidesAndShowsNamesAndPresence) {
  std::string root = freshRoot("friends");
  Profile alice, bob, carol;
  std::string error;
  ASSERT_TRUE(openProfile(root, "alice", alice, error));
  ASSERT_TRUE(openProfile(root, "bob", bob, error));
  ASSERT_TRUE(openProfile(root, "carol", carol, error));
  bool made = true;
  ASSERT_TRUE(addLocalFriend(root, "alice", "bob", made, error));
  EXPECT_FALSE(made) << "one side asking is not a friendship";
  EXPECT_TRUE(loadFriends(alice).empty());
  ASSERT_TRUE(addLocalFriend(root, "bob", "alice", made, error));
  EXPECT_TRUE(made);
  // Adding oneself or an unknown user fails.
  EXPECT_FALSE(addLocalFriend(root, "alice", "alice", made, error));
  EXPECT_FALSE(addLocalFriend(root, "alice", "nobody", made, error));

  bob.persona = "Bobby_Tables";
  ASSERT_TRUE(saveProfile(bob, error));
  useUser("alice");
  ASSERT_TRUE(SteamAPI_Init());
  ISteamFriends* f = SteamFriends();
  ASSERT_EQ(f->GetFriendCount(k_EFriendFlagImmediate), 1);
  // Flag 0 selects no friends, while the immediate flag finds bob.
  EXPECT_EQ(f->GetFriendCount(0), 0);
  CSteamID bobId = f->GetFriendByIndex(0, k_EFriendFlagImmediate);
  EXPECT_EQ(bobId, bob.steamId());
  EXPECT_STREQ(f->GetFriendPersonaName(bobId), "Bobby_Tables");
  EXPECT_TRUE(f->HasFriend(bobId, k_EFriendFlagImmediate));
  EXPECT_FALSE(f->HasFriend(carol.steamId(), k_EFriendFlagImmediate));
  EXPECT_FALSE(f->GetFriendByIndex(1, k_EFriendFlagImmediate).IsValid());
  EXPECT_FALSE(bobPlays()) << "bob is not running";

  // Bob starts the game, quits properly, then starts again and dies without shutting down.
  Child game;
  ASSERT_TRUE(game.start(playUntilQuit, {steamUser("bob")}));
  ASSERT_TRUE(game.expect('r', "bob's game to start"));
  // Presence reaches the friend list within the client's refresh.
  FriendGameInfo_t info{};
  EXPECT_TRUE(pumpUntil([&] { return bobPlays(&info); }));
  // The played game id is the app's own, and after a proper shutdown it goes back to 0.
  EXPECT_EQ(info.m_gameID, uint64_t(k_lumaAppId));
  EXPECT_EQ(game.finish(), 0);
  EXPECT_TRUE(pumpUntil([&] { return !bobPlays(&info); }));
  EXPECT_EQ(info.m_gameID, 0u);

  ASSERT_TRUE(game.start(playUntilKilled, {steamUser("bob")}));
  ASSERT_TRUE(game.expect('r', "bob's game to start again"));
  EXPECT_TRUE(pumpUntil([&] { return bobPlays(); }));
  game.kill();
  EXPECT_TRUE(pumpUntil([&] { return !bobPlays(); })) << "presence of a dead process is stale";
  // carol is not a friend, so asking about her game fails.
  EXPECT_FALSE(f->GetFriendGamePlayed(carol.steamId(), &info));
  SteamAPI_Shutdown();
}

TEST(Friends, InvitationsCarryIdentityAcrossMachines) {
  std::string root = freshRoot("invite");
  Profile alice;
  KeyPair keys;
  std::string error;
  ASSERT_TRUE(openProfile(root, "alice", alice, error));
  ASSERT_TRUE(loadKeys(alice, keys, error));
  alice.persona = "Alice A.";
  // Builds an invitation carrying alice's id, persona and public key with the given address.
  std::string text = makeInvitation(alice, keys, "10.0.0.5:27500");
  FriendRecord r;
  // Whitespace around the text is accepted.
  ASSERT_TRUE(parseInvitation("  " + text + "\n", r, error)) << error;
  EXPECT_EQ(r.id, alice.steamId());
  EXPECT_EQ(r.persona, "Alice A.");
  EXPECT_EQ(r.address, "10.0.0.5:27500");
  EXPECT_EQ(0, std::memcmp(r.publicKey, keys.publicKey, sizeof keys.publicKey));
  // Each entry must fail with an error text: empty, not an invitation, trailing text, one
  // character short, a hand-written line, and a port of 99999; the last entry rewrites text
  // itself, after the earlier entries were built from it.
  const std::string bad[] = {"", "hello", text + " extra", text.substr(0, text.size() - 1),
                             "LUMA-FRIEND-1 12 10.0.0.5:27500 00 41", text.replace(text.find("27500"), 5, "99999")};
  for (const std::string& b : bad) {
    error.clear();
    EXPECT_FALSE(parseInvitation(b, r, error)) << b;
    EXPECT_NE(error, "");
  }
}
