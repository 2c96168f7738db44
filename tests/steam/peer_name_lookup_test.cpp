// A friend who goes by a host name, on a machine whose name server answers late or not at all:
// the game (the client on this thread) keeps its frames' pace while the name is looked up, the
// packets it accepted meanwhile reach the friend (the driver program) in order once the name is
// answered, a name never answered is a failed session and the next attempt asks again, and
// shutting down does not wait for a lookup that hangs. Each case runs this program again inside
// namespaces of its own where /etc/resolv.conf names a name server the case serves (skipped where
// the machine refuses them).
#include <dirent.h>
#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <functional>

#include "tests/steam/peer_driver_process.h"
#include "tests/steam/peer_machines.h"
#include "tests/steam/slow_name_server.h"
#include "tests/steam/steam_test_support.h"

using namespace steamtest;
using Clock = std::chrono::steady_clock;
using std::chrono::milliseconds;

namespace {
const std::string kFriendName = "bob.lumabrook.test";
// A frame that waited for the name server would be as long as the lookup; these are several times
// what the longest frame may take on a loaded machine, and a fraction of the lookup.
constexpr milliseconds kLookupDelay{3000}, kLongestFrame{1000};

bool waitUntil(const std::function<bool()>& done, std::chrono::seconds limit = std::chrono::seconds(30)) {
  for (const auto until = Clock::now() + limit; Clock::now() < until;) {
    if (done()) return true;
    std::this_thread::sleep_for(milliseconds(5));
  }
  return done();
}

// The game's frames: what the game does, then its callbacks, paced at `frame`; the longest time
// from one frame's callbacks to the next's is kept.
struct Frames {
  milliseconds frame;
  Clock::duration longestGap{};
  Clock::time_point lastCallbacks{};
  Clock::duration longestWork{};  // the game's part of a frame: what it does and its callbacks
  // Until `done` holds (true) or `limit` passed (false).
  bool run(const std::function<void()>& play, const std::function<bool()>& done, std::chrono::seconds limit) {
    auto next = Clock::now();
    lastCallbacks = next;  // what the test did between runs is no frame
    for (const auto until = next + limit; Clock::now() < until;) {
      const auto begun = Clock::now();
      play();
      const auto now = Clock::now();
      longestGap = std::max(longestGap, now - lastCallbacks);
      lastCallbacks = now;
      SteamAPI_RunCallbacks();
      longestWork = std::max(longestWork, Clock::now() - begun);
      if (done()) return true;
      next += frame;
      std::this_thread::sleep_until(next);
      if (Clock::now() > next + frame) next = Clock::now();
    }
    return false;
  }
  std::string longest() const {
    return std::to_string(std::chrono::duration_cast<milliseconds>(longestGap).count()) + " ms (the game's part " +
           std::to_string(std::chrono::duration_cast<milliseconds>(longestWork).count()) + " ms)";
  }
};

size_t threadCount() {
  size_t n = 0;
  if (DIR* d = opendir("/proc/self/task")) {
    while (dirent* e = readdir(d)) n += e->d_name[0] != '.';
    closedir(d);
  }
  return n;
}

// Alice, on this thread, as the user of her machine.
bool startAlice(const Machines& m) {
  setenv("LUMA_STEAM_ROOT", m.rootA.c_str(), 1);
  useUser("alice");
  return SteamAPI_Init();
}

// A packet numbered `index`, sent to bob; whether the client accepted it.
bool sendNumbered(const Machines& m, int index) {
  unsigned char packet[64] = {};
  std::memcpy(packet, &index, sizeof index);
  return SteamNetworking()->SendP2PPacket(m.bob.steamId(), packet, sizeof packet, k_EP2PSendReliable, 0);
}

// Whether bob said he read all he waited for: his game ends then, and a session it leaves is no
// longer one alice's packets wait on.
bool bobDone() {
  unsigned char packet[64];
  uint32_t size = 0;
  CSteamID from;
  bool done = false;
  while (SteamNetworking()->ReadP2PPacket(packet, sizeof packet, &size, &from, 0))
    done = done || (size == 4 && std::memcmp(packet, "done", 4) == 0);
  return done;
}

std::string bobAt(uint16_t port) { return kFriendName + ":" + std::to_string(port); }

// Runs one test of this program inside the namespaces, the name server's tries `timeoutSeconds`.
void runInside(const std::string& test, int timeoutSeconds) {
  const std::string base = freshRoot("names");
  const std::string conf = base + "/resolv.conf", log = base + "/inside.log";
  ASSERT_TRUE(writeResolvConf(conf, timeoutSeconds));
  if (!nameNamespaceAllowed(conf))
    GTEST_SKIP() << "mount and network namespaces cannot be made here (unshare --mount --net, mount --bind or "
                    "ip link refused); a name server of the test's own cannot stand in for the machine's";
  ProcessSpec spec = inNameNamespace(conf, thisProgram(), {"--gtest_also_run_disabled_tests", "--gtest_filter=InsideNameNamespace.DISABLED_" + test});
  spec.environment.push_back("LUMA_STEAM_ROOT=" + base);
  spec.output = spec.errors = log;
  Process inside;
  ASSERT_TRUE(inside.start(spec));
  const int code = inside.wait("the test " + test + " inside its namespaces", 200);
  const std::string said = readAll(log);
  EXPECT_EQ(code, 0) << said;
  EXPECT_EQ(said.find("[  SKIPPED ]"), std::string::npos) << said;
  if (code == 0) std::printf("%s", said.c_str());
}
}  // namespace

