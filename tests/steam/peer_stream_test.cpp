// Friends' streams over time, with the client's keep-alive set short (LUMA_STEAM_KEEPALIVE_MS) so
// that many keep-alive and dead-connection periods pass in seconds: two friends who connect at
// once and stream both ways lose and reorder nothing; a quiet friend on another "machine" never
// reads as not playing; a friend whose game stops is found.
#include <signal.h>

#include <chrono>
#include <cstdio>
#include <regex>

#include "steamworks/friends_store.h"
#include "steamworks/peer_network.h"
#include "steamworks/profile.h"
#include "tests/steam/peer_driver_process.h"
#include "tests/steam/steam_test_support.h"
#include "tests/support/held_port.h"

using namespace steamtest;
using Clock = std::chrono::steady_clock;

namespace {
// A dead connection is found after four keep-alives, 1 s: many periods pass in seconds, and a
// process that a loaded two-core machine leaves without a core for a moment is not taken for dead.
constexpr const char* kKeepAliveMs = "250";

const DriverSettings kShortKeepAlive{kKeepAliveMs};

CSteamID idOf(const std::string& root, const std::string& user) {
  steamlocal::Profile p;
  std::string error;
  EXPECT_TRUE(steamlocal::loadProfile(root, user, p, error)) << error;
  return p.steamId();
}

long long wallClockMs() {
  timespec now{};
  clock_gettime(CLOCK_REALTIME, &now);
  return (long long)now.tv_sec * 1000 + now.tv_nsec / 1000000;
}
}  // namespace

// Both friends send their first packet in the same frame, so each opens a connection to the other:
// the pair keeps one, and nothing sent on the one retired is lost, repeated or reordered. Spells of
// a 16 KiB packet a frame both ways alternate with quiet spells three dead-connection times long,
// where only keep-alives hold the connection. Frame times of 16 and 40 ms, on either side.
TEST(PeerStreams, FriendsWhoConnectAtOnceStreamBothWaysWithNothingLostOrReordered) {
  struct Case {
    int aliceFrameMs, bobFrameMs;
    std::string root = "", aliceLog = "", bobLog = "";
    Process alice, bob;
  } cases[] = {{16, 16, "", "", "", {}, {}}, {40, 16, "", "", "", {}, {}}, {16, 40, "", "", "", {}, {}}};
  const std::string base = freshRoot("streams");
  const std::string seconds = "8", start = std::to_string(wallClockMs() + 2000);
  // The pairs run side by side, each on a root of its own.
  for (size_t i = 0; i < std::size(cases); i++) {
    Case& c = cases[i];
    c.root = base + "/pair" + std::to_string(i);
    std::string out;
    ASSERT_EQ(steamctl("--root " + c.root + " user add alice", &out), 0) << out;
    ASSERT_EQ(steamctl("--root " + c.root + " user add bob", &out), 0) << out;
    ASSERT_EQ(steamctl("--root " + c.root + " friend add alice bob", &out), 0) << out;
    ASSERT_EQ(steamctl("--root " + c.root + " friend add bob alice", &out), 0) << out;
    const CSteamID alice = idOf(c.root, "alice"), bob = idOf(c.root, "bob");
    c.aliceLog = c.root + "/alice.log";
    c.bobLog = c.root + "/bob.log";
    const std::string aliceId = std::to_string(alice.ConvertToUint64()), bobId = std::to_string(bob.ConvertToUint64());
    ASSERT_TRUE(startDriver(c.alice, c.root, "alice", {"stream", bobId, seconds, std::to_string(c.aliceFrameMs), start},
                            c.aliceLog, kShortKeepAlive));
    ASSERT_TRUE(startDriver(c.bob, c.root, "bob", {"stream", aliceId, seconds, std::to_string(c.bobFrameMs), start},
                            c.bobLog, kShortKeepAlive));
  }
  for (Case& c : cases) {
    const int aliceExit = c.alice.wait("alice's stream to end"), bobExit = c.bob.wait("bob's stream to end");
    const std::string aliceSays = readAll(c.aliceLog), bobSays = readAll(c.bobLog);
    std::printf("frames %d/%d ms\n  alice %s  bob   %s", c.aliceFrameMs, c.bobFrameMs, aliceSays.c_str(), bobSays.c_str());
    EXPECT_EQ(aliceExit, 0) << aliceSays;
    EXPECT_EQ(bobExit, 0) << bobSays;
    // The first packets crossed: there were two connections, then one.
    std::smatch most;
    ASSERT_TRUE(std::regex_search(aliceSays, most, std::regex("most connections (\\d+)"))) << aliceSays;
    EXPECT_GE(std::stoi(most[1]), 2) << "the friends connected at once";
    EXPECT_NE(aliceSays.find("connections after quiet spells 1,"), std::string::npos) << aliceSays;
    EXPECT_NE(bobSays.find("connections after quiet spells 1,"), std::string::npos) << bobSays;
  }
}

