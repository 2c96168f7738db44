// Connection handling of a running client: friends and a stranger connect over loopback, finish
// their handshakes or not, say hello in anyone's name, hold plain connections open, send frames on
// any channel or raw bytes, burst and hang up, in any order, while the game reads some channels
// (channel 0 as the game does, a frame's worth of packets at a time). The limits must hold
// throughout, and once everyone has hung up every connection must be gone. The client stays up
// from one input to the next, as a game's does; each input ends with every session closed.
#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "steamworks/client.h"
#include "steamworks/disk_files.h"
#include "steamworks/friends_store.h"
#include "steamworks/peer_network.h"
#include "steamworks/peer_session.h"
#include "steamworks/steam_api.h"

using namespace steamlocal;

namespace {
struct Person {
  Profile profile;
  KeyPair keys;
};

struct World {
  Person bob, alice, carol, mallory;  // mallory is nobody's friend
  World() {
    const char* base = std::getenv("LUMA_STEAM_ROOT");
    std::string root = std::string(base ? base : "/tmp/luma-fuzz-steam") + "/connections-" + std::to_string(getpid());
    removeTree(root);
    makeFolders(root);
    setenv("LUMA_STEAM_ROOT", root.c_str(), 1);
    setenv("LUMA_STEAM_USER", "bob", 1);
    std::string error;
    bool made = false;
    const std::pair<Person*, const char*> people[] = {{&bob, "bob"}, {&alice, "alice"}, {&carol, "carol"}, {&mallory, "mallory"}};
    for (const auto& [p, name] : people)
      if (!openProfile(root, name, p->profile, error) || !loadKeys(p->profile, p->keys, error)) __builtin_trap();
    for (const char* f : {"alice", "carol"})
      if (!addLocalFriend(root, "bob", f, made, error) || !addLocalFriend(root, f, "bob", made, error)) __builtin_trap();
  }
};

struct Raw {
  int fd = -1;
  std::unique_ptr<PeerSession> session;
  ~Raw() {
    if (fd >= 0) close(fd);
  }
};

int plainConnection(uint16_t port) {
  int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_port = htons(port);
  addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  if (fd >= 0) connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr);
  return fd;
}

