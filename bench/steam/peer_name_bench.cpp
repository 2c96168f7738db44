// The game's frames while a friend's host name is looked up from a name server that never answers
// (the system's usual tries: 5 s, twice): the client on this thread, 16 ms frames for SECONDS
// (30 unless given), a packet a frame to the friend; prints the longest gap from one frame's
// callbacks to the next's, the 99th percentile, the frames run and the sessions told failed. Runs
// itself again in mount and network namespaces of its own, where /etc/resolv.conf names a name
// server it serves.
// usage: peer_name_bench [SECONDS]
#include <stdlib.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "steamworks/disk_files.h"
#include "steamworks/steam_api.h"
#include "tests/steam/peer_machines.h"
#include "tests/steam/slow_name_server.h"

using namespace steamtest;
using Clock = std::chrono::steady_clock;

namespace {
struct Failures {
  int count = 0;
  CCallback<Failures, P2PSessionConnectFail_t> callback;
  Failures() {
    callback.Bind(this, &Failures::on);
    callback.Register();
  }
  void on(P2PSessionConnectFail_t*) { count++; }
};

int measure(double seconds) {
  SlowNameServer server("bob.lumabrook.test");
  if (!server.start()) {
    std::fprintf(stderr, "port 53 of the namespace cannot be had\n");
    return 1;
  }
  server.holdUntilReleased();
  char folder[] = "/tmp/peer-name-bench-XXXXXX";
  if (!mkdtemp(folder)) return 1;
  Machines m(folder, [](uint16_t port) { return "bob.lumabrook.test:" + std::to_string(port); });
  if (!m.ok()) {
    std::fprintf(stderr, "cannot make the users: %s\n", m.error.c_str());
    return 1;
  }
  setenv("LUMA_STEAM_ROOT", m.rootA.c_str(), 1);
  setenv("LUMA_STEAM_USER", "alice", 1);
  if (!SteamAPI_Init()) {
    std::fprintf(stderr, "init failed: %s\n", SteamAPI_LastInitError());
    return 1;
  }
  std::vector<double> gaps;
  int accepted = 0, frames = 0;
  {
    Failures failures;
    const auto frame = std::chrono::milliseconds(16);
    const auto start = Clock::now();
    auto next = start, last = start;
    unsigned char packet[64] = {};
    while (Clock::now() - start < std::chrono::duration<double>(seconds)) {
      std::memcpy(packet, &frames, sizeof frames);
      accepted += SteamNetworking()->SendP2PPacket(m.bob.steamId(), packet, sizeof packet, k_EP2PSendReliable, 0);
      const auto now = Clock::now();
      frames++;
      gaps.push_back(std::chrono::duration<double, std::milli>(now - last).count());
      last = now;
      SteamAPI_RunCallbacks();
      next += frame;
      std::this_thread::sleep_until(next);
      if (Clock::now() > next + frame) next = Clock::now();
    }
    std::sort(gaps.begin(), gaps.end());
    const double longest = gaps.empty() ? 0 : gaps.back(), p99 = gaps.empty() ? 0 : gaps[gaps.size() * 99 / 100];
    std::printf("name server never answering, 16 ms frames for %.0f s: longest frame gap %.1f ms, 99th percentile "
                "%.1f ms, %d frames, %d packets accepted, %d sessions told failed, %ld questions asked\n",
                seconds, longest, p99, frames, accepted, failures.count, long(server.questions));
  }
  const auto shutdownStart = Clock::now();
  SteamAPI_Shutdown();
  std::printf("shutdown: %.1f ms\n", std::chrono::duration<double, std::milli>(Clock::now() - shutdownStart).count());
  server.release();
  steamlocal::removeTree(folder);
  std::fflush(stdout);
  return 0;
}
}  // namespace

int main(int argc, char** argv) {
  const double seconds = argc > 1 ? std::atof(argv[1]) : 30;
  if (insideNameNamespace()) return measure(seconds);
  char folder[] = "/tmp/peer-name-bench-conf-XXXXXX";
  if (!mkdtemp(folder)) return 1;
  const std::string conf = std::string(folder) + "/resolv.conf";
  if (!writeResolvConf(conf, 5, 2) || !nameNamespaceAllowed(conf)) {
    std::fprintf(stderr, "mount and network namespaces cannot be made here (unshare --mount --net refused)\n");
    return 1;
  }
  Process inside;
  if (!inside.start(inNameNamespace(conf, thisProgram(), {std::to_string(seconds)}))) return 1;
  const int code = inside.wait("the bench inside its namespaces", seconds + 120);
  std::remove(conf.c_str());
  ::rmdir(folder);
  return code;
}