// The name is answered 3 s late. Alice sends bob a packet a frame meanwhile, at 16 and 40 ms
// frames: no frame waits for the name server, every packet is accepted, and once the name is
// answered bob reads them all, in order; no session fails.
TEST(InsideNameNamespace, DISABLED_LateAnswer) {
  if (!insideNameNamespace()) GTEST_SKIP() << "run inside its namespaces by PeerNameLookup.*";
  SlowNameServer server(kFriendName);
  ASSERT_TRUE(server.start()) << "port 53 of the namespace cannot be had";
  constexpr int kPackets = 60;
  for (const int frameMs : {16, 40}) {
    SCOPED_TRACE("frames of " + std::to_string(frameMs) + " ms");
    const std::string base = freshRoot("late" + std::to_string(frameMs));
    Machines m(base, bobAt);
    ASSERT_TRUE(m.ok()) << m.error;
    Process bob;
    ASSERT_TRUE(startDriver(bob, m.rootB, "bob", {"late", m.aliceId(), std::to_string(kPackets), "0"}, base + "/bob.log"));
    ASSERT_TRUE(waitUntil([&] { return m.bobRunning(); })) << "bob's game did not start: " << readAll(base + "/bob.log");
    server.holdFor(kLookupDelay);
    const long given = server.addressesGiven;
    ASSERT_TRUE(startAlice(m)) << SteamAPI_LastInitError();
    int sent = 0, accepted = 0, beforeAnswer = 0;
    bool ended = false;
    {
      FailureCounter failures;
      Frames frames{milliseconds(frameMs)};
      ended = frames.run(
          [&] {
            if (sent == kPackets) return;
            accepted += sendNumbered(m, sent++);
            beforeAnswer += server.addressesGiven == given;
          },
          bobDone, std::chrono::seconds(60));
      std::printf("frames of %d ms, name answered after %lld ms: longest frame gap %s, %d of %d packets sent before\n",
                  frameMs, static_cast<long long>(kLookupDelay.count()), frames.longest().c_str(), beforeAnswer, kPackets);
      EXPECT_LT(frames.longestGap, kLongestFrame) << "a frame waited for the name server";
      EXPECT_EQ(failures.count, 0);
    }
    SteamAPI_Shutdown();
    EXPECT_TRUE(ended) << "bob did not say he read all";
    EXPECT_EQ(bob.wait("bob's game to end", 10), 0) << readAll(base + "/bob.log");
    EXPECT_EQ(accepted, kPackets);
    EXPECT_GT(beforeAnswer, 0) << "no packet was sent while the name was looked up";
  }
}

