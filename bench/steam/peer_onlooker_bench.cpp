// What an onlooker, strangers and a hostile friend can do to a friend's logins and to a listening
// game, two real games on the client library (the test driver program, each user on a "machine"
// of his own, on loopback):
//   onlooker  the friend's path delayed 0, 5, 20 and 50 ms each way by a relay, an onlooker beside
//             the listener copying each hello and sending it first: when the friend first got an
//             answer, and his packets accepted, answered and told failed
//   replay    a hello recorded before both games restarted, sent again while the friend's 200
//             packets wait unread: how many the listener lost
//   loris     2,048 and 6,000 connections from 127.0.0.2-254 trickling hellos a byte at a time:
//             how long a friend's login takes (handshake and a round trip), 20 times
//   churn     a friend looping connect, hello, close: his rate, the listener's callback time a frame,
//             its frame rate, its most descriptors open (limit 1,024), and its saves
// usage: peer_onlooker_bench [onlooker|replay|loris|churn]... (all when none given)
#include <signal.h>
#include <sys/resource.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <memory>
#include <regex>
#include <string>
#include <thread>
#include <vector>

#include "tests/steam/peer_driver_process.h"
#include "tests/steam/peer_machines.h"
#include "tests/steam/peer_relay.h"
#include "tests/steam/peer_scripts.h"
#include "tests/support/child_process.h"

using namespace steamtest;
using Clock = std::chrono::steady_clock;