// Speaks with who's keys, naming `claimed` (who himself unless given), as one of a few games
// (incarnations) of his: a newer game's hello closes an older one's connections.
std::unique_ptr<Raw> connectAs(const Person& who, const Person& bob, uint16_t port, uint64_t game,
                               CSteamID claimed = CSteamID()) {
  auto raw = std::make_unique<Raw>();
  raw->fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_port = htons(port);
  addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  if (raw->fd < 0 || connect(raw->fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0) return nullptr;
  fcntl(raw->fd, F_SETFL, O_NONBLOCK);
  const CSteamID self = claimed.IsValid() ? claimed : who.profile.steamId(), target = bob.profile.steamId();
  std::vector<unsigned char> key(bob.keys.publicKey, bob.keys.publicKey + sizeof bob.keys.publicKey);
  std::vector<unsigned char> curve(crypto_scalarmult_SCALARBYTES);
  if (!curveSecretKey(who.keys, curve.data())) __builtin_trap();
  raw->session = std::make_unique<PeerSession>(self, k_lumaAppId, game, [=](CSteamID id, unsigned char* pairKey) {
    return id == target && makePairKey(curve.data(), self, id, key.data(), pairKey);
  });
  raw->session->startInitiator(target);
  return raw;
}

void exchange(Raw& raw) {
  std::string& out = raw.session->outgoing();
  if (!out.empty()) send(raw.fd, out.data(), out.size(), MSG_NOSIGNAL | MSG_DONTWAIT);
  out.clear();
  unsigned char buf[65536];
  std::deque<ReceivedPacket> ignored;
  ssize_t n;
  while ((n = recv(raw.fd, buf, sizeof buf, MSG_DONTWAIT)) > 0) raw.session->receive(buf, size_t(n), ignored);
}

void checkLimits(const PeerNetwork& net, const World& w) {
  // The door's slots for handshakes under way; past the door, two friends with their share each
  // (and a few superseded games' connections ending), and strangers none.
  const size_t friendsShare = 2 * kMaxConnectionsPerPeer;
  if (net.handshakeCount() > kMaxDoorConnections) __builtin_trap();
  if (net.connectionCount() > friendsShare + kMaxLingering) __builtin_trap();
  // The quota holds for every packet: past it a friend is held back, never queued further.
  for (const Person* p : {&w.alice, &w.carol, &w.mallory}) {
    if (net.establishedWith(p->profile.steamId()) > kMaxConnectionsPerPeer) __builtin_trap();
    PeerNetwork::Queued q = net.queuedFrom(p->profile.steamId());
    if (q.packets > kMaxQueuedPacketsPerPeer || q.bytes > kMaxQueuedBytesPerPeer + kMaxP2PPacket) __builtin_trap();
  }
  if (net.queuedFrom(w.mallory.profile.steamId()).packets != 0) __builtin_trap();
  if (net.establishedWith(w.mallory.profile.steamId()) != 0) __builtin_trap();
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static World w;
  static bool up = SteamAPI_Init();
  if (!up) __builtin_trap();
  PeerNetwork& net = *client()->network;
  const uint16_t port = net.port();
  std::vector<std::unique_ptr<Raw>> raws(kMaxConnectionsPerPeer * 4 + 8);
  std::vector<int> plain(kMaxDoorConnections, -1);
  const Person* people[] = {&w.alice, &w.carol, &w.mallory};
  static std::vector<unsigned char> buffer(kMaxP2PPacket);
  size_t at = 0;
  while (at + 3 <= size) {
    uint8_t op = data[at] % 11, a = data[at + 1], b = data[at + 2];
    at += 3;
    std::unique_ptr<Raw>& raw = raws[a % raws.size()];
    switch (op) {
      case 0:
        if (!raw) raw = connectAs(*people[b % 3], w.bob, port, 1 + (b / 3) % 2);
        break;
      case 1:
        if (raw) exchange(*raw);
        break;
      case 2:
        if (raw && raw->session->established()) {
          std::string payload(size_t(a) * 37 % 2000 + 1, char(b));
          raw->session->seal(b, payload.data(), payload.size());
          exchange(*raw);
        }
        break;
      case 3:
        if (raw) {
          size_t n = std::min<size_t>(b, size - at);
          send(raw->fd, data + at, n, MSG_NOSIGNAL | MSG_DONTWAIT);
          at += n;
        }
        break;
      case 4:
        raw.reset();
        break;
      case 5: {
        uint32_t got;
        CSteamID from;
        for (int i = 0; i < a % 8 && SteamNetworking()->ReadP2PPacket(buffer.data(), uint32_t(buffer.size()), &got, &from, b); i++) {
        }
        break;
      }
      case 6: {
        CSteamID who = people[b % 3]->profile.steamId();
        if (a & 1)
          SteamNetworking()->AcceptP2PSessionWithUser(who);
        else
          SteamNetworking()->CloseP2PSessionWithUser(who);
        break;
      }
      case 7:
        SteamNetworking()->SendP2PPacket(people[b % 3]->profile.steamId(), "ack", 3, k_EP2PSendReliable, a % 4);
        break;
      case 8: {
        // A stranger's plain connection, held open or closed.
        int& fd = plain[a % plain.size()];
        if (fd >= 0) {
          close(fd);
          fd = -1;
        } else {
          fd = plainConnection(port);
        }
        break;
      }
      case 9:
        // The stranger says hello in a friend's name, or in his own.
        if (!raw) {
          raw = connectAs(w.mallory, w.bob, port, 1, people[b % 3]->profile.steamId());
          if (raw) exchange(*raw);
        }
        break;
      case 10:
        // A burst on channel 0 as fast as the socket takes it, then a hang-up.
        if (raw && raw->session->established()) {
          static const unsigned char burst[64] = {'L', 'B', 'K', 11};
          for (int i = 0; i < 64 + a * 8; i++) raw->session->seal(0, burst, size_t(1 + b % 64));
          exchange(*raw);
          raw.reset();
        }
        break;
    }
    if (op % 2 == 0) {
      // The game's frame: channel 0 drained as the troll link does.
      uint32_t got;
      CSteamID from;
      for (int i = 0; i < 32 && SteamNetworking()->ReadP2PPacket(buffer.data(), uint32_t(buffer.size()), &got, &from, 0); i++) {
      }
    }
    SteamAPI_RunCallbacks();
    checkLimits(net, w);
  }
  raws.clear();
  for (int& fd : plain)
    if (fd >= 0) close(fd);
  // Every peer has hung up: however full its queues, each connection must be seen closed.
  for (int round = 0; round < 5000 && (net.connectionCount() > 0 || net.handshakeCount() > 0); round++) {
    SteamAPI_RunCallbacks();
    if (round > 20) usleep(200);
  }
  if (net.connectionCount() != 0 || net.handshakeCount() != 0) __builtin_trap();
  for (const Person* p : people) SteamNetworking()->CloseP2PSessionWithUser(p->profile.steamId());
  for (const Person* p : people)
    if (net.queuedFrom(p->profile.steamId()).packets != 0) __builtin_trap();
  return 0;
}
