// A user's identity — the account id in the profile and the key pair, by which friends know the
// user — is never replaced: a damaged one is named, listed as damaged and left as it is, the game
// plays on with friends off, and steamctl user repair puts it back from the copy kept beside it.
#include <sodium.h>

#include <cstring>

#include "steamworks/friends_store.h"
#include "steamworks/profile.h"
#include "tests/steam/steam_test_support.h"

using namespace steamtest;
using namespace steamlocal;

namespace {

std::string bytesOf(const std::string& path) {
  std::string text;
  readWholeFile(path, text);
  return text;
}

// alice and bob, friends, on a fresh root.
Profile friendsAliceAndBob(const std::string& tag) {
  freshRoot(tag);
  std::string out;
  EXPECT_EQ(steamctl("user add alice", &out), 0) << out;
  EXPECT_EQ(steamctl("user add bob", &out), 0) << out;
  EXPECT_EQ(steamctl("friend add alice bob", &out), 0) << out;
  EXPECT_EQ(steamctl("friend add bob alice", &out), 0) << out;
  Profile alice;
  std::string error;
  EXPECT_TRUE(loadProfile(steamRoot(), "alice", alice, error)) << error;
  return alice;
}

// What bob knows alice by is what alice is.
void expectBobStillKnowsAlice(const Profile& aliceBefore) {
  Profile alice, bob;
  std::string error;
  ASSERT_TRUE(loadProfile(steamRoot(), "alice", alice, error)) << error;
  ASSERT_TRUE(loadProfile(steamRoot(), "bob", bob, error)) << error;
  EXPECT_EQ(alice.account, aliceBefore.account);
  FriendRecord record;
  ASSERT_TRUE(findFriend(bob, alice.steamId(), record));
  KeyPair keys;
  ASSERT_TRUE(loadKeys(alice, keys, error)) << error;
  EXPECT_EQ(std::memcmp(record.publicKey, keys.publicKey, sizeof keys.publicKey), 0);
  sodium_memzero(&keys, sizeof keys);
}

}  // namespace

TEST(UserIdentity, ADamagedProfileOrKeyFileIsNamedKeptAndRepairedFromItsCopy) {
  struct Case {
    const char* file;
    std::string damage;
    const char* message;
  } cases[] = {
      {"profile", "account=zzz\npersona=alice\nlisten=127.0.0.1:0\n", "(bad account id \"zzz\")"},
      {"profile", "", "(no account id)"},
      {"profile", "persona=alice\n\xff\xfe\x01", "(no account id)"},
      {"profile", "account=-5\n", "(bad account id \"-5\")"},
      {"keys", "public=00\nsecret=00\n", "damaged key pair"},
      {"keys", "", "damaged key pair"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.file) + ": " + c.damage);
    const Profile alice = friendsAliceAndBob("identity");
    const std::string path = alice.folder + "/" + c.file;
    const std::string sound = bytesOf(path);
    ASSERT_FALSE(sound.empty());
    ASSERT_TRUE(writeFileAtomic(path, c.damage));

    std::string out;
    EXPECT_EQ(steamctl("user add alice", &out), 1) << out;
    EXPECT_TRUE(contains(out, "already exists")) << out;
    EXPECT_EQ(steamctl("users", &out), 1) << out;
    EXPECT_TRUE(contains(out, "DAMAGED")) << out;
    EXPECT_TRUE(contains(out, c.message) && contains(out, path)) << out;
    EXPECT_TRUE(contains(out, "steamctl user repair alice")) << out;
    EXPECT_TRUE(contains(out, "bob ")) << "the sound user is still listed: " << out;
    // A sound profile beside damaged keys takes a new persona; a damaged one takes nothing.
    EXPECT_EQ(steamctl("user persona alice Alicia", &out), std::string(c.file) == "profile" ? 1 : 0) << out;
    EXPECT_EQ(bytesOf(path), c.damage) << "steamctl replaced the damaged file";

    // The game plays on, its saves with it, friends off, and says why.
    useUser("alice");
    ASSERT_TRUE(SteamAPI_Init()) << SteamAPI_LastInitError();
    const std::string reason = SteamAPI_FriendsOffReason();
    EXPECT_TRUE(contains(reason, path) && contains(reason, "steamctl user repair alice")) << reason;
    EXPECT_TRUE(SteamRemoteStorage()->FileWrite("save.dat", "saved", 5));
    EXPECT_FALSE(SteamNetworking()->SendP2PPacket(alice.steamId(), "x", 1, k_EP2PSendReliable, 0));
    SteamAPI_Shutdown();
    EXPECT_EQ(bytesOf(path), c.damage) << "the game replaced the damaged file";

    EXPECT_EQ(steamctl("user repair alice", &out), 0) << out;
    EXPECT_TRUE(contains(out, "put the")) << out;
    EXPECT_EQ(bytesOf(path), sound);
    EXPECT_EQ(steamctl("users", &out), 0) << out;
    EXPECT_FALSE(contains(out, "DAMAGED")) << out;
    EXPECT_EQ(steamctl("user repair alice", &out), 0) << out;
    EXPECT_TRUE(contains(out, "the files of alice are sound")) << out;
    expectBobStillKnowsAlice(alice);
    useUser("alice");
    ASSERT_TRUE(SteamAPI_Init()) << SteamAPI_LastInitError();
    EXPECT_STREQ(SteamAPI_FriendsOffReason(), "");
    EXPECT_EQ(SteamUser()->GetSteamID(), alice.steamId());
    SteamAPI_Shutdown();
  }
}

