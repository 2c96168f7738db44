// Two games on the real client (the driver program, each on a machine of its own: a root and a
// listening address), the friend reaching the listener over a relay that stands for his path and
// delays it, with an onlooker beside the listener copying hellos off the wire. A copied hello,
// sent before the friend's own or long after, with both games restarted between, changes nothing
// for the friend; a friend kept out is told; a friend's connection that goes unanswered (as one
// the listener's system dropped or keeps queued) does not keep him waiting; strangers trickling
// hellos from 253 addresses and a friend looping connect, hello, close neither keep a friend out
// nor take the listener's descriptors, and its saves go on.
#include <gtest/gtest.h>
#include <sys/resource.h>

#include <chrono>
#include <cstdio>
#include <fstream>
#include <thread>

#include "steamworks/peer_door.h"
#include "steamworks/peer_network.h"
#include "tests/steam/peer_driver_process.h"
#include "tests/steam/peer_machines.h"
#include "tests/steam/peer_relayed_games.h"
#include "tests/steam/peer_scripts.h"
#include "tests/steam/steam_test_support.h"
#include "tests/support/held_port.h"

using namespace steamtest;
using Clock = std::chrono::steady_clock;

// Alice's path to bob is slow (0 to 50 ms each way); an onlooker beside bob copies each of her
// hellos and sends it at once, so his copy always comes first. She gets in, every packet she sent
// is answered, and no session fails. And where bob's answers never reach her, she is told: a
// failed session, not packets accepted for ever.
TEST(Onlooker, ACopiedHelloThatArrivesFirstKeepsNoFriendOut) {
  struct Case {
    int delayMs, frameMs;
    bool answersLost;
  } cases[] = {{0, 16, false}, {5, 40, false}, {20, 16, false}, {50, 40, false}, {5, 16, true}};
  std::vector<RelayedGames> runs(std::size(cases));
  // The cases run side by side, each pair on machines of its own.
  for (size_t i = 0; i < runs.size(); i++) {
    const Case& c = cases[i];
    RelayedGames& r = runs[i];
    r.base = freshRoot("onlooker" + std::to_string(i));
    r.machines = std::make_unique<Machines>(r.base, throughRelay(r.relay, std::chrono::milliseconds(c.delayMs), true));
    ASSERT_TRUE(r.machines->ok()) << r.machines->error;
    if (c.answersLost) r.relay->loseAnswers();
    ASSERT_TRUE(startDriver(r.bob, r.machines->rootB, "bob", {"listen", "600", r.base + "/done"}, r.base + "/bob.log", {"1000"}));
  }
  for (RelayedGames& r : runs) ASSERT_TRUE(waitFor([&] { return r.machines->bobRunning(); })) << "bob's game started";
  for (size_t i = 0; i < runs.size(); i++) {
    RelayedGames& r = runs[i];
    ASSERT_TRUE(startDriver(r.alice, r.machines->rootA, "alice",
                            {"pings", r.machines->bobId(), "3", std::to_string(cases[i].frameMs)}, r.base + "/alice.log",
                            {"1000"}));
  }
  for (size_t i = 0; i < runs.size(); i++) {
    RelayedGames& r = runs[i];
    const Case& c = cases[i];
    const int aliceExit = r.alice.wait("alice's pings");
    std::ofstream{r.base + "/done"} << "done\n";
    const int bobExit = r.bob.wait("bob's game");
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

// The first connections alice's game makes to bob are taken in on his side and never answered, as
// his system does with one it dropped while strangers crowd its queue, or keeps queued. She does
// not wait for them: another connection joins them, she gets in while they still hang, every
// packet is answered and no session fails; the ones left unanswered are closed once she is in, and
// she never holds more than her limit of connections to him. With four held (her limit), she gets
// in once the first one's handshake time is up.
TEST(Logins, AFriendsUnansweredConnectionsAreJoinedByAnother) {
  const int heldCases[] = {1, 3, int(steamlocal::kMaxConnectionsPerPeer)};
  std::vector<RelayedGames> runs(std::size(heldCases));
  for (size_t i = 0; i < runs.size(); i++) {
    RelayedGames& r = runs[i];
    r.base = freshRoot("unanswered" + std::to_string(i));
    r.machines = std::make_unique<Machines>(r.base, throughRelay(r.relay));
    ASSERT_TRUE(r.machines->ok()) << r.machines->error;
    r.relay->holdSilent(heldCases[i]);
    ASSERT_TRUE(startDriver(r.bob, r.machines->rootB, "bob", {"listen", "60", r.base + "/done"}, r.base + "/bob.log"));
  }
  for (RelayedGames& r : runs) ASSERT_TRUE(waitFor([&] { return r.machines->bobRunning(); })) << "bob's game started";
  for (RelayedGames& r : runs)
    ASSERT_TRUE(startDriver(r.alice, r.machines->rootA, "alice", {"pings", r.machines->bobId(), "3", "16"}, r.base + "/alice.log"));
  for (size_t i = 0; i < runs.size(); i++) {
    RelayedGames& r = runs[i];
    SCOPED_TRACE(std::to_string(heldCases[i]) + " of her connections held unanswered");
    const int aliceExit = r.alice.wait("alice's pings");
    std::ofstream{r.base + "/done"} << "done\n";
    const int bobExit = r.bob.wait("bob's game");
    const std::string aliceSays = readAll(r.base + "/alice.log");
    std::printf("%d held: %ld relayed, at most %ld open at once\n  alice %s", heldCases[i], r.relay->relayed.load(),
                r.relay->mostOpen.load(), aliceSays.c_str());
    EXPECT_EQ(aliceExit, 0) << "every packet she sent is answered, no session failed: " << aliceSays;
    EXPECT_EQ(bobExit, 0) << readAll(r.base + "/bob.log");
    EXPECT_TRUE(r.relay->answeredBesideHeld.load()) << "she got in while a connection of hers still hung";
    EXPECT_EQ(number(aliceSays, "(\\d+) connections at the end"), 1) << "the unanswered ones were closed: " << aliceSays;
    EXPECT_LE(r.relay->mostOpen.load(), long(steamlocal::kMaxConnectionsPerPeer));
  }
}

// Alice's hellos are recorded off the wire; both games stop. Both start again, bob's memory of her
// gone; this time bob's game connects to hers, and she sends 200 packets that bob leaves unread for
// a while. Then hellos recorded earlier are sent to bob from another connection: her hello from
// before the restart (another incarnation of hers, newer than any hello this bob has seen), or the
// same 16 times (side by side, each pair on machines of its own). Nothing changes for her: bob
// reads all 200, in order, and no session fails.
TEST(Onlooker, HellosReplayedAfterARestartChangeNothing) {
  const int copyCases[] = {1, 16};
  std::vector<RelayedGames> runs(std::size(copyCases));
  // First meeting: her hellos are recorded.
  for (size_t i = 0; i < runs.size(); i++) {
    RelayedGames& r = runs[i];
    r.base = freshRoot("replay" + std::to_string(i));
    r.machines = std::make_unique<Machines>(r.base, throughRelay(r.relay), true);
    ASSERT_TRUE(r.machines->ok()) << r.machines->error;
    ASSERT_TRUE(startDriver(r.bob, r.machines->rootB, "bob", {"listen", "600", r.base + "/done"}, r.base + "/bob1.log"));
  }
  for (RelayedGames& r : runs) {
    ASSERT_TRUE(waitFor([&] { return r.machines->bobRunning(); }));
    ASSERT_TRUE(startDriver(r.alice, r.machines->rootA, "alice", {"pings", r.machines->bobId(), "1", "16"}, r.base + "/alice1.log"));
  }
  std::vector<std::string> earlier;
  for (RelayedGames& r : runs) {
    EXPECT_EQ(r.alice.wait("alice's first game"), 0) << readAll(r.base + "/alice1.log");
    std::ofstream{r.base + "/done"} << "done\n";
    EXPECT_EQ(r.bob.wait("bob's first game"), 0) << readAll(r.base + "/bob1.log");
    const std::vector<std::string> hellos = r.relay->hellos();
    ASSERT_FALSE(hellos.empty());
    earlier.push_back(hellos.back());
  }

  // Both games again. Her way to him is cut, so his game connects to hers; she sends 200 packets
  // once she sees him, and he reads nothing till the copies were sent and answered.
  for (RelayedGames& r : runs) {
    {
      HeldLoopbackPort closed;
      r.relay->setTarget(uint16_t(closed.port()));
    }
    const Machines& m = *r.machines;
    ASSERT_TRUE(startDriver(r.alice, m.rootA, "alice", {"burst", m.bobId(), "200", "1024", "await"}, r.base + "/alice2.log"));
    waitFor([&] { return steamlocal::readPresence(m.rootA, "alice").running; });
    ASSERT_TRUE(startDriver(r.bob, m.rootB, "bob", {"late", m.aliceId(), "200", "60", r.base + "/read"}, r.base + "/bob2.log"));
  }
  for (size_t i = 0; i < runs.size(); i++) {
    RelayedGames& r = runs[i];
    ASSERT_TRUE(waitFor([&] { return readAll(r.base + "/bob2.log").find("packets waiting") != std::string::npos; }))
        << "her packets wait at bob's";
    for (int k = 0; k < copyCases[i]; k++) r.relay->sendCopy(earlier[i], r.machines->bobPort);
  }
  for (size_t i = 0; i < runs.size(); i++) {
    RelayedGames& r = runs[i];
    SCOPED_TRACE(std::to_string(copyCases[i]) + " copies");
    // Bob's game answered every copy (with its challenge); then he reads.
    ASSERT_TRUE(waitFor([&] { return r.relay->copiesAnswered.load() >= copyCases[i]; })) << "bob answers the copies";
    std::ofstream{r.base + "/read"} << "read\n";
    const int aliceExit = r.alice.wait("alice's burst"), bobExit = r.bob.wait("bob's late reading");
    const std::string aliceSays = readAll(r.base + "/alice2.log"), bobSays = readAll(r.base + "/bob2.log");
    std::printf("%d copies of her hello from before the restart, %ld answered with a challenge\n  alice %s  bob   %s",
                copyCases[i], r.relay->copiesAnswered.load(), aliceSays.c_str(), bobSays.c_str());
    EXPECT_EQ(bobExit, 0) << "bob read all 200 in order: " << bobSays;
    EXPECT_EQ(aliceExit, 0) << aliceSays;
    EXPECT_EQ(number(aliceSays, "failures reported (\\d+)"), 0) << aliceSays;
  }
}

// Strangers hold a thousand connections from 253 addresses, each trickling a hello a byte at a
// time; a friend loops connect, hello, close as fast as he can (each beside a game of its own, side
// by side). Bob's game runs under the usual open-file limit of 1,024 and saves four times a second.
// Alice logs in again and again for three seconds, his descriptors stay well below the limit, and
// every save succeeds.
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
    std::string base = "";
  } cases[] = {{"strangers trickling hellos", true, false}, {"a friend looping connect, hello, close", false, true}};
  for (Case& c : cases) c.base = freshRoot(c.trickle ? "loris" : "churn");
  auto attack = [strangers](const Case& c) {
    SCOPED_TRACE(c.what);
    Machines m(c.base, [](uint16_t bobPort) { return "127.0.0.1:" + std::to_string(bobPort); });
    ASSERT_TRUE(m.ok()) << m.error;
    Process bob;
    // Bob's game listens until the logins are done.
    const std::string done = c.base + "/done";
    ASSERT_TRUE(startDriver(bob, m.rootB, "bob", {"listen", "600", done}, c.base + "/bob.log", {std::nullopt, 1024}));
    ASSERT_TRUE(waitFor([&] { return m.bobRunning(); }));
    steamlocal::KeyPair malloryKeys;
    crypto_sign_keypair(malloryKeys.publicKey, malloryKeys.secretKey);
    const CSteamID alice = m.alice.steamId(), bobId = m.bob.steamId();
    const std::string strangerHello = makeHellos(CSteamID::fromAccount(999), malloryKeys, bobId, m.bobKeys.publicKey, 1)[0];
    SlowHellos trickle(m.bobPort, strangerHello, strangers, 253, std::chrono::milliseconds(250));
    FriendChurn churn(m.bobPort, makeHellos(alice, m.aliceKeys, bobId, m.bobKeys.publicKey, 512));
    if (c.trickle) {
      trickle.start();
      ASSERT_TRUE(waitFor([&] { return size_t(trickle.opened.load()) >= strangers; })) << "the strangers connected";
    }
    if (c.churn) {
      churn.start();
      ASSERT_TRUE(waitFor([&] { return churn.hellos.load() >= 1000; })) << "the friend churns";
    }
    // Ten logins at least, and the attack kept up for three seconds, so that bob saves under it.
    int logins = 0, tries = 0;
    for (const auto from = Clock::now(); tries < 10 || Clock::now() - from < std::chrono::seconds(3); tries++)
      logins += friendRoundTrip(m.bobPort, alice, m.aliceKeys, bobId, m.bobKeys.publicKey, std::chrono::seconds(20));
    trickle.stop();
    churn.stop();
    std::ofstream{done} << "done\n";
    const int bobExit = bob.wait("bob's game");
    const std::string says = readAll(c.base + "/bob.log");
    std::printf("%s: %ld stranger connections, %ld bytes trickled; %ld churned hellos; %d of %d logins\n  bob %s", c.what,
                trickle.opened.load(), trickle.bytes.load(), churn.hellos.load(), logins, tries, says.c_str());
    EXPECT_EQ(logins, tries);
    EXPECT_GE(number(says, "of (\\d+) saves failed"), 4) << "bob saved under the attack";
    EXPECT_EQ(bobExit, 0) << "every save succeeded: " << says;
    const long descriptors = number(says, "at most (\\d+) descriptors open");
    EXPECT_GT(descriptors, 0) << says;
    EXPECT_LE(descriptors, long(1024 / steamlocal::kDoorShareOfDescriptors) + 64) << "the door keeps to its share";
  };
  std::vector<std::thread> sideBySide;
  for (const Case& c : cases) sideBySide.emplace_back(attack, std::cref(c));
  for (std::thread& t : sideBySide) t.join();
}
