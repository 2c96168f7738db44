// The door on its own, slowed down as a busy machine slows its low-priority thread: strangers come
// faster than it can take them in, and it still judges a friend's hello, answers it and hands him
// over once he proved his key, his handshake's clock started when he was taken in.
#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
#include <deque>
#include <thread>

#include "steamworks/peer_door.h"
#include "tests/steam/peer_scripts.h"

using namespace steamlocal;
using namespace steamtest;
using Clock = std::chrono::steady_clock;

namespace {
struct User {
  CSteamID id;
  KeyPair keys;
  unsigned char curve[crypto_scalarmult_SCALARBYTES] = {};
  explicit User(AccountID_t account) : id(CSteamID::fromAccount(account)) {
    EXPECT_GE(sodium_init(), 0);
    crypto_sign_keypair(keys.publicKey, keys.secretKey);
    EXPECT_TRUE(curveSecretKey(keys, curve));
  }
};

int listenOnLoopback(uint16_t& port) {
  const int fd = socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t length = sizeof addr;
  if (fd < 0 || bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0 || listen(fd, SOMAXCONN) != 0 ||
      getsockname(fd, reinterpret_cast<sockaddr*>(&addr), &length) != 0)
    return -1;
  port = ntohs(addr.sin_port);
  return fd;
}
}  // namespace

TEST(PeerDoor, AFriendIsHandedOverWhileStrangersComeFasterThanTheDoorTakesThemIn) {
  User bob(101), alice(202), mallory(303);
  uint16_t port = 0;
  struct Listening {
    int fd;
    ~Listening() { ::close(fd); }
  } listening{listenOnLoopback(port)};
  ASSERT_GE(listening.fd, 0);
  // Every connection costs the door a millisecond before it reads a byte: two thousand strangers
  // reconnecting as soon as they are refused come far faster than that.
  PeerDoor door(listening.fd, [&] {
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
    auto session = std::make_unique<PeerSession>(bob.id, k_lumaAppId, 1, [&](CSteamID who, unsigned char* pairKey) {
      return who == alice.id && makePairKey(bob.curve, bob.id, alice.id, alice.keys.publicKey, pairKey);
    });
    session->startResponder();
    return session;
  });
  StrangerFlood flood(port, mallory.id, mallory.keys, bob.id, bob.keys.publicKey, 2000, 199);
  flood.start();
  std::vector<PeerDoor::Passed> passed;
  for (int i = 0; i < 500 && flood.hellos < 2000; i++) {
    door.take(passed, kTakenPerPoll);
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  ASSERT_GE(flood.hellos, 2000);

  const auto knocked = Clock::now();
  const int fd = connectFrom(1, port);
  ASSERT_GE(fd, 0);
  PeerSession session(alice.id, k_lumaAppId, 2, [&](CSteamID who, unsigned char* pairKey) {
    return who == bob.id && makePairKey(alice.curve, alice.id, bob.id, bob.keys.publicKey, pairKey);
  });
  ASSERT_TRUE(session.startInitiator(bob.id));
  pollfd writable{fd, POLLOUT, 0};
  ASSERT_EQ(::poll(&writable, 1, 10000), 1);
  const std::string& hello = session.outgoing();
  ASSERT_EQ(send(fd, hello.data(), hello.size(), MSG_NOSIGNAL), ssize_t(hello.size()));

  // The door answers with its challenge; her first frame proves her key, and only then is she
  // handed over.
  std::deque<ReceivedPacket> ignored;
  bool handedOver = false, proved = false;
  Clock::time_point opened;
  for (const auto until = knocked + std::chrono::seconds(30); !handedOver && Clock::now() < until;) {
    unsigned char reply[512];
    const ssize_t n = proved ? -1 : recv(fd, reply, sizeof reply, MSG_DONTWAIT);
    if (n > 0) {
      session.outgoing().clear();
      ASSERT_TRUE(session.receive(reply, size_t(n), ignored));
      if (session.established()) {
        const std::string& confirm = session.outgoing();
        ASSERT_EQ(send(fd, confirm.data(), confirm.size(), MSG_NOSIGNAL), ssize_t(confirm.size()));
        proved = true;
      }
    }
    door.take(passed, kTakenPerPoll);
    for (PeerDoor::Passed& p : passed) {
      if (p.session->peer() == alice.id) {
        handedOver = true;
        opened = p.opened;
      }
      ::close(p.fd);
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  const double waited = std::chrono::duration<double>(Clock::now() - knocked).count();
  flood.stop();
  resetConnection(fd);
  std::printf("alice handed over after %.3f s, %.3f s after she was taken in; %ld stranger hellos\n", waited,
              std::chrono::duration<double>(Clock::now() - opened).count(), flood.hellos.load());
  ASSERT_TRUE(proved) << "the door never answered alice's hello";
  ASSERT_TRUE(handedOver) << "the door never handed alice over";
  EXPECT_GE(opened, knocked) << "her handshake's clock started before she came";
}