TEST(UserIdentity, WithoutASoundCopyNothingIsReplacedAndTheUserIsTold) {
  const Profile alice = friendsAliceAndBob("identity-nocopy");
  const std::string path = alice.folder + "/profile";
  ASSERT_TRUE(writeFileAtomic(path, "account=zzz\n"));
  ASSERT_TRUE(writeFileAtomic(path + kCopySuffix, "account=\n"));
  std::string out;
  EXPECT_EQ(steamctl("users", &out), 1) << out;
  EXPECT_TRUE(contains(out, "no sound copy of it is kept")) << out;
  EXPECT_EQ(steamctl("user repair alice", &out), 1) << out;
  EXPECT_TRUE(contains(out, "restore it from a backup")) << out;
  EXPECT_EQ(bytesOf(path), "account=zzz\n");
  EXPECT_EQ(bytesOf(path + kCopySuffix), "account=\n");

  // A lost key pair is not made anew either (friends know alice by it): its copy is put back.
  ASSERT_TRUE(writeFileAtomic(path, "account=" + std::to_string(alice.account) + "\n"));
  ASSERT_TRUE(removeFile(alice.folder + "/keys"));
  useUser("alice");
  ASSERT_TRUE(SteamAPI_Init()) << SteamAPI_LastInitError();
  EXPECT_TRUE(contains(SteamAPI_FriendsOffReason(), "missing key pair")) << SteamAPI_FriendsOffReason();
  SteamAPI_Shutdown();
  EXPECT_FALSE(fileExists(alice.folder + "/keys"));
  EXPECT_EQ(steamctl("user repair alice", &out), 0) << out;
  expectBobStillKnowsAlice(alice);
}

TEST(UserIdentity, UsersMadeBeforeCopiesWereKeptGetThemAtTheirNextStart) {
  freshRoot("identity-old");
  Profile alice;
  std::string error;
  ASSERT_TRUE(openProfile(steamRoot(), "alice", alice, error)) << error;
  for (const char* file : {"/profile", "/keys"}) ASSERT_TRUE(removeFile(alice.folder + file + std::string(kCopySuffix)));
  useUser("alice");
  ASSERT_TRUE(SteamAPI_Init()) << SteamAPI_LastInitError();
  SteamAPI_Shutdown();
  for (const char* file : {"/profile", "/keys"})
    EXPECT_EQ(bytesOf(alice.folder + file + std::string(kCopySuffix)), bytesOf(alice.folder + file)) << file;
}
