// A friendship is two records, one in each user's folder, written one after the other. A change
// that stops in between — killed, or failing on the second record — is reported as failed, the
// games on both sides count the pair as no friends meanwhile, and running the same command again
// completes it.
#include <sys/wait.h>

#include "steamworks/friends_store.h"
#include "steamworks/friends_view.h"
#include "tests/steam/steam_test_support.h"

using namespace steamtest;
using namespace steamlocal;

namespace {

std::string recordOf(const Profile& holder, const Profile& other) {
  return holder.folder + "/friends/" + std::to_string(other.account);
}

// Runs steamctl stopped between the two records of the change, and kills it there.
bool killBetweenRecords(const std::string& arguments) {
  std::vector<std::string> words;
  for (size_t pos = 0; pos < arguments.size();) {
    size_t end = arguments.find(' ', pos);
    if (end == std::string::npos) end = arguments.size();
    words.push_back(arguments.substr(pos, end - pos));
    pos = end + 1;
  }
  const std::string said = "steamctl-" + std::to_string(::getpid()) + ".err";
  Process steamctl;
  if (!steamctl.start({.program = steamctlPath(),
                       .args = words,
                       .environment = {"LUMA_STEAMCTL_TEST_STOP_BETWEEN_FRIEND_RECORDS=1"},
                       .output = "/dev/null",
                       .errors = said}))
    return false;
  std::string text;
  auto stopped = [&] { return readWholeFile(said, text) && contains(text, "stopped between the friend records"); };
  waitFor([&] { return stopped() || !steamctl.running(); });
  const bool stoppedThere = stopped();
  EXPECT_TRUE(stoppedThere) << "steamctl " << arguments << " never said it stopped between the records: " << text;
  steamctl.kill();
  removeFile(said);
  return stoppedThere && WIFSIGNALED(steamctl.status());
}

}  // namespace

TEST(HalfFriendship, AChangeKilledBetweenItsRecordsIsCompletedByRunningItAgain) {
  struct Case {
    std::vector<const char*> before;  // done first, in full
    const char* command;              // the change killed half-way, then run again
    bool friendsAfter;
  } cases[] = {
      {{"friend add alice bob"}, "friend add bob alice", true},
      {{"friend add alice bob", "friend add bob alice"}, "friend remove alice bob", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.command);
    freshRoot("half-kill");
    ASSERT_EQ(steamctl("user add alice"), 0);
    ASSERT_EQ(steamctl("user add bob"), 0);
    const Profile alice = userProfile("alice"), bob = userProfile("bob");
    for (const char* step : c.before) ASSERT_EQ(steamctl(step), 0) << step;
    ASSERT_TRUE(killBetweenRecords(c.command));
    const int records = fileExists(recordOf(alice, bob)) + fileExists(recordOf(bob, alice));
    ASSERT_EQ(records, 1) << "the kill did not fall between the records";

    // Meanwhile no game counts the pair as friends, on either side.
    FriendsView aliceView(steamRoot(), alice), bobView(steamRoot(), bob);
    EXPECT_TRUE(aliceView.current()->empty());
    EXPECT_TRUE(bobView.current()->empty());
    std::string out, listA, listB;
    steamctl("friend list alice", &listA);
    steamctl("friend list bob", &listB);
    EXPECT_TRUE(contains(listA + listB, "half made")) << listA << listB;

    EXPECT_EQ(steamctl(c.command, &out), 0) << out;
    EXPECT_EQ(fileExists(recordOf(alice, bob)), c.friendsAfter);
    EXPECT_EQ(fileExists(recordOf(bob, alice)), c.friendsAfter);
    EXPECT_TRUE(pendingRequests(alice).empty() && pendingRequests(bob).empty());
    EXPECT_TRUE(waitFor([&] { return aliceView.current()->size() == (c.friendsAfter ? 1u : 0u); }));
    EXPECT_TRUE(waitFor([&] { return bobView.current()->size() == (c.friendsAfter ? 1u : 0u); }));
    // And once complete, running it again changes nothing and says so truly.
    EXPECT_EQ(steamctl(c.command, &out), c.friendsAfter ? 0 : 1) << out;
  }
}

TEST(HalfFriendship, ASecondRecordThatCannotBeChangedIsReportedAndCompletedLater) {
  freshRoot("half-fail");
  ASSERT_EQ(steamctl("user add alice"), 0);
  ASSERT_EQ(steamctl("user add bob"), 0);
  const Profile alice = userProfile("alice"), bob = userProfile("bob");
  std::string out;

  // Alice's friends folder cannot be made (a file holds its name): bob's record is written first,
  // then alice's fails.
  ASSERT_EQ(steamctl("friend add alice bob", &out), 0) << out;
  ASSERT_TRUE(writeFileAtomic(alice.folder + "/friends", "in the way"));
  EXPECT_EQ(steamctl("friend add bob alice", &out), 1) << out;
  EXPECT_TRUE(contains(out, "bob counts alice as a friend, alice not yet: run this again")) << out;
  EXPECT_TRUE(fileExists(recordOf(bob, alice)));
  ASSERT_TRUE(removeFile(alice.folder + "/friends"));
  EXPECT_EQ(steamctl("friend add bob alice", &out), 0) << out;
  EXPECT_TRUE(contains(out, "are friends")) << out;
  EXPECT_TRUE(fileExists(recordOf(alice, bob)) && fileExists(recordOf(bob, alice)));

  // Bob's record cannot be removed (a folder holds its name): alice's goes, the failure is told.
  std::string bobsRecord;
  ASSERT_TRUE(readWholeFile(recordOf(bob, alice), bobsRecord));
  ASSERT_TRUE(removeFile(recordOf(bob, alice)));
  ASSERT_TRUE(makeFolders(recordOf(bob, alice) + "/in-the-way"));
  EXPECT_EQ(steamctl("friend remove alice bob", &out), 1) << out;
  EXPECT_TRUE(contains(out, "bob still counts alice as a friend: run this again")) << out;
  EXPECT_FALSE(fileExists(recordOf(alice, bob)));
  ASSERT_TRUE(removeTree(recordOf(bob, alice)));
  ASSERT_TRUE(writeFileAtomic(recordOf(bob, alice), bobsRecord, 0600));
  EXPECT_EQ(steamctl("friend remove alice bob", &out), 0) << out;
  EXPECT_FALSE(fileExists(recordOf(alice, bob)) || fileExists(recordOf(bob, alice)));
}
