// Connection handling of a running client: friends and a stranger connect over loopback, finish
// their handshakes or not, send frames on any channel or raw bytes, and hang up, in any order,
// while the game reads some channels. The limits must hold throughout, and once everyone has
// hung up every connection must be gone.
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

std::unique_ptr<Raw> connectAs(const Person& who, const Person& bob, uint16_t port) {
  auto raw = std::make_unique<Raw>();
  raw->fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_port = htons(port);
  addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  if (raw->fd < 0 || connect(raw->fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0) return nullptr;
  fcntl(raw->fd, F_SETFL, O_NONBLOCK);
  std::vector<unsigned char> key(bob.keys.publicKey, bob.keys.publicKey + sizeof bob.keys.publicKey);
  CSteamID target = bob.profile.steamId();
  raw->session = std::make_unique<PeerSession>(who.profile.steamId(), who.keys, k_lumaAppId,
                                               [target, key](CSteamID id, unsigned char* pk) {
                                                 if (id != target) return false;
                                                 std::memcpy(pk, key.data(), key.size());
                                                 return true;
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
  if (net.connectionCount() > kMaxConnections) __builtin_trap();
  // One read may bring a full buffer of the smallest frames beyond the quotas.
  const size_t slackPackets = 65536 / 21 + 1, slackBytes = 65536;
  for (const Person* p : {&w.alice, &w.carol, &w.mallory}) {
    if (net.establishedWith(p->profile.steamId()) > kMaxConnectionsPerPeer) __builtin_trap();
    PeerNetwork::Queued q = net.queuedFrom(p->profile.steamId());
    if (q.packets > kMaxQueuedPacketsPerPeer + kMaxUnreadPacketsPerPeer + slackPackets ||
        q.bytes > kMaxQueuedBytesPerPeer + kMaxUnreadBytesPerPeer + slackBytes)
      __builtin_trap();
  }
  if (net.queuedFrom(w.mallory.profile.steamId()).packets != 0) __builtin_trap();
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static World w;
  if (!SteamAPI_Init()) __builtin_trap();
  PeerNetwork& net = *client()->network;
  const uint16_t port = net.port();
  std::vector<std::unique_ptr<Raw>> raws(kMaxConnections + 8);
  const Person* people[] = {&w.alice, &w.carol, &w.mallory};
  std::vector<unsigned char> buffer(kMaxP2PPacket);
  size_t at = 0;
  while (at + 3 <= size) {
    uint8_t op = data[at] % 8, a = data[at + 1], b = data[at + 2];
    at += 3;
    std::unique_ptr<Raw>& raw = raws[a % raws.size()];
    switch (op) {
      case 0:
        if (!raw) raw = connectAs(*people[b % 3], w.bob, port);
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
    }
    SteamAPI_RunCallbacks();
    checkLimits(net, w);
  }
  raws.clear();
  // Every peer has hung up: however full its queues, each connection must be seen closed.
  for (int round = 0; round < 2000 && net.connectionCount() > 0; round++) {
    SteamAPI_RunCallbacks();
    if (round > 10) usleep(1000);
  }
  if (net.connectionCount() != 0) __builtin_trap();
  SteamAPI_Shutdown();
  return 0;
}
