// Two games on the real client (the driver program, each on a machine of its own: a root and a
// listening address), the friend reaching the listener over a relay that stands for his path and
// delays it, with an onlooker beside the listener copying hellos off the wire. A copied hello,
// sent before the friend's own or long after, with both games restarted between, changes nothing
// for the friend; a friend kept out is told; strangers trickling hellos from 253 addresses and a
// friend looping connect, hello, close neither keep a friend out nor take the listener's
// descriptors, and its saves go on.
#include <gtest/gtest.h>
#include <sys/resource.h>

#include <chrono>
#include <fstream>
#include <cstdio>
#include <regex>

#include "steamworks/peer_door.h"
#include "tests/steam/peer_driver_process.h"
#include "tests/steam/peer_machines.h"
#include "tests/steam/peer_relay.h"
#include "tests/steam/peer_scripts.h"
#include "tests/steam/steam_test_support.h"
#include "tests/support/held_port.h"

using namespace steamtest;
using Clock = std::chrono::steady_clock;

namespace {
long number(const std::string& text, const std::string& pattern) {
  std::smatch m;
  return std::regex_search(text, m, std::regex(pattern)) ? std::stol(m[1]) : -1;
}

// Waits until `done` holds; false after `limit`.
bool waitUntil(const std::function<bool()>& done, std::chrono::seconds limit = std::chrono::seconds(30)) {
  for (const auto until = Clock::now() + limit; Clock::now() < until;) {
    if (done()) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  return done();
}
}  // namespace

// Alice's path to bob is slow (0 to 50 ms each way); an onlooker beside bob copies each of her
// hellos and sends it at once, so his copy always comes first. She gets in, every packet she sent
// is answered, and no session fails. And where bob's answers never reach her, she is told: a
// failed session, not packets accepted for ever.
TEST(Onlooker, ACopiedHelloThatArrivesFirstKeepsNoFriendOut) {
  struct Case {
    int delayMs, frameMs;
    bool answersLost;
  } cases[] = {{0, 16, false}, {5, 40, false}, {20, 16, false}, {50, 40, false}, {5, 16, true}};
  struct Run {
    std::string base;
    std::unique_ptr<PeerRelay> relay;
    std::unique_ptr<Machines> machines;
    Process alice, bob;
  };
  std::vector<Run> runs(std::size(cases));
  // The cases run side by side, each pair on machines of its own.
  for (size_t i = 0; i < runs.size(); i++) {
    const Case& c = cases[i];
    Run& r = runs[i];
    r.base = freshRoot("onlooker" + std::to_string(i));
    r.machines = std::make_unique<Machines>(r.base, [&](uint16_t bobPort) {
      r.relay = std::make_unique<PeerRelay>(bobPort, std::chrono::milliseconds(c.delayMs), true);
      if (c.answersLost) r.relay->loseAnswers();
      return "127.0.0.1:" + std::to_string(r.relay->port());
    });
    ASSERT_TRUE(r.machines->ok()) << r.machines->error;
    ASSERT_TRUE(startDriver(r.bob, r.machines->rootB, "bob", {"listen", "9"}, r.base + "/bob.log", {"1000"}));
  }
  for (Run& r : runs) ASSERT_TRUE(waitUntil([&] { return r.machines->bobRunning(); })) << "bob's game started";
  for (size_t i = 0; i < runs.size(); i++) {
    Run& r = runs[i];
    ASSERT_TRUE(startDriver(r.alice, r.machines->rootA, "alice",
                            {"pings", r.machines->bobId(), "3", std::to_string(cases[i].frameMs)}, r.base + "/alice.log",
                            {"1000"}));
  }
  for (size_t i = 0; i < runs.size(); i++) {
    Run& r = runs[i];
    const Case& c = cases[i];
    const int aliceExit = r.alice.wait("alice's pings"), bobExit = r.bob.wait("bob's game");
    const std::string aliceSays = readAll(r.base + "/alice.log"), bobSays = readAll(r.base + "/bob.log");
    std::printf("%d ms each way, %d ms frames%s: %ld hellos copied, %ld copies answered with a challenge\n  alice %s  bob   %s",
                c.delayMs, c.frameMs, c.answersLost ? ", bob's answers lost" : "", r.relay->copiesSent.load(),
                r.relay->copiesAnswered.load(), aliceSays.c_str(), bobSays.c_str());
    EXPECT_EQ(bobExit, 0) << bobSays;
    EXPECT_GT(r.relay->copiesSent.load(), 0) << "the onlooker copied her hellos";
    if (c.answersLost) {
      EXPECT_NE(aliceExit, 0) << aliceSays;
      EXPECT_GE(number(aliceSays, "(\\d+) failures told"), 1) << "she is told she is kept out: " << aliceSays;
    } else {
      EXPECT_EQ(aliceExit, 0) << "every packet she sent is answered, no session failed: " << aliceSays;
    }
  }
}

// Alice's hellos are recorded off the wire; both games stop. Both start again, bob's memory of her
// gone; this time bob's game connects to hers, and she sends 200 packets that bob leaves unread for
// a while. Then hellos recorded earlier are sent to bob from another connection: her hello from
// before the restart (another incarnation of hers, newer than any hello this bob has seen), or the
// same 16 times. Nothing changes for her: bob reads all 200, in order, and no session fails.
TEST(Onlooker, HellosReplayedAfterARestartChangeNothing) {
  for (int copies : {1, 16}) {
    SCOPED_TRACE(std::to_string(copies) + " copies");
    const std::string base = freshRoot("replay");
    std::unique_ptr<PeerRelay> relay;
    Machines m(
        base,
        [&](uint16_t bobPort) {
          relay = std::make_unique<PeerRelay>(bobPort, std::chrono::milliseconds(0), false);
          return "127.0.0.1:" + std::to_string(relay->port());
        },
        true);
    ASSERT_TRUE(m.ok()) << m.error;
    // First meeting: her hellos are recorded.
    Process bob, alice;
    ASSERT_TRUE(startDriver(bob, m.rootB, "bob", {"listen", "3"}, base + "/bob1.log"));
    ASSERT_TRUE(waitUntil([&] { return m.bobRunning(); }));
    ASSERT_TRUE(startDriver(alice, m.rootA, "alice", {"pings", m.bobId(), "1", "16"}, base + "/alice1.log"));
    EXPECT_EQ(alice.wait("alice's first game"), 0) << readAll(base + "/alice1.log");
    EXPECT_EQ(bob.wait("bob's first game"), 0) << readAll(base + "/bob1.log");
    const std::vector<std::string> earlier = relay->hellos();
    ASSERT_FALSE(earlier.empty());

    // Both games again. Her way to him is cut, so his game connects to hers; she sends 200 packets
    // once she sees him, and he reads nothing till the copies were sent and answered.
    {
      HeldLoopbackPort closed;
      relay->setTarget(uint16_t(closed.port()));
    }
    ASSERT_TRUE(startDriver(alice, m.rootA, "alice", {"burst", m.bobId(), "200", "1024", "await"}, base + "/alice2.log"));
    waitUntil([&] { return steamlocal::readPresence(m.rootA, "alice").running; });
    const std::string read = base + "/read";
    ASSERT_TRUE(startDriver(bob, m.rootB, "bob", {"late", m.aliceId(), "200", "60", read}, base + "/bob2.log"));
    ASSERT_TRUE(waitUntil([&] { return readAll(base + "/bob2.log").find("packets waiting") != std::string::npos; }))
        << "her packets wait at bob's";
    for (int i = 0; i < copies; i++) relay->sendCopy(earlier.back(), m.bobPort);
    // Bob's game answered every copy (with its challenge); then he reads.
    ASSERT_TRUE(waitUntil([&] { return relay->copiesAnswered.load() >= copies; })) << "bob answers the copies";
    std::ofstream{read} << "read\n";
    const int aliceExit = alice.wait("alice's burst"), bobExit = bob.wait("bob's late reading");
    const std::string aliceSays = readAll(base + "/alice2.log"), bobSays = readAll(base + "/bob2.log");
    std::printf("%d copies of her hello from before the restart, %ld answered with a challenge\n  alice %s  bob   %s", copies,
                relay->copiesAnswered.load(), aliceSays.c_str(), bobSays.c_str());
    EXPECT_EQ(bobExit, 0) << "bob read all 200 in order: " << bobSays;
    EXPECT_EQ(aliceExit, 0) << aliceSays;
    EXPECT_EQ(number(aliceSays, "failures reported (\\d+)"), 0) << aliceSays;
  }
}

// Strangers hold a thousand connections from 253 addresses, each trickling a hello a byte at a
// time; a friend loops connect, hello, close as fast as he can. Bob's game runs under the usual
// open-file limit of 1,024 and saves four times a second. Alice logs in again and again for three
// seconds, his descriptors stay well below the limit, and every save succeeds.
TEST(Onlooker, TricklingStrangersAndAChurningFriendTakeNeitherLoginsNorSaves) {
  rlimit files{};
  ASSERT_EQ(getrlimit(RLIMIT_NOFILE, &files), 0);
  // Four times the door's slots: enough to keep it full (the bench measures 6,000), few enough for
  // a loaded two-core machine under the sanitizers.
  const size_t strangers = std::min<size_t>(1024, size_t(files.rlim_cur) > 1200 ? size_t(files.rlim_cur) - 1200 : 0);
  if (strangers < 512) GTEST_SKIP() << "the open-file limit (" << files.rlim_cur << ") leaves no room for the strangers";
  struct Case {
    const char* what;
    bool trickle, churn;
  } cases[] = {{"strangers trickling hellos", true, false}, {"a friend looping connect, hello, close", false, true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string base = freshRoot("loris");
    Machines m(base, [](uint16_t bobPort) { return "127.0.0.1:" + std::to_string(bobPort); });
    ASSERT_TRUE(m.ok()) << m.error;
    Process bob;
    // Bob's game listens until the logins are done.
    const std::string done = base + "/done";
    ASSERT_TRUE(startDriver(bob, m.rootB, "bob", {"listen", "600", done}, base + "/bob.log", {std::nullopt, 1024}));
    ASSERT_TRUE(waitUntil([&] { return m.bobRunning(); }));
    steamlocal::KeyPair malloryKeys;
    crypto_sign_keypair(malloryKeys.publicKey, malloryKeys.secretKey);
    const CSteamID alice = m.alice.steamId(), bobId = m.bob.steamId();
    const std::string strangerHello = makeHellos(CSteamID::fromAccount(999), malloryKeys, bobId, m.bobKeys.publicKey, 1)[0];
    SlowHellos trickle(m.bobPort, strangerHello, strangers, 253, std::chrono::milliseconds(250));
    FriendChurn churn(m.bobPort, makeHellos(alice, m.aliceKeys, bobId, m.bobKeys.publicKey, 512));
    if (c.trickle) {
      trickle.start();
      ASSERT_TRUE(waitUntil([&] { return size_t(trickle.opened.load()) >= strangers; })) << "the strangers connected";
    }
    if (c.churn) {
      churn.start();
      ASSERT_TRUE(waitUntil([&] { return churn.hellos.load() >= 1000; })) << "the friend churns";
    }
    // Ten logins at least, and the attack kept up for three seconds, so that bob saves under it.
    int logins = 0, tries = 0;
    for (const auto from = Clock::now(); tries < 10 || Clock::now() - from < std::chrono::seconds(3); tries++)
      logins += friendRoundTrip(m.bobPort, alice, m.aliceKeys, bobId, m.bobKeys.publicKey, std::chrono::seconds(20));
    trickle.stop();
    churn.stop();
    std::ofstream{done} << "done\n";
    const int bobExit = bob.wait("bob's game");
    const std::string says = readAll(base + "/bob.log");
    std::printf("%s: %ld stranger connections, %ld bytes trickled; %ld churned hellos; %d of %d logins\n  bob %s", c.what,
                trickle.opened.load(), trickle.bytes.load(), churn.hellos.load(), logins, tries, says.c_str());
    EXPECT_EQ(logins, tries);
    EXPECT_GE(number(says, "of (\\d+) saves failed"), 4) << "bob saved under the attack";
    EXPECT_EQ(bobExit, 0) << "every save succeeded: " << says;
    const long descriptors = number(says, "at most (\\d+) descriptors open");
    EXPECT_GT(descriptors, 0) << says;
    EXPECT_LE(descriptors, long(1024 / steamlocal::kDoorShareOfDescriptors) + 64) << "the door keeps to its share";
  }
}
