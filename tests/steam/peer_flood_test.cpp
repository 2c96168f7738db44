// A listening game (a second process on the real client library) under what strangers and
// friends can send: connections saying hello from the friend's own address or from 199 others,
// a frame trickled byte by byte, a friend who never reads and then leaves. Friends still get in,
// the listener's callbacks stay cheap, and the departed friend's memory is given back.
#include <chrono>
#include <cstdio>
#include <fstream>
#include <sstream>

#include "bench/support/cpu_clock.h"
#include "steamworks/friends_store.h"
#include "steamworks/peer_network.h"
#include "steamworks/profile.h"
#include "tests/steam/peer_scripts.h"
#include "tests/steam/raw_peer.h"
#include "tests/steam/steam_test_support.h"

using namespace steamtest;
using namespace steamlocal;
using Clock = std::chrono::steady_clock;

namespace {
// What the listener's callbacks may take a frame on average under a flood, as CPU time of its
// thread: what the flood costs the game, whatever else the machine runs. Under the thread checker
// every memory access is instrumented and the cost measured would be its own: there the floods
// are run for what they may break, not for what they cost.
constexpr double kCallbackBoundMs = 1.0;
#if defined(__SANITIZE_THREAD__)
constexpr bool kCostHeld = false;
#else
constexpr bool kCostHeld = true;
#endif

struct User {
  Profile profile;
  KeyPair keys;
};

// Bob's game (arguments: the Steam ids of the friends it accepts, then its log file): a frame every
// 16 ms that reads one packet and answers it, timing its callbacks as CPU of its thread, until told
// to quit. Reports 'r' once up; logs its frames and their callbacks' mean and longest time in ms.
LUMA_CHILD(answeringGame) {
  const CSteamID first(uint64_t(child.integer(0))), second(uint64_t(child.integer(1)));
  const std::string log = child.arg(2);
  if (!SteamAPI_Init()) return 1;
  SteamNetworking()->AcceptP2PSessionWithUser(first);
  SteamNetworking()->AcceptP2PSessionWithUser(second);
  child.report('r');
  std::vector<unsigned char> buffer(kMaxP2PPacket);
  double total = 0, most = 0;
  long frames = 0;
  while (child.poll() != 'q') {
    const double start = benchclock::threadCpuSeconds() * 1e3;
    SteamAPI_RunCallbacks();
    const double ms = benchclock::threadCpuSeconds() * 1e3 - start;
    total += ms;
    most = std::max(most, ms);
    frames++;
    uint32_t size;
    CSteamID from;
    if (SteamNetworking()->ReadP2PPacket(buffer.data(), uint32_t(buffer.size()), &size, &from, 0))
      SteamNetworking()->SendP2PPacket(from, "ack", 3, k_EP2PSendReliable, 0);
    usleep(16000);
  }
  std::ofstream(log) << frames << " " << total / double(frames ? frames : 1) << " " << most;
  SteamAPI_Shutdown();
  return 0;
}

// A game that never reads: reports 'r' once up and runs until told to quit.
LUMA_CHILD(neverReads) {
  if (!SteamAPI_Init()) return 1;
  child.report('r');
  pumpUntil([&] { return child.poll() == 'q'; }, 600000);
  SteamAPI_Shutdown();
  return 0;
}

struct Listener : ::testing::Test {
  std::string root;
  User bob, alice, carol, mallory;  // bob listens; alice and carol are his friends, mallory nobody's
  Child game;
  uint16_t port = 0;
  std::string log;

  void SetUp() override {
    root = freshRoot("peerflood");
    std::string error;
    for (auto [u, name] : {std::pair{&bob, "bob"}, {&alice, "alice"}, {&carol, "carol"}, {&mallory, "mallory"}}) {
      ASSERT_TRUE(openProfile(root, name, u->profile, error)) << error;
      ASSERT_TRUE(loadKeys(u->profile, u->keys, error)) << error;
    }
    for (const char* other : {"alice", "carol"}) {
      bool made = false;
      ASSERT_TRUE(addLocalFriend(root, other, "bob", made, error));
      ASSERT_TRUE(addLocalFriend(root, "bob", other, made, error));
      ASSERT_TRUE(made);
    }
  }
  // Bob's game, answering alice and carol, with the client's keep-alive period when one is given.
  void startListening(const char* keepAliveMs = nullptr) {
    log = root + "/bob.log";
    Environment environment{steamUser("bob")};
    if (keepAliveMs) environment.push_back(std::string("LUMA_STEAM_KEEPALIVE_MS=") + keepAliveMs);
    const uint64_t aliceId = alice.profile.steamId().ConvertToUint64();
    const uint64_t carolId = carol.profile.steamId().ConvertToUint64();
    ASSERT_TRUE(game.start(answeringGame, environment, {aliceId, carolId, log}));
    ASSERT_TRUE(game.expect('r', "bob's game to start"));
    Presence p = readPresence(root, "bob");
    ASSERT_TRUE(p.running);
    port = p.port;
  }
  // Stops bob's game; his callbacks' mean and longest time a frame, in ms.
  std::pair<double, double> stopListening() {
    EXPECT_EQ(game.finish(), 0);
    std::ifstream in(log);
    long frames = 0;
    double mean = -1, most = -1;
    in >> frames >> mean >> most;
    return {mean, most};
  }
  void TearDown() override {
    // Still running, or ended unseen: its end is checked here.
    if (game.started() && game.pid() > 0) stopListening();
  }
};
}  // namespace