// The name server never answers (the lookup gives up after 3 s): frames keep their pace and the
// packets accepted meanwhile fail their session, told to the game. Once the server answers again,
// the next attempt asks again, finds bob, and what alice sends then reaches him in order.
TEST(InsideNameNamespace, DISABLED_UnansweredThenAnswered) {
  if (!insideNameNamespace()) GTEST_SKIP() << "run inside its namespaces by PeerNameLookup.*";
  SlowNameServer server(kFriendName);
  ASSERT_TRUE(server.start()) << "port 53 of the namespace cannot be had";
  server.holdUntilReleased();
  const std::string base = freshRoot("unanswered");
  Machines m(base, bobAt);
  ASSERT_TRUE(m.ok()) << m.error;
  ASSERT_TRUE(startAlice(m)) << SteamAPI_LastInitError();
  {
    FailureCounter failures;
    Frames frames{milliseconds(16)};
    int sent = 0, accepted = 0;
    const bool told = frames.run(
        [&] {
          if (sent < 10) accepted += sendNumbered(m, 1000 + sent++);
        },
        [&] { return failures.count > 0; }, std::chrono::seconds(60));
    std::printf("name never answered: longest frame gap %s\n", frames.longest().c_str());
    EXPECT_TRUE(told) << "the packets waiting for a name never answered did not fail their session";
    EXPECT_EQ(accepted, 10);
    EXPECT_LT(frames.longestGap, kLongestFrame) << "a frame waited for the name server";

    constexpr int kPackets = 20;
    Process bob;
    ASSERT_TRUE(startDriver(bob, m.rootB, "bob", {"late", m.aliceId(), std::to_string(kPackets), "0"}, base + "/bob.log"));
    ASSERT_TRUE(waitUntil([&] { return m.bobRunning(); })) << "bob's game did not start: " << readAll(base + "/bob.log");
    const long asked = server.questions;
    server.release();
    FriendGameInfo_t info;
    EXPECT_TRUE(frames.run([] {}, [&] { return SteamFriends()->GetFriendGamePlayed(m.bob.steamId(), &info); },
                           std::chrono::seconds(30)))
        << "bob's name, answered now, was not asked again";
    EXPECT_GT(server.questions, asked);
    const int failedBefore = failures.count;
    sent = accepted = 0;
    EXPECT_TRUE(frames.run(
        [&] {
          if (sent < kPackets) accepted += sendNumbered(m, sent++);
        },
        bobDone, std::chrono::seconds(60)))
        << "bob did not say he read all";
    EXPECT_EQ(accepted, kPackets);
    EXPECT_EQ(failures.count, failedBefore);
    EXPECT_EQ(bob.wait("bob's game to end", 10), 0) << readAll(base + "/bob.log");
    EXPECT_LT(frames.longestGap, kLongestFrame);
  }
  SteamAPI_Shutdown();
}

// A lookup that hangs (20 s tries) when the game shuts down: the shutdown does not wait for it, and
// the lookup, left to end by itself once answered, touches nothing the client freed.
TEST(InsideNameNamespace, DISABLED_ShutdownDuringHungLookup) {
  if (!insideNameNamespace()) GTEST_SKIP() << "run inside its namespaces by PeerNameLookup.*";
  SlowNameServer server(kFriendName);
  ASSERT_TRUE(server.start()) << "port 53 of the namespace cannot be had";
  server.holdUntilReleased();
  const std::string base = freshRoot("hung");
  Machines m(base, bobAt);
  ASSERT_TRUE(m.ok()) << m.error;
  const size_t threadsBefore = threadCount();
  ASSERT_TRUE(startAlice(m)) << SteamAPI_LastInitError();
  Frames frames{milliseconds(16)};
  bool sent = false;
  EXPECT_TRUE(frames.run(
      [&] {
        if (!sent) sent = sendNumbered(m, 0);
      },
      [&] { return server.questions > 0; }, std::chrono::seconds(30)))
      << "bob's name was never asked";
  const auto shutdownStart = Clock::now();
  SteamAPI_Shutdown();
  const auto shutdown = Clock::now() - shutdownStart;
  std::printf("shutdown with a hung lookup: %lld ms\n",
              static_cast<long long>(std::chrono::duration_cast<milliseconds>(shutdown).count()));
  EXPECT_TRUE(sent);
  EXPECT_LT(shutdown, kLongestFrame) << "the shutdown waited for the name server";
  server.release();
  EXPECT_TRUE(waitUntil([&] { return threadCount() == threadsBefore; }))
      << "the lookup left behind did not end once answered: " << threadCount() << " threads, " << threadsBefore << " before";
}

TEST(PeerNameLookup, FramesKeepPaceWhileAFriendsNameIsAnsweredLate) { runInside("LateAnswer", 10); }
TEST(PeerNameLookup, ANameNeverAnsweredFailsTheSessionAndIsAskedAgain) { runInside("UnansweredThenAnswered", 3); }
TEST(PeerNameLookup, ShutdownDoesNotWaitForAHungLookup) { runInside("ShutdownDuringHungLookup", 20); }
