// How long friends 0, 50 and 300 ms away (one way, through delaying relays, each at an address of
// his own) take to get into a listening game (the test driver, under an open-file limit of 1,024)
// beside crowds of connections, and what a friend looping his handshakes costs its thread:
//   fresh     600 new connections a second from 127.0.0.2-254, saying nothing
//   one       5,000 silent connections from one address, 127.0.0.2 (640 a second, kept fresh: the
//             oldest closed for the next)
//   own       the same from the friends' own address, 127.0.0.1
//   slow      6,000 connections from 127.0.0.2-254 trickling hellos a byte every 250 ms
//   loop      a friend completing his handshake in a loop: each connection closed at once, each
//             from a game of his own; held 16 ms (a frame, so that it reaches the game), each from
//             a game of his own; held 16 ms, all from one game
// For each, every friend's game is started anew LOGINS times (default 5) while the crowd goes on:
// its first answer (a handshake and a round trip through the relay: four times the delay, and the
// frames), median and longest, and the runs not in. Then the listener's callbacks as CPU of its
// thread (on average, and in its costliest second) and its door's CPU a second.
// usage: peer_crowd_bench [fresh|one|own|slow|loop]... [--logins N]
#include <dirent.h>
#include <sys/resource.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <iterator>
#include <memory>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "tests/steam/peer_driver_process.h"
#include "tests/steam/peer_relayed_games.h"
#include "tests/steam/peer_scripts.h"
#include "tests/support/child_process.h"

using namespace steamtest;
using Clock = std::chrono::steady_clock;