// Strangers keep connections saying hello (a stranger's real first message, in a friend's name or
// his own), reopening each as soon as it is refused; meanwhile alice logs in again and again: a
// handshake and a round trip each. Every login gets through, and bob's callbacks stay cheap.
TEST_F(Listener, FriendsGetInWhileStrangersSayHello) {
  struct Case {
    const char* what;
    size_t connections;
    int hosts;  // 1: 127.0.0.1, alice's own address
    bool inAlicesName;
    int logins;
  } cases[] = {
      {"64 connections from alice's address, in her name", 64, 1, true, 30},
      {"512 connections from one address", 512, 1, false, 20},
      {"2,000 connections from 127.0.0.2-200", 2000, 199, false, 20},
  };
  startListening();
  for (const Case& c : cases) {
    const CSteamID named = c.inAlicesName ? alice.profile.steamId() : mallory.profile.steamId();
    StrangerFlood flood(port, named, mallory.keys, bob.profile.steamId(), bob.keys.publicKey, c.connections, c.hosts);
    flood.start();
    ASSERT_TRUE(pumpUntil([&] { return flood.hellos >= long(c.connections); }, 60000)) << c.what;
    int in = 0;
    double longest = 0;
    for (int i = 0; i < c.logins; i++) {
      const auto start = Clock::now();
      if (friendRoundTrip(port, alice.profile.steamId(), alice.keys, bob.profile.steamId(), bob.keys.publicKey,
                          std::chrono::seconds(30)))
        in++;
      longest = std::max(longest, std::chrono::duration<double>(Clock::now() - start).count());
    }
    flood.stop();
    std::printf("%s: alice in %d of %d (longest %.3f s); %ld hellos, %ld answered\n", c.what, in, c.logins, longest,
                flood.hellos.load(), flood.answered.load());
    EXPECT_EQ(in, c.logins) << c.what;
    EXPECT_EQ(flood.answered, 0) << c.what << ": a stranger's hello got an answer";
  }
  const auto [mean, most] = stopListening();
  std::printf("bob's callbacks through all floods: %.3f ms of CPU a frame on average, %.3f ms at most\n", mean, most);
  EXPECT_GE(mean, 0);
  if (kCostHeld) {
    EXPECT_LT(mean, kCallbackBoundMs);
  }
}

// Carol, a friend, floods a channel bob's game never reads, then channel 0 which it reads a packet
// a frame: past her quota she is held back, not read, so bob's callbacks stay cheap, and alice's
// round trips go on beside her.
TEST_F(Listener, AFriendFloodingAChannelCostsTheListenerLittle) {
  startListening();
  for (uint8_t channel : {uint8_t(5), uint8_t(0)}) {
    FriendFlood flood(port, carol.profile.steamId(), carol.keys, bob.profile.steamId(), bob.keys.publicKey, channel);
    ASSERT_TRUE(flood.start()) << int(channel);
    ASSERT_TRUE(pumpUntil([&] { return flood.sent > long(2 * kMaxQueuedPacketsPerPeer); }, 60000)) << int(channel);
    int in = 0;
    for (int i = 0; i < 20; i++)
      in += friendRoundTrip(port, alice.profile.steamId(), alice.keys, bob.profile.steamId(), bob.keys.publicKey,
                            std::chrono::seconds(30));
    flood.stop();
    std::printf("carol flooding channel %d: %ld packets sent, alice in %d of 20\n", int(channel), flood.sent.load(), in);
    EXPECT_EQ(in, 20) << int(channel);
  }
  const auto [mean, most] = stopListening();
  std::printf("bob's callbacks through both floods: %.3f ms of CPU a frame on average, %.3f ms at most\n", mean, most);
  EXPECT_GE(mean, 0);
  if (kCostHeld) {
    EXPECT_LT(mean, kCallbackBoundMs);
  }
}

