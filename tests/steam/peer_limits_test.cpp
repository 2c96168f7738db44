// The peer network's smaller promises, on games of the real client (the driver program, and this
// test's own process as one game): a friend's game stopped for less than the dead time is kept; one
// user playing on two machines at once leaves his friend one game to talk to and tells the older
// game once; a keep-alive setting that cannot be used is said; a friend's last packets, read after
// he left, leave nothing mapped.
#include <gtest/gtest.h>
#include <signal.h>

#include <chrono>
#include <cstdio>
#include <fstream>

#include "steamworks/peer_network.h"
#include "tests/steam/peer_driver_process.h"
#include "tests/steam/peer_machines.h"
#include "tests/steam/peer_relayed_games.h"
#include "tests/steam/steam_test_support.h"

using namespace steamtest;
using Clock = std::chrono::steady_clock;

// Alice's game, quiet but for keep-alives (1 s), is stopped just before her next keep-alive is due,
// for seven eighths of the dead time (4 s), and goes on. Bob, watching her every frame (16 and 40 ms,
// side by side), never sees her not playing, up to her second keep-alive after it, and no session
// fails on either side.
TEST(PeerLimits, AFriendStoppedForLessThanTheDeadTimeIsKept) {
  constexpr auto kKeepAlive = std::chrono::milliseconds(1000);
  const DriverSettings settings{std::to_string(kKeepAlive.count())};
  const int frameTimes[] = {16, 40};
  std::vector<RelayedGames> runs(std::size(frameTimes));
  for (size_t i = 0; i < runs.size(); i++) {
    RelayedGames& r = runs[i];
    r.base = freshRoot("stopped" + std::to_string(i));
    r.machines = std::make_unique<Machines>(r.base, throughRelay(r.relay));
    ASSERT_TRUE(r.machines->ok()) << r.machines->error;
    ASSERT_TRUE(startDriver(r.bob, r.machines->rootB, "bob",
                            {"watch", r.machines->aliceId(), "600", std::to_string(frameTimes[i]), r.base + "/done"},
                            r.base + "/bob.log", settings));
  }
  for (RelayedGames& r : runs) {
    ASSERT_TRUE(waitFor([&] { return r.machines->bobRunning(); })) << "bob's game started";
    ASSERT_TRUE(startDriver(r.alice, r.machines->rootA, "alice", {"quiet", "600", r.base + "/done"}, r.base + "/alice.log",
                            settings));
  }
  // Her handshake and two keep-alives through the relay: the connection is settled.
  for (RelayedGames& r : runs)
    ASSERT_TRUE(waitFor([&] { return r.relay->friendReads.load() >= 4; })) << "alice's game connects and keeps alive";
  std::vector<Clock::time_point> stopped;
  for (RelayedGames& r : runs) {
    const long reads = r.relay->friendReads.load();
    ASSERT_TRUE(waitFor([&] { return r.relay->friendReads.load() > reads; })) << "her next keep-alive";
    const Clock::time_point heard{Clock::duration(r.relay->lastFromFriend.load())};
    std::this_thread::sleep_until(heard + kKeepAlive * 9 / 10);
    ASSERT_EQ(kill(r.alice.pid(), SIGSTOP), 0);
    stopped.push_back(Clock::now());
  }
  std::vector<long> readsWhenStopped;
  for (size_t i = 0; i < runs.size(); i++) {
    std::this_thread::sleep_until(stopped[i] + kKeepAlive * steamlocal::kDeadKeepAlives * 7 / 8);
    readsWhenStopped.push_back(runs[i].relay->friendReads.load());
    ASSERT_EQ(kill(runs[i].alice.pid(), SIGCONT), 0);
  }
  for (size_t i = 0; i < runs.size(); i++) {
    RelayedGames& r = runs[i];
    SCOPED_TRACE(std::to_string(frameTimes[i]) + " ms frames");
    EXPECT_TRUE(waitFor([&] { return r.relay->friendReads.load() >= readsWhenStopped[i] + 2; })) << "she keeps alive again";
    std::ofstream{r.base + "/done"} << "done\n";
    const int bobExit = r.bob.wait("bob watching"), aliceExit = r.alice.wait("alice's quiet game");
    const std::string bobSays = readAll(r.base + "/bob.log");
    std::printf("%d ms frames: bob %s", frameTimes[i], bobSays.c_str());
    EXPECT_EQ(bobExit, 0) << "she never read as gone: " << bobSays;
    EXPECT_EQ(aliceExit, 0) << readAll(r.base + "/alice.log");
  }
}