namespace {
constexpr double kDriverLimit = 120;
const std::vector<int> kDelaysMs = {0, 50, 300};
const std::vector<int> kOwnAddresses = {257, 258, 259};
const std::vector<int> kCrowdsAddress = {1, 1, 1};

struct Attack {
  std::function<void(FarFriends&)> start;
  std::function<bool()> underWay;
  std::function<std::string()> stop;  // what it did
};

std::string freshBase(const std::string& tag) {
  static int made = 0;
  const std::string base = "/tmp/peer_crowd_bench." + std::to_string(getpid()) + "." + tag + std::to_string(made++);
  const std::string command = "rm -rf '" + base + "' && mkdir -p '" + base + "'";
  return std::system(command.c_str()) == 0 ? base : "";
}

bool waitUntil(const std::function<bool()>& done, std::chrono::seconds limit = std::chrono::seconds(60)) {
  for (const auto until = Clock::now() + limit; Clock::now() < until;) {
    if (done()) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  return done();
}

// The CPU seconds of a thread of another process, by its name; -1 when it is not found.
double threadCpuSeconds(pid_t process, const std::string& name) {
  const std::string tasks = "/proc/" + std::to_string(process) + "/task";
  std::unique_ptr<DIR, int (*)(DIR*)> dir(opendir(tasks.c_str()), closedir);
  while (dir) {
    const dirent* e = readdir(dir.get());
    if (!e) break;
    if (e->d_name[0] == '.') continue;
    std::string comm;
    std::ifstream in(tasks + "/" + e->d_name + "/comm");
    std::getline(in, comm);
    if (comm != name) continue;
    std::ifstream stat(tasks + "/" + e->d_name + "/stat");
    std::string text((std::istreambuf_iterator<char>(stat)), std::istreambuf_iterator<char>());
    // utime and stime: the 14th and 15th fields, after the name in parentheses.
    std::istringstream fields(text.substr(text.rfind(')') + 2));
    std::string skip;
    for (int i = 0; i < 11; i++) fields >> skip;
    long user = 0, system = 0;
    fields >> user >> system;
    return double(user + system) / double(sysconf(_SC_CLK_TCK));
  }
  return -1;
}

void run(const char* what, const Attack& attack, const std::vector<int>& hosts, int logins, const DriverSettings& friendSettings = {}) {
  std::printf("== %s\n", what);
  const std::string base = freshBase("crowd");
  FarFriends far(base, kDelaysMs, hosts);
  if (!far.ok()) {
    std::printf("cannot make the users: %s\n", far.error.c_str());
    return;
  }
  Process bob;
  const std::string done = base + "/done";
  startDriver(bob, far.bob.root, "bob", {"listen", "600", done}, base + "/bob.log", {std::nullopt, 1024});
  waitUntil([&] { return far.bobRunning(); });
  attack.start(far);
  if (!waitUntil(attack.underWay)) std::printf("the attack did not get under way\n");
  const double doorBefore = threadCpuSeconds(bob.pid(), "peer door");
  const auto begun = Clock::now();
  std::vector<std::vector<double>> firsts(far.friends.size());
  std::vector<int> out(far.friends.size(), 0);
  for (int round = 0; round < logins; round++) {
    for (FarFriends::Friend& f : far.friends)
      startDriver(f.game, f.user.root, f.user.profile.name, {"pings", far.bob.id(), "1", "16"}, f.log, friendSettings);
    for (size_t i = 0; i < far.friends.size(); i++) {
      FarFriends::Friend& f = far.friends[i];
      const int exit = f.game.wait("a friend's game", kDriverLimit);
      const double first = number(readAll(f.log), "first answer after ([0-9.]+) s");
      if (exit == 0 && first >= 0) firsts[i].push_back(first);
      else out[i]++;
    }
  }
  const double doorCpu = threadCpuSeconds(bob.pid(), "peer door") - doorBefore;
  const double seconds = std::chrono::duration<double>(Clock::now() - begun).count();
  const std::string did = attack.stop();
  std::ofstream{done} << "done\n";
  bob.wait("bob's game", kDriverLimit);
  for (size_t i = 0; i < far.friends.size(); i++) {
    std::vector<double>& t = firsts[i];
    std::sort(t.begin(), t.end());
    std::printf("%3d ms away (round trips %.3f s): in %zu of %d, first answer median %.3f s, longest %.3f s\n",
                far.friends[i].delayMs, 4 * far.friends[i].delayMs / 1000.0, t.size(), logins,
                t.empty() ? -1 : t[t.size() / 2], t.empty() ? -1 : t.back());
  }
  const std::string says = readAll(base + "/bob.log");
  std::printf("listener: callbacks CPU %.3f ms a frame on average, %.3f ms in the costliest second, %.3f ms at most; "
              "door %.0f ms of CPU a second; %s\n",
              number(says, "CPU ([0-9.]+) ms a frame on average"), number(says, "([0-9.]+) ms a frame in the costliest second"),
              number(says, "([0-9.]+) ms at most, [0-9.]+ ms a frame in the costliest"), doorCpu * 1000 / seconds,
              did.c_str());
  std::fflush(stdout);
}

Attack silentCrowd(int firstHost, int hosts, double perSecond, size_t mostOpen, long before) {
  auto crowd = std::make_shared<std::unique_ptr<SilentCrowd>>();
  return {[=](FarFriends& far) {
            *crowd = std::make_unique<SilentCrowd>(far.bobPort, firstHost, hosts, perSecond, mostOpen);
            (*crowd)->start();
          },
          [=] { return (*crowd)->opened.load() >= before; },
          [=] {
            (*crowd)->stop();
            return std::to_string((*crowd)->opened.load()) + " silent connections opened, " +
                   std::to_string((*crowd)->closedOnThem.load()) + " closed by the listener";
          }};
}

Attack slowHellos(size_t strangers) {
  auto trickle = std::make_shared<std::unique_ptr<SlowHellos>>();
  return {[=](FarFriends& far) {
            steamlocal::KeyPair mallory;
            crypto_sign_keypair(mallory.publicKey, mallory.secretKey);
            const std::string hello =
                makeHellos(CSteamID::fromAccount(999), mallory, far.bob.profile.steamId(), far.bob.keys.publicKey, 1)[0];
            *trickle = std::make_unique<SlowHellos>(far.bobPort, hello, strangers, 253, std::chrono::milliseconds(250));
            (*trickle)->start();
          },
          [=] { return size_t((*trickle)->opened.load()) >= strangers; },
          [=] {
            (*trickle)->stop();
            return std::to_string((*trickle)->opened.load()) + " stranger connections opened";
          }};
}

Attack handshakeLoop(bool gameEach, int holdMs) {
  auto loop = std::make_shared<std::unique_ptr<HandshakeLoop>>();
  auto begun = std::make_shared<Clock::time_point>();
  return {[=](FarFriends& far) {
            MachineUser carol;
            std::string error;
            if (!makeUser(far.bob.root + "/../carol", "carol", "", carol, error) ||
                !recordFriend(far.bob, carol, "carol", far.nobody.address(), error)) {
              std::printf("cannot make carol: %s\n", error.c_str());
              return;
            }
            *loop = std::make_unique<HandshakeLoop>(far.bobPort, carol.profile.steamId(), carol.keys, far.bob.profile.steamId(),
                                                    far.bob.keys.publicKey, gameEach, std::chrono::milliseconds(holdMs), 64);
            (*loop)->start();
            *begun = Clock::now();
          },
          [=] { return *loop && (*loop)->completed.load() >= 200; },
          [=] {
            if (!*loop) return std::string("no loop");
            (*loop)->stop();
            const double seconds = std::chrono::duration<double>(Clock::now() - *begun).count();
            char line[128];
            std::snprintf(line, sizeof line, "the friend's loop: %.0f handshakes a second", double((*loop)->completed.load()) / seconds);
            return std::string(line);
          }};
}
}  // namespace

int main(int argc, char** argv) {
  runChildIfAsked(argc, argv);
  if (sodium_init() < 0) return 1;
  rlimit files{};
  getrlimit(RLIMIT_NOFILE, &files);
  files.rlim_cur = files.rlim_max;
  setrlimit(RLIMIT_NOFILE, &files);
  std::vector<std::string> parts;
  int logins = 5;
  for (int i = 1; i < argc; i++) {
    const std::string arg = argv[i];
    if (arg == "--logins" && i + 1 < argc) logins = std::max(1, std::atoi(argv[++i]));
    else parts.push_back(arg);
  }
  if (parts.empty()) parts = {"fresh", "one", "own", "slow", "loop"};
  for (const std::string& part : parts) {
    if (part == "fresh") {
      run("600 fresh silent connections a second from 127.0.0.2-254", silentCrowd(2, 253, 600, 6000, 1000), kOwnAddresses, logins);
    } else if (part == "one") {
      run("5,000 silent connections from 127.0.0.2", silentCrowd(2, 1, 640, 5000, 5000), kOwnAddresses, logins);
    } else if (part == "own") {
      run("5,000 silent connections from the friends' own address (their dead time 4 s)", silentCrowd(1, 1, 640, 5000, 5000),
          kCrowdsAddress, logins, {"1000"});
    } else if (part == "slow") {
      if (files.rlim_cur < 7200) std::printf("== slow: the open-file limit (%llu) is too low\n", (unsigned long long)files.rlim_cur);
      else run("6,000 slow hellos from 127.0.0.2-254", slowHellos(6000), kOwnAddresses, logins);
    } else if (part == "loop") {
      run("a friend's handshake loop, closed at once, a game of his own each time", handshakeLoop(true, 0), kOwnAddresses, logins);
      run("a friend's handshake loop, held a frame, a game of his own each time", handshakeLoop(true, 16), kOwnAddresses, logins);
      run("a friend's handshake loop, held a frame, one game of his", handshakeLoop(false, 16), kOwnAddresses, logins);
    } else {
      std::fprintf(stderr, "usage: peer_crowd_bench [fresh|one|own|slow|loop]... [--logins N]\n");
      return 2;
    }
  }
  return 0;
}