// A hello recorded off the wire and sent again is answered with a challenge its sender cannot
// meet: the copy never completes, and is closed at the end of the handshake time; the friend's own
// connection is untouched.
TEST_F(Listener, AReplayedHelloNeverCompletes) {
  startListening();
  RawPeer first(port, alice.profile.steamId(), alice.keys, bob.profile.steamId(), bob.keys.publicKey);
  const std::string hello = first.session->outgoing();
  ASSERT_TRUE(first.handshake());
  RawPeer replay(port, alice.profile.steamId(), alice.keys, bob.profile.steamId(), bob.keys.publicKey);
  replay.session->outgoing().clear();
  replay.sendRaw(hello);
  EXPECT_FALSE(replay.refusedSilently()) << "the copy is answered, as the friend's own would be";
  // The copier answers as best he can: the friend's own confirming frame is another connection's.
  EXPECT_TRUE(replay.closedByPeer()) << "and never completes";
  ASSERT_TRUE(first.session->seal(0, "still", 5));
  first.flush();
  std::string answer;
  EXPECT_TRUE(first.nextPacket(0, answer)) << "the first connection is untouched";
}

// A frame announced at full size and trickled a byte at a time is cut once it has taken longer than
// the dead-connection time (400 ms here), long before it could finish.
TEST_F(Listener, AFrameTrickledByteByByteIsCut) {
  startListening("100");
  RawPeer slow(port, alice.profile.steamId(), alice.keys, bob.profile.steamId(), bob.keys.publicKey);
  ASSERT_TRUE(slow.handshake());
  const uint32_t length = uint32_t(kMaxFrameBody);
  slow.sendRaw(std::string(reinterpret_cast<const char*>(&length), 4));
  const auto start = Clock::now();
  bool cut = false;
  int sent = 0;
  while (!cut && Clock::now() - start < std::chrono::seconds(20)) {
    pollfd p{slow.fd, POLLIN, 0};
    if (::poll(&p, 1, 50) > 0) {
      char buf[4096];
      cut = recv(slow.fd, buf, sizeof buf, MSG_DONTWAIT) == 0;
      if (!cut) continue;
    }
    if (!cut && send(slow.fd, "x", 1, MSG_NOSIGNAL) == 1) sent++;
  }
  std::printf("the trickled frame was cut after %d bytes, %.3f s\n", sent,
              std::chrono::duration<double>(Clock::now() - start).count());
  EXPECT_TRUE(cut);
  EXPECT_LT(size_t(sent), kMaxFrameBody);
  // Alice herself is welcome again.
  EXPECT_TRUE(friendRoundTrip(port, alice.profile.steamId(), alice.keys, bob.profile.steamId(), bob.keys.publicKey,
                              std::chrono::seconds(30)));
}

namespace {
size_t residentBytes() {
  std::ifstream statm("/proc/self/statm");
  size_t pages = 0, resident = 0;
  statm >> pages >> resident;
  return resident * size_t(sysconf(_SC_PAGESIZE));
}
}  // namespace

// Bob's game sends to alice, whose game never reads: bob's client holds what alice's holds back, up
// to its send cap. When alice leaves, bob's client reports the session failed and gives back the
// memory those packets held.
TEST_F(Listener, ADepartedFriendsBuffersAreGivenBack) {
  Child aliceGame;
  ASSERT_TRUE(aliceGame.start(neverReads, {steamUser("alice")}));
  ASSERT_TRUE(aliceGame.expect('r', "alice's game to start"));
  useUser("bob");
  ASSERT_TRUE(SteamAPI_Init());
  FailureCounter failures;
  PeerNetwork& net = *client()->network;
  const size_t before = net.mappedBytes(), residentBefore = residentBytes();
  std::vector<unsigned char> screen(16384, 7);
  ASSERT_TRUE(pumpUntil([&] {
    while (SteamNetworking()->SendP2PPacket(alice.profile.steamId(), screen.data(), uint32_t(screen.size()),
                                            k_EP2PSendReliable, 0)) {}
    return net.unsentTo(alice.profile.steamId()) + screen.size() > kMaxUnsentBytesPerPeer;
  }, 60000)) << "alice's client holds bob back";
  const size_t held = net.mappedBytes(), residentHeld = residentBytes();
  EXPECT_GE(held, before + kMaxUnsentBytesPerPeer / 2);
  EXPECT_EQ(aliceGame.finish(), 0);
  ASSERT_TRUE(pumpUntil([&] { return net.connectionCount() == 0 && net.unsentTo(alice.profile.steamId()) == 0; }, 60000));
  ASSERT_TRUE(pumpUntil([&] { return failures.count > 0; }));
  const size_t after = net.mappedBytes(), residentAfter = residentBytes();
  std::printf("bob's peer network maps %.1f MiB, %.1f MiB while alice held him back, %.1f MiB after she left "
              "(process resident: %.1f, %.1f, %.1f MiB)\n",
              before / 1048576.0, held / 1048576.0, after / 1048576.0, residentBefore / 1048576.0,
              residentHeld / 1048576.0, residentAfter / 1048576.0);
  EXPECT_LE(after, before) << "with nobody connected, no spare chunks are kept";
  SteamAPI_Shutdown();
}