namespace {
constexpr double kDriverLimit = 120;

std::string freshBase(const std::string& tag) {
  static int made = 0;
  const std::string base = "/tmp/peer_onlooker_bench." + std::to_string(getpid()) + "." + tag + std::to_string(made++);
  std::string command = "rm -rf '" + base + "' && mkdir -p '" + base + "'";
  return std::system(command.c_str()) == 0 ? base : "";
}

bool waitUntil(const std::function<bool()>& done, std::chrono::seconds limit = std::chrono::seconds(30)) {
  for (const auto until = Clock::now() + limit; Clock::now() < until;) {
    if (done()) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  return done();
}

std::string firstLine(const std::string& text) { return text.substr(0, text.find('\n')); }

void onlooker() {
  std::printf("== a copying onlooker beside the listener; the friend's path delayed each way\n");
  const int delays[] = {0, 5, 20, 50};
  struct Run {
    std::string base;
    std::unique_ptr<PeerRelay> relay;
    std::unique_ptr<Machines> machines;
    Process alice, bob;
  };
  std::vector<Run> runs(std::size(delays));
  for (size_t i = 0; i < runs.size(); i++) {
    Run& r = runs[i];
    r.base = freshBase("onlooker");
    r.machines = std::make_unique<Machines>(r.base, [&](uint16_t bobPort) {
      r.relay = std::make_unique<PeerRelay>(bobPort, std::chrono::milliseconds(delays[i]), true);
      return "127.0.0.1:" + std::to_string(r.relay->port());
    });
    if (!r.machines->ok()) {
      std::printf("cannot make the users: %s\n", r.machines->error.c_str());
      return;
    }
    startDriver(r.bob, r.machines->rootB, "bob", {"listen", "34"}, r.base + "/bob.log");
  }
  for (Run& r : runs) waitUntil([&] { return r.machines->bobRunning(); });
  for (Run& r : runs)
    startDriver(r.alice, r.machines->rootA, "alice", {"pings", r.machines->bobId(), "20", "16"}, r.base + "/alice.log");
  for (size_t i = 0; i < runs.size(); i++) {
    Run& r = runs[i];
    r.alice.wait("alice's pings", kDriverLimit);
    r.bob.wait("bob's game", kDriverLimit);
    std::printf("%2d ms: %s; %ld hellos copied, %ld copies answered\n", delays[i],
                firstLine(readAll(r.base + "/alice.log")).c_str(), r.relay->copiesSent.load(), r.relay->copiesAnswered.load());
  }
}

void replay() {
  std::printf("== a hello recorded before both games restarted, sent again while 200 packets wait unread\n");
  const std::string base = freshBase("replay");
  std::unique_ptr<PeerRelay> relay;
  Machines m(
      base,
      [&](uint16_t bobPort) {
        relay = std::make_unique<PeerRelay>(bobPort, std::chrono::milliseconds(0), false);
        return "127.0.0.1:" + std::to_string(relay->port());
      },
      true);
  if (!m.ok()) return;
  Process bob, alice;
  startDriver(bob, m.rootB, "bob", {"listen", "3"}, base + "/bob1.log");
  waitUntil([&] { return m.bobRunning(); });
  startDriver(alice, m.rootA, "alice", {"pings", m.bobId(), "1", "16"}, base + "/alice1.log");
  alice.wait("alice's first game", kDriverLimit);
  bob.wait("bob's first game", kDriverLimit);
  const std::vector<std::string> earlier = relay->hellos();
  if (earlier.empty()) return;
  // Her way to him cut: his game connects to hers, as after a restart either may.
  {
    HeldLoopbackPort closed;
    relay->setTarget(uint16_t(closed.port()));
  }
  startDriver(alice, m.rootA, "alice", {"burst", m.bobId(), "200", "1024", "await"}, base + "/alice2.log");
  waitUntil([&] { return steamlocal::readPresence(m.rootA, "alice").running; });
  startDriver(bob, m.rootB, "bob", {"late", m.aliceId(), "200", "60", base + "/read"}, base + "/bob2.log");
  waitUntil([&] { return readAll(base + "/bob2.log").find("packets waiting") != std::string::npos; });
  relay->sendCopy(earlier.back(), m.bobPort);
  waitUntil([&] { return relay->copiesAnswered.load() >= 1; });
  std::ofstream{base + "/read"} << "read\n";
  alice.wait("alice's burst", kDriverLimit);
  bob.wait("bob's late reading", kDriverLimit);
  const std::string listener = readAll(base + "/bob2.log");
  std::printf("listener: %s\nfriend:   %s\n", listener.substr(listener.find("late: ", 8)).c_str(),
              firstLine(readAll(base + "/alice2.log")).c_str());
}

void loris() {
  rlimit files{};
  getrlimit(RLIMIT_NOFILE, &files);
  files.rlim_cur = files.rlim_max;
  setrlimit(RLIMIT_NOFILE, &files);
  for (size_t strangers : {size_t(2048), size_t(6000)}) {
    std::printf("== %zu connections from 253 addresses trickling hellos a byte every 250 ms\n", strangers);
    if (files.rlim_cur < strangers + 256) {
      std::printf("the open-file limit (%llu) is too low\n", (unsigned long long)files.rlim_cur);
      continue;
    }
    const std::string base = freshBase("loris");
    Machines m(base, [](uint16_t bobPort) { return "127.0.0.1:" + std::to_string(bobPort); });
    if (!m.ok()) return;
    Process bob;
    startDriver(bob, m.rootB, "bob", {"listen", "600", base + "/done"}, base + "/bob.log", {std::nullopt, 1024});
    waitUntil([&] { return m.bobRunning(); });
    steamlocal::KeyPair mallory;
    crypto_sign_keypair(mallory.publicKey, mallory.secretKey);
    const CSteamID alice = m.alice.steamId(), bobId = m.bob.steamId();
    SlowHellos trickle(m.bobPort, makeHellos(CSteamID::fromAccount(999), mallory, bobId, m.bobKeys.publicKey, 1)[0], strangers,
                       253, std::chrono::milliseconds(250));
    trickle.start();
    waitUntil([&] { return size_t(trickle.opened.load()) >= strangers; });
    std::this_thread::sleep_for(std::chrono::seconds(2));  // the trickle under way
    std::vector<double> times;
    int failed = 0;
    for (int i = 0; i < 20; i++) {
      const auto start = Clock::now();
      if (friendRoundTrip(m.bobPort, alice, m.aliceKeys, bobId, m.bobKeys.publicKey, std::chrono::seconds(30)))
        times.push_back(std::chrono::duration<double>(Clock::now() - start).count());
      else
        failed++;
    }
    const long opened = trickle.opened.load();
    trickle.stop();
    std::ofstream{base + "/done"} << "done\n";
    bob.wait("bob's game", kDriverLimit);
    std::sort(times.begin(), times.end());
    std::printf("logins: %zu of 20, shortest %.3f s, median %.3f s, longest %.3f s (%d failed); %ld stranger connections made\n",
                times.size(), times.empty() ? 0 : times.front(), times.empty() ? 0 : times[times.size() / 2],
                times.empty() ? 0 : times.back(), failed, opened);
  }
}

void churn() {
  std::printf("== a friend looping connect, hello, close; the listener at 60 fps, 1,024 files, saving 4 times a second\n");
  const std::string base = freshBase("churn");
  Machines m(base, [](uint16_t bobPort) { return "127.0.0.1:" + std::to_string(bobPort); });
  if (!m.ok()) return;
  Process quietBob, bob;
  startDriver(quietBob, m.rootB, "bob", {"listen", "5"}, base + "/quiet.log", {std::nullopt, 1024});
  quietBob.wait("bob's game without churn", kDriverLimit);
  std::printf("no churn:  %s\n", firstLine(readAll(base + "/quiet.log")).c_str());
  startDriver(bob, m.rootB, "bob", {"listen", "10"}, base + "/bob.log", {std::nullopt, 1024});
  waitUntil([&] { return m.bobRunning(); });
  FriendChurn loop(m.bobPort, makeHellos(m.alice.steamId(), m.aliceKeys, m.bob.steamId(), m.bobKeys.publicKey, 4096), 256);
  const auto start = Clock::now();
  loop.start();
  bob.wait("bob's game", kDriverLimit);
  loop.stop();
  const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
  std::printf("churning:  %s\nthe friend: %.0f hellos a second\n", firstLine(readAll(base + "/bob.log")).c_str(),
              double(loop.hellos.load()) / seconds);
}
}  // namespace

int main(int argc, char** argv) {
  runChildIfAsked(argc, argv);
  if (sodium_init() < 0) return 1;
  std::vector<std::string> parts(argv + 1, argv + argc);
  if (parts.empty()) parts = {"onlooker", "replay", "loris", "churn"};
  for (const std::string& part : parts) {
    if (part == "onlooker") onlooker();
    else if (part == "replay") replay();
    else if (part == "loris") loris();
    else if (part == "churn") churn();
    else {
      std::fprintf(stderr, "usage: peer_onlooker_bench [onlooker|replay|loris|churn]...\n");
      return 2;
    }
    std::fflush(stdout);
  }
  return 0;
}