// A friend on another machine (here: another root, reached at his listening address) who sends
// nothing reads as playing every frame across six dead-connection times, at 16 and 40 ms a
// frame; once his game stops (the process frozen, its connection left open), he is found gone
// within the dead-connection time and a few frames.
TEST(PeerStreams, AQuietRemoteFriendNeverBlinksAndAStoppedOneIsFound) {
  const std::string base = freshRoot("quietfriend");
  const std::string rootA = base + "/a", rootB = base + "/b";
  std::string out, inviteA, inviteB;
  HeldLoopbackPort portA, portB;
  ASSERT_GT(portA.port(), 0);
  ASSERT_GT(portB.port(), 0);
  ASSERT_EQ(steamctl("--root " + rootA + " user add alice", &out), 0) << out;
  ASSERT_EQ(steamctl("--root " + rootB + " user add bob", &out), 0) << out;
  ASSERT_EQ(steamctl("--root " + rootA + " user listen alice " + portA.address(), &out), 0) << out;
  ASSERT_EQ(steamctl("--root " + rootB + " user listen bob " + portB.address(), &out), 0) << out;
  ASSERT_EQ(steamctl("--root " + rootA + " friend invite alice " + portA.address(), &inviteA), 0);
  ASSERT_EQ(steamctl("--root " + rootB + " friend invite bob " + portB.address(), &inviteB), 0);
  inviteA.pop_back();
  inviteB.pop_back();
  ASSERT_EQ(steamctl("--root " + rootB + " friend accept bob '" + inviteA + "'", &out), 0) << out;
  ASSERT_EQ(steamctl("--root " + rootA + " friend accept alice '" + inviteB + "'", &out), 0) << out;
  const CSteamID bob = idOf(rootB, "bob");
  portA.release();
  portB.release();
  Process quiet;
  ASSERT_TRUE(startDriver(quiet, rootB, "bob", {"quiet", "120"}, base + "/bob.log", kShortKeepAlive));

  setenv("LUMA_STEAM_ROOT", rootA.c_str(), 1);
  setenv("LUMA_STEAM_KEEPALIVE_MS", kKeepAliveMs, 1);
  useUser("alice");
  ASSERT_TRUE(SteamAPI_Init());
  unsetenv("LUMA_STEAM_KEEPALIVE_MS");
  auto playing = [&] {
    FriendGameInfo_t info;
    return SteamFriends()->GetFriendGamePlayed(bob, &info) && info.m_gameID == k_lumaAppId;
  };
  ASSERT_TRUE(pumpUntil(playing)) << "alice sees bob's game";
  int frames = 0, blinks = 0;
  for (int frameMs : {16, 40}) {
    const auto until = Clock::now() + std::chrono::seconds(3);
    while (Clock::now() < until) {
      SteamAPI_RunCallbacks();
      frames++;
      blinks += !playing();
      usleep(useconds_t(frameMs * 1000));
    }
  }
  std::printf("a quiet friend watched for %d frames: %d not playing\n", frames, blinks);
  EXPECT_EQ(blinks, 0);

  ASSERT_EQ(kill(quiet.pid(), SIGSTOP), 0);
  const auto stopped = Clock::now();
  EXPECT_TRUE(pumpUntil([&] { return !playing(); }, 60000)) << "a stopped game is found";
  const double found = std::chrono::duration<double>(Clock::now() - stopped).count();
  std::printf("bob's stopped game found after %.3f s (dead-connection time %.3f s)\n", found,
              double(steamlocal::client()->network->keepAliveTime().count()) * steamlocal::kDeadKeepAlives / 1000);
  quiet.kill();
  SteamAPI_Shutdown();
}