// Alice plays on two machines at once (the same user, keys and all, on two roots); bob listens and
// answers. Her second game, the newer, is the one bob talks to: every packet it sends is answered.
// The first is told once (one failed session) and then refused, instead of the two closing each
// other's connections. Bob is told of two failed sessions, not one a round: at the switch (what he
// had sent the older game) and when the newer game leaves at the end.
TEST(PeerLimits, OneUserOnTwoMachinesLeavesHisFriendTheNewerGame) {
  const std::string base = freshRoot("twomachines");
  std::unique_ptr<PeerRelay> relay;
  Machines m(base, throughRelay(relay));
  ASSERT_TRUE(m.ok()) << m.error;
  const std::string rootA2 = base + "/a2";
  ASSERT_EQ(shell("cp -a '" + m.rootA + "' '" + rootA2 + "'"), 0);
  Process bob, first, second;
  const std::string done = base + "/done";
  ASSERT_TRUE(startDriver(bob, m.rootB, "bob", {"listen", "600", done}, base + "/bob.log"));
  ASSERT_TRUE(waitFor([&] { return m.bobRunning(); }));
  ASSERT_TRUE(startDriver(first, m.rootA, "alice", {"pings", m.bobId(), "6", "16"}, base + "/first.log"));
  // Her first game talks to bob (a handshake and packets went his way) before the second starts.
  ASSERT_TRUE(waitFor([&] { return relay->friendReads.load() >= 4; })) << "her first game reaches bob";
  ASSERT_TRUE(startDriver(second, rootA2, "alice", {"pings", m.bobId(), "3", "16"}, base + "/second.log"));
  const int firstExit = first.wait("her first game"), secondExit = second.wait("her second game");
  std::ofstream{done} << "done\n";
  const int bobExit = bob.wait("bob's game");
  const std::string firstSays = readAll(base + "/first.log"), secondSays = readAll(base + "/second.log"),
                    bobSays = readAll(base + "/bob.log");
  std::printf("first game  %ssecond game %sbob         %s", firstSays.c_str(), secondSays.c_str(), bobSays.c_str());
  EXPECT_EQ(secondExit, 0) << "the newer game is answered in full: " << secondSays;
  EXPECT_NE(firstExit, 0) << firstSays;
  EXPECT_EQ(number(firstSays, "(\\d+) failures told"), 1) << "the older game is told once";
  EXPECT_EQ(bobExit, 0) << bobSays;
  EXPECT_LE(number(bobSays, "(\\d+) failures told"), 2) << bobSays;
}

// A keep-alive setting out of range or not a number is said on the client's standard error, with
// the time used instead; a usable one, or none, is not remarked on.
TEST(PeerLimits, AKeepAliveSettingThatCannotBeUsedIsSaid) {
  struct Case {
    std::optional<std::string> setting;
    bool said;
  } cases[] = {{"abc", true},   {"9", true},     {"60001", true},  {"", true},   {"100ms", true},
               {"99999999999999999999", true}, {"-100", true}, {"100", false}, {"60000", false}, {std::nullopt, false}};
  const std::string base = freshRoot("keepalive");
  Machines m(base, [](uint16_t bobPort) { return "127.0.0.1:" + std::to_string(bobPort); });
  ASSERT_TRUE(m.ok()) << m.error;
  std::vector<Process> games(std::size(cases));
  for (size_t i = 0; i < std::size(cases); i++) {
    // Each game a copy of bob on a root of its own: the settings are read side by side.
    const std::string root = base + "/b" + std::to_string(i);
    ASSERT_EQ(shell("cp -a '" + m.rootB + "' '" + root + "'"), 0);
    ASSERT_TRUE(startDriver(games[i], root, "bob", {"quiet", "1"}, base + "/game" + std::to_string(i) + ".log", {cases[i].setting}));
  }
  for (size_t i = 0; i < std::size(cases); i++) {
    SCOPED_TRACE(cases[i].setting ? "\"" + *cases[i].setting + "\"" : std::string("unset"));
    EXPECT_EQ(games[i].wait("a game with the setting"), 0);
    const std::string says = readAll(base + "/game" + std::to_string(i) + ".log");
    EXPECT_EQ(contains(says, "LUMA_STEAM_KEEPALIVE_MS"), cases[i].said) << says;
    if (cases[i].said) {
      EXPECT_TRUE(contains(says, "keep-alives every 5000 ms")) << says;
    }
  }
}

// Alice's game sends bob 64 packets of 64 KiB and goes; bob's game (this process) reads them only
// after her connection is gone. Once read, nothing the peer network mapped is left.
TEST(PeerLimits, AFriendsPacketsReadAfterHeLeftLeaveNothingMapped) {
  const std::string base = freshRoot("leftmemory");
  Machines m(base, [](uint16_t bobPort) { return "127.0.0.1:" + std::to_string(bobPort); });
  ASSERT_TRUE(m.ok()) << m.error;
  setenv("LUMA_STEAM_ROOT", m.rootB.c_str(), 1);
  useUser("bob");
  ASSERT_TRUE(SteamAPI_Init()) << SteamAPI_LastInitError();
  steamlocal::PeerNetwork& net = *steamlocal::client()->network;
  const CSteamID alice = m.alice.steamId();
  SteamNetworking()->AcceptP2PSessionWithUser(alice);
  Process game;
  ASSERT_TRUE(startDriver(game, m.rootA, "alice", {"burst", m.bobId(), "64", "65536"}, base + "/alice.log"));
  ASSERT_TRUE(pumpUntil([&] { return net.queuedFrom(alice).packets == 64; }, 60000)) << "her packets arrive";
  const size_t held = net.mappedBytes();
  game.kill();
  ASSERT_TRUE(pumpUntil([&] { return net.connectionCount() == 0; }, 60000)) << "her connection is gone";
  std::vector<unsigned char> buffer(65536);
  uint32_t size = 0;
  CSteamID from;
  int read = 0;
  while (SteamNetworking()->ReadP2PPacket(buffer.data(), uint32_t(buffer.size()), &size, &from, 0)) read++;
  SteamAPI_RunCallbacks();
  const size_t after = net.mappedBytes();
  std::printf("bob's peer network mapped %.1f MiB with her 64 packets waiting, %.1f MiB after he read them\n",
              double(held) / 1048576, double(after) / 1048576);
  EXPECT_EQ(read, 64);
  EXPECT_GE(held, size_t(64) * 65536);
  EXPECT_EQ(after, 0u);
  SteamAPI_Shutdown();
}
