// Figures of the local Steam client: cloud writes (atomic, synced) and peer-to-peer throughput of
// full-size packets between two processes on one machine. Uses a scratch root under /tmp.
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "steamworks/disk_files.h"
#include "steamworks/friends_store.h"
#include "steamworks/steam_api.h"
#include "tests/support/child_process.h"

using Clock = std::chrono::steady_clock;
using namespace steamlocal;

namespace {
// Size of every packet Alice sends. It is also the receiver's buffer size, so each packet fits in
// one read.
constexpr uint32_t kPacket = 262148;
constexpr int kPackets = 200;

// Wall time from since to now, in seconds.
double seconds(Clock::time_point since) { return std::chrono::duration<double>(Clock::now() - since).count(); }

// Bob's game: takes every packet from the sender (its argument, a Steam id), then says "done".
LUMA_CHILD(receiveAll) {
  // Argument 0 is the Steam id that main passes as Alice's id. Only packets from her session are
  // accepted below.
  const CSteamID sender(uint64_t(child.integer(0)));
  if (!SteamAPI_Init()) return 1;
  SteamNetworking()->AcceptP2PSessionWithUser(sender);
  std::vector<unsigned char> buffer(kPacket);
  int got = 0;
  // Only counts packets and never looks at their contents. Each pass runs callbacks and then
  // drains every packet that is ready.
  while (got < kPackets) {
    SteamAPI_RunCallbacks();
    uint32_t size;
    CSteamID from;
    while (SteamNetworking()->ReadP2PPacket(buffer.data(), kPacket, &size, &from, 0)) got++;
  }
  // This reply is what ends the timing loop in main.
  SteamNetworking()->SendP2PPacket(sender, "done", 4, k_EP2PSendReliable, 0);
  // Keeps running callbacks for about half a second (500 × 1 ms) after replying, so the reply has
  // time to go out before shutdown.
  for (int i = 0; i < 500; i++) {
    SteamAPI_RunCallbacks();
    usleep(1000);
  }
  SteamAPI_Shutdown();
  return 0;
}
}  // namespace

int main(int argc, char** argv) {
  runChildIfAsked(argc, argv);
  // The process id in the path keeps runs that happen at the same time from sharing a root.
  std::string root = "/tmp/luma-steam-bench-" + std::to_string(getpid());
  // Set before the profiles are made and before Bob's game starts, so both processes use the same
  // root.
  setenv("LUMA_STEAM_ROOT", root.c_str(), 1);
  Profile alice, bob;
  std::string error;
  bool made = false;
  // Sets up friendship in both directions. The || stops at the first failing step, and error then
  // holds that step's message.
  if (!openProfile(root, "alice", alice, error) || !openProfile(root, "bob", bob, error) ||
      !addLocalFriend(root, "alice", "bob", made, error) || !addLocalFriend(root, "bob", "alice", made, error)) {
    std::fprintf(stderr, "set-up failed: %s\n", error.c_str());
    return 1;
  }
  setenv("LUMA_STEAM_USER", "alice", 1);
  Child bobGame;
  // Bob's game runs as bob, with Alice's id as its only argument.
  if (!bobGame.start(receiveAll, {steamUser("bob")}, {alice.steamId().ConvertToUint64()})) return 1;
  // Waits until Bob's presence shows him running, so no packet is sent before he can accept it.
  // Stops if his game has already ended.
  while (!readPresence(root, "bob").running) {
    if (!bobGame.running()) {
      std::fprintf(stderr, "bob's game ended before it started\n");
      return 1;
    }
    usleep(1000);
  }
  if (!SteamAPI_Init()) return 1;

  // 65536 bytes is the 64 KiB in the printed label.
  std::string save(65536, 's');
  auto start = Clock::now();
  for (int i = 0; i < 100; i++) SteamRemoteStorage()->FileWrite("lumabrook.sav", save.data(), int32_t(save.size()));
  // Total seconds × 1000 / 100 writes gives milliseconds per write.
  std::printf("cloud write of 64 KiB (atomic, synced): %.2f ms each\n", seconds(start) * 1000 / 100);

  std::vector<unsigned char> packet(kPacket, 7);
  start = Clock::now();
  int sent = 0;
  bool done = false;
  while (!done) {
    // A send that fails does not count, so the same packet is tried again on the next pass.
    if (sent < kPackets && SteamNetworking()->SendP2PPacket(bob.steamId(), packet.data(), kPacket, k_EP2PSendReliable, 0))
      sent++;
    SteamAPI_RunCallbacks();
    uint32_t size;
    CSteamID from;
    char reply[8];
    while (SteamNetworking()->ReadP2PPacket(reply, sizeof reply, &size, &from, 0)) done = true;
  }
  // The time includes waiting for "done", so it covers delivery and not just sending. For example,
  // 200 × 262148 = 52,429,600 bytes in 0.5 s prints 104.9 MB/s.
  double t = seconds(start);
  std::printf("peer-to-peer, %d packets of %u bytes: %.3f s, %.1f MB/s (encrypted, one machine)\n", kPackets, kPacket,
              t, kPackets * double(kPacket) / t / 1e6);
  SteamAPI_Shutdown();
  // Waits for Bob's game, which keeps running for a while after replying, before its root is
  // removed.
  bobGame.wait("bob's game to end");
  removeTree(root);
  return 0;
}
