// Two users on two machines: each in its own network namespace with its own address and its own
// Steam root, made friends by exchanging invitation texts, trading full-size packets.
#include "steamworks/profile.h"
#include "tests/steam/steam_test_support.h"

using namespace steamtest;

namespace {
// Runs the command through the shell with all its output dropped and returns its exit code, or -1
// when the shell did not exit normally (for example, killed by a signal).
int sh(const std::string& command) {
  int status = std::system((command + " >/dev/null 2>&1").c_str());
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

struct Namespaces {
  std::string a, b;
  bool made = false;
  Namespaces() {
    // The pid goes into every name, so test processes running at once make namespaces and links
    // that do not clash.
    std::string id = std::to_string(getpid());
    a = "lbA" + id;
    b = "lbB" + id;
    std::string va = "lbva" + id, vb = "lbvb" + id;
    made = sh("ip netns add " + a) == 0;
    if (!made) return;
    // The && chain stops at the first step that fails, so made is false and the remaining steps
    // are not run.
    made = sh("ip netns add " + b) == 0 && sh("ip link add " + va + " type veth peer name " + vb) == 0 &&
           sh("ip link set " + va + " netns " + a) == 0 && sh("ip link set " + vb + " netns " + b) == 0 &&
           sh("ip -n " + a + " addr add 10.77.0.1/24 dev " + va) == 0 &&
           sh("ip -n " + b + " addr add 10.77.0.2/24 dev " + vb) == 0 &&
           sh("ip -n " + a + " link set " + va + " up") == 0 && sh("ip -n " + b + " link set " + vb + " up") == 0 &&
           sh("ip -n " + a + " link set lo up") == 0 && sh("ip -n " + b + " link set lo up") == 0;
  }
  // Runs whether or not construction succeeded; a delete of a namespace that was never made just
  // fails, and sh's result is ignored.
  ~Namespaces() {
    sh("ip netns delete " + a);
    sh("ip netns delete " + b);
  }
};

// The driver as a user's game on the machine of the namespace.
bool startIn(Process& game, const std::string& ns, const std::string& root, const std::string& user,
             const std::string& mode, CSteamID peer) {
  // LUMA_BUILD_DIR must be set in the environment, since getenv's result is put straight into a
  // std::string.
  std::string driver = std::string(std::getenv("LUMA_BUILD_DIR")) + "/tests/steam/steam_peer_driver";
  // ip netns exec runs the driver inside the namespace, and env gives it that machine's Steam root
  // and user; the peer goes as its 64-bit Steam id.
  return game.start({.program = "ip",
                     .args = {"netns", "exec", ns, "env", "LUMA_STEAM_ROOT=" + root, "LUMA_STEAM_USER=" + user, driver,
                              mode, std::to_string(peer.ConvertToUint64()), "3"}});
}
}  // namespace

TEST(TwoHosts, FriendsOnTwoMachinesTradeFullSizePackets) {
  if (geteuid() != 0 || sh("ip netns list") != 0) GTEST_SKIP() << "needs root and the ip tool to make network namespaces";
  Namespaces ns;
  if (!ns.made) GTEST_SKIP() << "network namespaces cannot be made here (ip netns add / veth refused)";
  std::string base = freshRoot("twohosts");
  std::string rootA = base + "/hostA", rootB = base + "/hostB";
  std::string out, inviteA, inviteB;
  ASSERT_EQ(steamctl("--root " + rootA + " user add alice", &out), 0) << out;
  ASSERT_EQ(steamctl("--root " + rootB + " user add bob", &out), 0) << out;
  // Each machine's address is one only that machine can listen on: its own steamctl sets it.
  const std::string inA = "ip netns exec " + ns.a + " " + steamctlPath() + " --root " + rootA;
  const std::string inB = "ip netns exec " + ns.b + " " + steamctlPath() + " --root " + rootB;
  ASSERT_EQ(shell(inA + " user listen alice 10.77.0.1:27501 2>&1", &out), 0) << out;
  ASSERT_EQ(shell(inB + " user listen bob 10.77.0.2:27502 2>&1", &out), 0) << out;
  ASSERT_EQ(steamctl("--root " + rootA + " friend invite alice 10.77.0.1:27501", &inviteA), 0);
  ASSERT_EQ(steamctl("--root " + rootB + " friend invite bob 10.77.0.2:27502", &inviteB), 0);
  // Drops the last character of each invitation (the output's line end), so the text fits inside
  // the single quotes of the accept command.
  inviteA.pop_back();
  inviteB.pop_back();
  ASSERT_EQ(steamctl("--root " + rootB + " friend accept bob '" + inviteA + "'", &out), 0) << out;
  ASSERT_EQ(steamctl("--root " + rootA + " friend accept alice '" + inviteB + "'", &out), 0) << out;
  steamlocal::Profile alice, bob;
  std::string error;
  // The loaded profiles supply the Steam ids that each game is given as its peer.
  ASSERT_TRUE(steamlocal::loadProfile(rootA, "alice", alice, error));
  ASSERT_TRUE(steamlocal::loadProfile(rootB, "bob", bob, error));

  Process receiver, sender;
  ASSERT_TRUE(startIn(receiver, ns.b, rootB, "bob", "receive", alice.steamId()));
  ASSERT_TRUE(startIn(sender, ns.a, rootA, "alice", "send", bob.steamId()));
  // Both games must exit with 0; the sender is waited for first, then the receiver.
  EXPECT_EQ(sender.wait("alice's sending game to end"), 0);
  EXPECT_EQ(receiver.wait("bob's receiving game to end"), 0);
}
