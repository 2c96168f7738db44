/*
 * Tests the steamctl tool by running it as a shell child against the root that freshRoot sets in
 * LUMA_STEAM_ROOT, which the tool and this process's own client both read. The tool's output is
 * captured with its standard error merged in, unless a test redirects the two itself. The tests
 * cover users, friend requests and invitations between two roots, Workshop subscriptions,
 * achievements, address checks, damaged files and failed writes. publishAs and invitationTo do
 * their setup through the client library in this process, and each one shuts the client down again
 * before steamctl runs.
 */
#include <algorithm>
#include <map>

#include "steamworks/friends_store.h"
#include "steamworks/profile.h"
#include "sys/files/temp_files.h"
#include "tests/steam/steam_test_support.h"

using namespace steamtest;
using namespace steamlocal;

namespace {
// Publishes one map as the given user and returns its Workshop id. It returns 0 when the client
// cannot start, or when no answer comes before pumpUntil gives up, because w.id then keeps its
// initial 0. Callers assert the id is nonzero.
PublishedFileId_t publishAs(const char* user) {
  useUser(user);
  if (!SteamAPI_Init()) return 0;
  SteamRemoteStorage()->FileWrite("maps/Castle.MAP", "map bytes", 9);
  // The call result lives in this frame, so it stays bound for the whole pump. done is set on any
  // answer, so a failed publish ends the wait too.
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
  pumpUntil([&] { return w.done; });
  // The client is shut down before the id is returned, so a later SteamAPI_Init in this process
  // starts the client again from the disk.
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
  // The first half of a request succeeds, and its output tells the other user the exact command
  // that agrees to it.
  EXPECT_NE(out.find("steamctl friend add bob alice"), std::string::npos) << out;
  // The matching request from the other side turns the two open requests into a friendship.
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
  // Items are named by their decimal Workshop id, the same number publishAs returned.
  EXPECT_EQ(steamctl("subscribe bob " + std::to_string(id), &out), 0) << out;
  EXPECT_EQ(steamctl("subscriptions bob", &out), 0);
  EXPECT_NE(out.find("Castle.MAP"), std::string::npos) << out;
  EXPECT_EQ(steamctl("unsubscribe bob " + std::to_string(id), &out), 0) << out;
  EXPECT_EQ(steamctl("subscriptions bob", &out), 0);
  // An empty subscription list prints nothing at all: no header and no blank line.
  EXPECT_EQ(out, "");
}

TEST(Steamctl, BadInputGetsAClearMessage) {
  freshRoot("steamctlbad");
  // alice exists first, so the duplicate-user, self-friend and per-user cases reach their own
  // checks rather than a "no user" error.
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
  // Every bad input must end with a nonzero code and print the expected message. That includes a
  // bare --root and a --root with an empty folder.
  for (const Case& c : cases) {
    std::string out;
    EXPECT_NE(steamctl(c.args, &out), 0) << c.args;
    EXPECT_NE(out.find(c.message), std::string::npos) << c.args << ": " << out;
  }
  // A refused address leaves the stored one as it was.
  std::string out;
  // This sets a known good address, so the refusal that follows can be seen to leave it in place.
  EXPECT_EQ(steamctl("user listen alice 127.0.0.1:27555", &out), 0) << out;
  EXPECT_NE(steamctl("user listen alice 300.1.1.1:5"), 0);
  // A persona change prints the user's details, including the listening address, which is how the
  // stored address is read back here.
  EXPECT_EQ(steamctl("user persona alice Alice", &out), 0) << out;
  EXPECT_NE(out.find("listens on 127.0.0.1:27555"), std::string::npos) << out;
}

TEST(Steamctl, FriendsOnTwoMachinesExchangeInvitations) {
  std::string base = freshRoot("steamctlnet");
  // --root overrides the environment, so each folder acts as a separate machine with its own users
  // and keys.
  std::string rootA = "--root " + base + "/hostA", rootB = "--root " + base + "/hostB";
  ASSERT_EQ(steamctl(rootA + " user add alice"), 0);
  ASSERT_EQ(steamctl(rootB + " user add bob"), 0);
  std::string inviteA, inviteB, out;
  ASSERT_EQ(steamctl(rootA + " friend invite alice 10.0.0.1:27500", &inviteA), 0);
  ASSERT_EQ(steamctl(rootB + " friend invite bob 10.0.0.2:27500", &inviteB), 0);
  // The printed invitation ends in a newline. The newline is dropped so the invitation fits inside
  // single quotes as one shell argument.
  inviteA.pop_back();
  inviteB.pop_back();
  EXPECT_EQ(steamctl(rootB + " friend accept bob '" + inviteA + "'", &out), 0) << out;
  EXPECT_EQ(steamctl(rootA + " friend accept alice '" + inviteB + "'", &out), 0) << out;
  EXPECT_EQ(steamctl(rootA + " friend list alice", &out), 0);
  EXPECT_NE(out.find("at 10.0.0.2:27500"), std::string::npos) << out;
  EXPECT_EQ(steamctl(rootB + " friend list bob", &out), 0);
  EXPECT_NE(out.find("at 10.0.0.1:27500"), std::string::npos) << out;
  // Accepting the user's own invitation is refused, even though the invitation itself is valid.
  EXPECT_NE(steamctl(rootA + " friend accept alice '" + inviteA + "'", &out), 0) << "own invitation";
}

TEST(Steamctl, AchievementsAreShownAndReset) {
  freshRoot("steamctlach");
  useUser("alice");
  ASSERT_TRUE(SteamAPI_Init());
  SteamUserStats()->SetAchievement("LOGRO_TROLL");
  SteamUserStats()->SetAchievement("LOGRO_ALL_TWITCHERS");
  // StoreStats succeeds while the client is running in this process.
  ASSERT_TRUE(SteamUserStats()->StoreStats());
  std::string out;
  // steamctl refuses to reset achievements while the game is running, so the in-process client
  // must be shut down first.
  EXPECT_NE(steamctl("achievements reset alice", &out), 0) << "not while the game runs";
  SteamAPI_Shutdown();
  EXPECT_EQ(steamctl("achievements alice", &out), 0);
  EXPECT_NE(out.find("2 of 2 unlocked"), std::string::npos) << out;
  // An unknown name is refused, and the check that follows shows that nothing was reset or added.
  EXPECT_NE(steamctl("achievements reset alice NO_SUCH", &out), 0) << out;
  EXPECT_NE(out.find("no achievement \"NO_SUCH\""), std::string::npos) << out;
  EXPECT_EQ(steamctl("achievements alice", &out), 0);
  EXPECT_NE(out.find("2 of 2 unlocked"), std::string::npos) << "nothing invented: " << out;
  EXPECT_EQ(steamctl("achievements reset alice LOGRO_TROLL", &out), 0) << out;
  EXPECT_EQ(steamctl("achievements alice", &out), 0);
  // The listing pads names to a fixed column, so the test matches the padded line exactly.
  EXPECT_NE(out.find("LOGRO_TROLL                      locked"), std::string::npos) << out;
  EXPECT_EQ(steamctl("achievements reset alice", &out), 0);
  // Starting the client again reads the achievements from disk, showing that the full reset
  // reached the other achievement too.
  ASSERT_TRUE(SteamAPI_Init());
  bool got = true;
  SteamUserStats()->GetAchievement("LOGRO_ALL_TWITCHERS", &got);
  EXPECT_FALSE(got);
  SteamAPI_Shutdown();
}

namespace {
// Builds an invitation from carol, a user in a separate root under the test root, with any
// address, valid or not. This lets the accept side's address checks run on their own. It returns
// an empty string when carol's profile or keys cannot be had.
std::string invitationTo(const std::string& address) {
  const std::string root = steamRoot() + "/elsewhere";
  Profile carol;
  KeyPair keys;
  std::string error;
  if (!openProfile(root, "carol", carol, error) || !loadKeys(carol, keys, error)) return "";
  return makeInvitation(carol, keys, address);
}
}  // namespace

TEST(Steamctl, AddressesNoGameCanUseAreRefused) {
  freshRoot("steamctladdr");
  ASSERT_EQ(steamctl("user add alice"), 0);
  struct Case {
    std::string args;
    const char* message;  // empty: accepted
  } cases[] = {
      {"friend invite alice 300.1.1.1:27500", "300.1.1.1 is not an IPv4 address"},
      {"friend invite alice 999.999.999.999:27500", "999.999.999.999 is not an IPv4 address"},
      {"friend invite alice no-such-host.invalid:27500", "cannot resolve no-such-host.invalid"},
      {"friend invite alice 10.0.0.1:0", "a port of digits from 1 to 65535"},
      {"friend invite alice 224.0.0.1:27500", "224.0.0.1 is not the address of one machine"},
      {"friend invite alice 0.0.0.0:27500", "0.0.0.0 is not the address of one machine"},
      {"friend invite alice 10.0.0.1:27500", ""},
      {"friend accept alice '" + invitationTo("300.1.1.1:5") + "'", "300.1.1.1 is not an IPv4 address"},
      {"friend accept alice '" + invitationTo("no-such-host.invalid:5") + "'", "cannot resolve no-such-host.invalid"},
      {"friend accept alice '" + invitationTo("224.0.0.1:5") + "'", "is not the address of one machine"},
      {"friend accept alice '" + invitationTo("10.0.0.3:27500") + "'", ""},
      {"user listen alice 8.8.8.8:27500", "8.8.8.8 is not an address of this machine"},
      {"user listen alice 224.0.0.1:27500", "224.0.0.1 is a multicast or broadcast address"},
      {"user listen alice 255.255.255.255:27500", "is a multicast or broadcast address"},
      {"user listen alice '127.0.0.1: 80'", "a port of digits up to 65535"},
      {"user listen alice 127.0.0.1:+80", "a port of digits up to 65535"},
      {"user listen alice 127.0.0.1:-0", "a port of digits up to 65535"},
      {"user listen alice 127.0.0.1:80x", "a port of digits up to 65535"},
      {"user listen alice 127.0.0.1:0", ""},
      {"user listen alice 0.0.0.0:27500", ""},
      {"user listen alice localhost:27500", ""},
  };
  for (const Case& c : cases) {
    std::string out;
    const int code = steamctl(c.args, &out);
    // An empty message marks an input that must be accepted.
    if (*c.message == 0) {
      EXPECT_EQ(code, 0) << c.args << ": " << out;
    } else {
      // A refused address must give exit code 1, the code for a failed command; usage errors give
      // 2.
      EXPECT_EQ(code, 1) << c.args << ": " << out;
      EXPECT_TRUE(contains(out, c.message)) << c.args << ": " << out;
    }
  }
  std::string out;
  EXPECT_EQ(steamctl("friend list alice", &out), 0);
  EXPECT_TRUE(contains(out, "at 10.0.0.3:27500")) << out;
  EXPECT_EQ(std::count(out.begin(), out.end(), '\n'), 1) << "only the reachable friend: " << out;
}

TEST(Steamctl, ListingsSayWhichFilesAreDamaged) {
  const std::string root = freshRoot("steamctldamaged");
  ASSERT_EQ(steamctl("user add alice"), 0);
  ASSERT_EQ(steamctl("user add bob"), 0);
  Profile alice;
  std::string error;
  // alice's profile supplies her folder for the damaged paths and her account for the Workshop
  // query below.
  ASSERT_TRUE(loadProfile(root, "alice", alice, error));
  const PublishedFileId_t item = publishAs("bob");
  ASSERT_NE(item, 0u);
  // Subscribing creates alice's subscriptions file, which the third case damages. Its readable
  // first line still names bob's item.
  ASSERT_EQ(steamctl("subscribe alice " + std::to_string(item)), 0);
  const std::string stats = alice.folder + "/stats/" + std::to_string(k_lumaAppId);
  const std::string subscriptions = alice.folder + "/subscriptions/" + std::to_string(k_lumaAppId);
  // The stats and friends folders are made here so writeFileAtomic can create files inside them.
  ASSERT_TRUE(makeFolders(alice.folder + "/stats") && makeFolders(alice.folder + "/friends"));

  struct Case {
    std::string path, damage, command, message, stillShown;
  } cases[] = {
      {stats, "LOGRO_TROLL=1\nLOGRO_X=yes\n\x01\x02\n", "achievements alice", "lines 2, 3 name no achievement",
       "LOGRO_TROLL"},
      {alice.folder + "/friends/123", "steamid=zz\n", "friend list alice", "damaged friend record " + alice.folder +
       "/friends/123", ""},
      {subscriptions, std::to_string(item) + "\n<html>\n", "subscriptions alice", "line 2 is no item id", "Castle.MAP"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.command);
    ASSERT_TRUE(writeFileAtomic(c.path, c.damage));
    std::string out;
    EXPECT_EQ(steamctl(c.command, &out), 1) << out;
    EXPECT_TRUE(contains(out, c.message)) << out;
    EXPECT_TRUE(contains(out, c.stillShown)) << "what is readable is still listed: " << out;
  }
  // A change keeps the damaged lines as they were, and the game, seeing a list it cannot read
  // whole, syncs nothing (rather than dropping the items it would no longer see).
  ASSERT_EQ(steamctl("unsubscribe alice " + std::to_string(item)), 0);
  std::string text;
  ASSERT_TRUE(readWholeFile(subscriptions, text));
  // Unsubscribing removed the one readable line and kept the damaged "<html>" line as it was.
  EXPECT_EQ(text, "<html>\n");
  ASSERT_EQ(steamctl("achievements reset alice LOGRO_TROLL"), 0);
  ASSERT_TRUE(readWholeFile(stats, text));
  // Resetting LOGRO_TROLL rewrote only its value, from 1 to 0, and left the two damaged lines byte
  // for byte.
  EXPECT_EQ(text, "LOGRO_TROLL=0\nLOGRO_X=yes\n\x01\x02\n");
  useUser("alice");
  ASSERT_TRUE(SteamAPI_Init());
  struct Waiter {
    EResult result = k_EResultNone;
    CCallResult<Waiter, SteamUGCQueryCompleted_t> r;
    void on(SteamUGCQueryCompleted_t* p, bool) { result = p->m_eResult; }
  } w;
  // This queries alice's subscribed items through the client, the same list that was read as
  // damaged above.
  const UGCQueryHandle_t query = SteamUGC()->CreateQueryUserUGCRequest(
      alice.account, k_EUserUGCList_Subscribed, k_EUGCMatchingUGCType_Items, k_EUserUGCListSortOrder_VoteScoreDesc,
      k_lumaAppId, k_lumaAppId, 1);
  w.r.Set(SteamUGC()->SendQueryUGCRequest(query), &w, &Waiter::on);
  // The pump is bounded at 1000 rounds, about a second, since the answer only needs the local file
  // to be read.
  EXPECT_TRUE(pumpUntil([&] { return w.result != k_EResultNone; }, 1000));
  // A subscription list that cannot be read whole is answered with an I/O failure rather than a
  // shorter list.
  EXPECT_EQ(w.result, k_EResultIOFailure);
  SteamUGC()->ReleaseQueryUGCRequest(query);
  SteamAPI_Shutdown();
}

TEST(Steamctl, OutputThatCannotBeWrittenIsAFailure) {
  freshRoot("steamctlout");
  ASSERT_EQ(steamctl("user add alice"), 0);
  for (const char* args : {"friend invite alice 10.0.0.1:27500", "users", "achievements alice"}) {
    std::string out;
    // The order of the redirections matters. 2>&1 first sends standard error to the capture, then
    // standard output is pointed at /dev/full. Every output write then fails with "No space left
    // on device", and the error message still reaches out.
    EXPECT_EQ(shell(steamctlPath() + " " + args + " 2>&1 >/dev/full", &out), 1) << args;
    EXPECT_TRUE(contains(out, "cannot write the output: No space left on device")) << args << ": " << out;
  }
}

TEST(Steamctl, AFileSizeLimitIsAFailedWriteTold) {
  const std::string root = freshRoot("steamctlfsize");
  ASSERT_EQ(steamctl("user add alice"), 0);
  std::string before, after, out;
  ASSERT_TRUE(readWholeFile(root + "/users/alice/profile", before));
  // ulimit applies to the shell and so to steamctl. With a limit of 0 blocks, any write that grows
  // the profile fails, and the command must report it with exit code 1.
  EXPECT_EQ(shell("ulimit -f 0; " + steamctlPath() + " user persona alice Alicia 2>&1", &out), 1) << out;
  EXPECT_TRUE(contains(out, "cannot write " + root + "/users/alice/profile (File too large)")) << out;
  ASSERT_TRUE(readWholeFile(root + "/users/alice/profile", after));
  // The failed write left the old profile exactly as it was.
  EXPECT_EQ(after, before);
}

// A root on a small tmpfs, filled up: every change fails with a clear message and leaves every file
// as it was. Needs to mount a tmpfs (root); skips where that is not allowed.
TEST(Steamctl, AFullDiskLeavesEveryFileAsItWas) {
  const std::string base = freshRoot("steamctlfull");
  // The tmpfs is mounted on a subfolder, so filling it leaves the rest of the base root's disk
  // untouched.
  const std::string root = base + "/mounted";
  ASSERT_TRUE(makeFolders(root));
  // disk unmounts lazily when the test ends, including when it skips or an assertion returns
  // early.
  const SmallTmpfs disk(root);
  if (!disk.mounted) GTEST_SKIP() << "cannot mount a tmpfs here (not root?): the full-disk case is not tested";
  // The root is given with --root because it differs from the root freshRoot set.
  const std::string ctl = steamctlPath() + " --root " + root + " ";
  std::string out;
  ASSERT_EQ(shell(ctl + "user add alice 2>&1", &out), 0) << out;
  ASSERT_EQ(shell(ctl + "user add bob 2>&1", &out), 0) << out;
  // alice's request to bob leaves alice/requests/bob, which is among the files compared before and
  // after.
  ASSERT_EQ(shell(ctl + "friend add alice bob 2>&1", &out), 0) << out;
  const std::string stats = "alice/stats/" + std::to_string(k_lumaAppId);
  // The stats file is written before the disk fills, so the achievement reset below has a file to
  // fail to rewrite.
  ASSERT_TRUE(makeFolders(root + "/users/alice/stats") && writeFileAtomic(root + "/users/" + stats, "ONE=1\n"));
  std::map<std::string, std::string> before;
  for (const std::string& file : {std::string("alice/profile"), std::string("alice/keys"), std::string("bob/profile"),
                                  std::string("alice/requests/bob"), stats})
    ASSERT_TRUE(readWholeFile(root + "/users/" + file, before[file])) << file;
  // From here on, every write that needs another block fails.
  disk.fill();
  struct Case {
    const char* args;
    const char* message;
  } cases[] = {
      {"user persona alice Alicia", "No space left on device"},
      {"user add carol", "cannot"},
      {"friend add bob alice", "No space left on device"},
      {"achievements reset alice ONE", "No space left on device"},
  };
  // Each change must fail with code 1 and a message. For "user add carol" only "cannot" is
  // checked, which leaves the exact wording open.
  for (const Case& c : cases) {
    EXPECT_EQ(shell(ctl + c.args + " 2>&1", &out), 1) << c.args << ": " << out;
    EXPECT_TRUE(contains(out, c.message)) << c.args << ": " << out;
  }
  // The invitation goes to a file on the full disk, so writing the output fails even though no
  // stored file changes.
  EXPECT_EQ(shell(ctl + "friend invite alice 10.0.0.1:27500 2>&1 >" + root + "/invitation", &out), 1) << out;
  EXPECT_TRUE(contains(out, "cannot write the output")) << out;
  // Every file read before the fill must still hold the same bytes.
  for (const auto& [file, bytes] : before) {
    std::string now;
    EXPECT_TRUE(readWholeFile(root + "/users/" + file, now)) << file;
    EXPECT_EQ(now, bytes) << file;
  }
  // bob's failed answer left neither side with a friend record.
  EXPECT_TRUE(listFolder(root + "/users/bob/friends").empty()) << "no half friendship";
  EXPECT_TRUE(listFolder(root + "/users/alice/friends").empty()) << "no half friendship";
  std::vector<std::string> leftovers;
  // The empty string stands for the root itself. These three folders are scanned for temporary
  // files that failed atomic writes might have left behind.
  for (const char* folder : {"", "/users/alice", "/users/bob"})
    for (const std::string& name : listFolder(root + folder))
      if (tempfiles::isTemporaryName(name.c_str())) leftovers.push_back(name);
  EXPECT_TRUE(leftovers.empty());
}

// The open requests of a user both ways: those the user made and those made to the user, until the
// answer makes them friends.
TEST(Steamctl, FriendListShowsTheRequestsMadeToTheUserAsWellAsTheUsersOwn) {
  freshRoot("steamctlrequests");
  for (const char* user : {"alice", "bob", "carol", "dave"}) ASSERT_EQ(steamctl(std::string("user add ") + user), 0);
  // There are three open requests: alice and carol both ask bob, and bob asks dave.
  for (const char* ask : {"friend add alice bob", "friend add carol bob", "friend add bob dave"})
    ASSERT_EQ(steamctl(ask), 0) << ask;
  struct Listed {
    const char* user;
    std::vector<std::string> lines;  // in this order
  } before[] = {
      {"bob", {"asked dave (waiting for them)", "asked by alice (steamctl friend add bob alice agrees)",
               "asked by carol (steamctl friend add bob carol agrees)"}},
      {"alice", {"asked bob (waiting for them)"}},
      {"dave", {"asked by bob (steamctl friend add dave bob agrees)"}},
  };
  // Each listing is compared whole and in order. The user's own requests come first, then the
  // requests made to the user, in the order they were asked.
  for (const Listed& l : before) {
    std::string out, expected;
    for (const std::string& line : l.lines) expected += line + "\n";
    EXPECT_EQ(steamctl(std::string("friend list ") + l.user, &out), 0) << out;
    EXPECT_EQ(out, expected) << l.user;
  }
  std::string out;
  // bob agreeing to alice's request makes them friends, and only carol's request stays open.
  ASSERT_EQ(steamctl("friend add bob alice", &out), 0) << out;
  EXPECT_EQ(steamctl("friend list bob", &out), 0) << out;
  EXPECT_TRUE(contains(out, "user alice")) << out;
  EXPECT_FALSE(contains(out, "asked by alice")) << "answered: " << out;
  EXPECT_TRUE(contains(out, "asked by carol")) << out;
}

// Help asked for is the command's output: stdout, exit 0. A usage error stays on stderr, exit 2.
TEST(Steamctl, HelpAskedForGoesToStdoutAndUsageErrorsToStderr) {
  const std::string root = freshRoot("steamctlhelp");
  ASSERT_EQ(steamctl("user add alice"), 0);
  struct Case {
    const char* args;
    int code;
    bool helpOnStdout;
    const char* onStderr;  // empty: nothing
  } cases[] = {
      {"--help", 0, true, ""},
      {"-h", 0, true, ""},
      {"help", 0, true, ""},
      {"--wait 5 --help", 0, true, ""},
      {"", 2, false, "usage: steamctl"},
      {"frobnicate", 2, false, "unknown command \"frobnicate\""},
      {"friend list", 2, false, "usage: steamctl"},
      {"user anew", 2, false, "usage: steamctl"},
      {"achievements reset alice ONE TWO", 2, false, "usage: steamctl"},
  };
  // Standard error goes to a file while standard output is captured, so the two streams are
  // checked apart. The 2> redirection truncates the file each time, so err holds only the current
  // case.
  const std::string errors = root + "/stderr.txt";
  for (const Case& c : cases) {
    SCOPED_TRACE(c.args);
    std::string out;
    EXPECT_EQ(shell(steamctlPath() + " " + c.args + " 2>" + errors, &out), c.code);
    std::string err;
    readWholeFile(errors, err);
    if (c.helpOnStdout) {
      // rfind with position 0 checks that the output starts with the usage line.
      EXPECT_EQ(out.rfind("usage: steamctl", 0), 0u) << out;
      for (const char* line : {"friend list USER                   friends and open requests",
                               "user anew NAME [PERSONA]", "achievements reset USER [NAME]"})
        EXPECT_TRUE(contains(out, line)) << out;
    } else {
      // Usage errors write nothing to standard output.
      EXPECT_EQ(out, "");
    }
    if (*c.onStderr) {
      EXPECT_TRUE(contains(err, c.onStderr)) << err;
    } else {
      EXPECT_EQ(err, "");
    }
  }
}
