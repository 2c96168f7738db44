// The door on its own, bob's, with two friends, alice and carol. Slowed down as a busy machine
// slows its thread, strangers come faster than it can take them in, and it still judges a friend's
// hello, answers it and hands him over once he proved his key, his handshake's clock started when
// he was taken in. Copies of one friend's hellos, held open, cost another friend far away (his
// connection silent while his hello is on its way) nothing. A friend proving his key again and
// again has one proof handed over at a time, and another friend's goes beside it; those waiting
// behind the first wait however long the game's thread is busy.
#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
#include <deque>
#include <thread>

#include "steamworks/peer_door.h"
#include "tests/steam/peer_scripts.h"
#include "tests/steam/raw_peer.h"
#include "tests/steam/steam_test_support.h"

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

struct Door : ::testing::Test {
  User bob{101}, alice{202}, mallory{303}, carol{404};
  uint16_t port = 0;
  int listening = -1;
  std::unique_ptr<PeerDoor> door;
  std::vector<PeerDoor::Passed> passed;

  void SetUp() override {
    listening = listenOnLoopback(port);
    ASSERT_GE(listening, 0);
  }
  void TearDown() override {
    door.reset();
    ::close(listening);
  }
  // Bob's door; each connection costs it `slowness` before it reads a byte.
  void open(std::chrono::milliseconds slowness = {}) {
    door = std::make_unique<PeerDoor>(listening, [this, slowness] {
      std::this_thread::sleep_for(slowness);
      auto session = std::make_unique<PeerSession>(bob.id, k_lumaAppId, 1, [this](CSteamID who, unsigned char* pairKey) {
        const User* friendOf = who == alice.id ? &alice : who == carol.id ? &carol : nullptr;
        return friendOf && makePairKey(bob.curve, bob.id, friendOf->id, friendOf->keys.publicKey, pairKey);
      });
      session->startResponder();
      return session;
    });
  }
  // What the door hands over to a poll of the game's thread, closed; whose they were.
  // `who` proves his key on `times` connections of his own, each handshake completed, all held.
  void proveAgainAndAgain(const User& who, int times, std::vector<std::unique_ptr<RawPeer>>& held) {
    for (int i = 0; i < times; i++) {
      held.push_back(std::make_unique<RawPeer>(port, who.id, who.keys, bob.id, bob.keys.publicKey));
      ASSERT_TRUE(held.back()->handshake()) << "proof " << i;
    }
  }
  std::vector<CSteamID> takeHandedOver() {
    door->take(passed, kTakenPerPoll);
    std::vector<CSteamID> whose;
    for (PeerDoor::Passed& p : passed) {
      whose.push_back(p.session->peer());
      ::close(p.fd);
    }
    return whose;
  }
  // `user` connects, says nothing for `silence` (his hello on its way from far), says hello, proves
  // his key once answered, and waits to be handed over, all within 30 s. When he came; and when the
  // door took him in, once handed over.
  struct Login {
    bool proved = false, handedOver = false;
    Clock::time_point knocked, opened;
  };
  Login logIn(const User& user, std::chrono::milliseconds silence = {}) {
    Login login;
    login.knocked = Clock::now();
    const int fd = connectFrom(1, port);
    EXPECT_GE(fd, 0);
    PeerSession session(user.id, k_lumaAppId, 2, [&](CSteamID who, unsigned char* pairKey) {
      return who == bob.id && makePairKey(user.curve, user.id, bob.id, bob.keys.publicKey, pairKey);
    });
    EXPECT_TRUE(session.startInitiator(bob.id));
    std::this_thread::sleep_for(silence);
    pollfd writable{fd, POLLOUT, 0};
    EXPECT_EQ(::poll(&writable, 1, 10000), 1);
    const std::string& hello = session.outgoing();
    EXPECT_EQ(send(fd, hello.data(), hello.size(), MSG_NOSIGNAL), ssize_t(hello.size()));
    // The door answers with its challenge; the first frame proves the key, and only then is the
    // connection handed over.
    std::deque<ReceivedPacket> ignored;
    for (const auto until = login.knocked + std::chrono::seconds(30); !login.handedOver && Clock::now() < until;) {
      unsigned char reply[512];
      const ssize_t n = login.proved ? -1 : recv(fd, reply, sizeof reply, MSG_DONTWAIT);
      if (n > 0) {
        session.outgoing().clear();
        EXPECT_TRUE(session.receive(reply, size_t(n), ignored));
        if (session.established()) {
          const std::string& confirm = session.outgoing();
          EXPECT_EQ(send(fd, confirm.data(), confirm.size(), MSG_NOSIGNAL), ssize_t(confirm.size()));
          login.proved = true;
        }
      }
      door->take(passed, kTakenPerPoll);
      for (PeerDoor::Passed& p : passed) {
        if (p.session->peer() == user.id) {
          login.handedOver = true;
          login.opened = p.opened;
        }
        ::close(p.fd);
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    resetConnection(fd);
    return login;
  }
};
}  // namespace

TEST_F(Door, AFriendIsHandedOverWhileStrangersComeFasterThanTheDoorTakesThemIn) {
  // Every connection costs the door a millisecond before it reads a byte: two thousand strangers
  // reconnecting as soon as they are refused come far faster than that.
  open(std::chrono::milliseconds(1));
  StrangerFlood flood(port, mallory.id, mallory.keys, bob.id, bob.keys.publicKey, 2000, 199);
  flood.start();
  ASSERT_TRUE(waitForCount([&] {
    takeHandedOver();
    return flood.hellos.load();
  }, 2000)) << flood.hellos << " stranger hellos, and no more for 30 s";
  const Login login = logIn(alice);
  flood.stop();
  std::printf("alice handed over after %.3f s, %.3f s after she was taken in; %ld stranger hellos\n",
              std::chrono::duration<double>(Clock::now() - login.knocked).count(),
              std::chrono::duration<double>(Clock::now() - login.opened).count(), flood.hellos.load());
  ASSERT_TRUE(login.proved) << "the door never answered alice's hello";
  ASSERT_TRUE(login.handedOver) << "the door never handed alice over";
  EXPECT_GE(login.opened, login.knocked) << "her handshake's clock started before she came";
}

// An onlooker keeps 600 connections from 253 addresses saying copies of alice's hellos, each held
// open once answered and said again as soon as the door closes it. Carol, her hello 300 ms on its
// way (her connection silent meanwhile), is taken in, answered and handed over.
TEST_F(Door, CopiesOfOneFriendsHellosCostAnotherFriendNothing) {
  open();
  StrangerFlood copies(port, alice.id, alice.keys, bob.id, bob.keys.publicKey, 600, 253, std::chrono::seconds(30), true);
  copies.start();
  ASSERT_TRUE(waitForCount([&] {
    takeHandedOver();
    return copies.answered.load();
  }, 2000)) << copies.answered << " copies answered, and no more for 30 s";
  ASSERT_GE(copies.answered, 2000) << "the door answers the copies, as it would alice";
  const Login login = logIn(carol, std::chrono::milliseconds(300));
  copies.stop();
  std::printf("carol handed over after %.3f s beside %ld copies of alice's hellos, %ld answered\n",
              std::chrono::duration<double>(Clock::now() - login.knocked).count(), copies.hellos.load(),
              copies.answered.load());
  EXPECT_TRUE(login.proved) << "the door never answered carol's hello";
  EXPECT_TRUE(login.handedOver) << "the door never handed carol over";
}

// Carol proves her key on twelve connections and holds them; then alice proves hers. The game's
// thread takes what the door hands over a poll at a time: never two of carol's in one poll, and
// alice's within a poll of hers being proven, all of them handed over in the end.
TEST_F(Door, AFriendProvingHisKeyAgainAndAgainHasOneProofHandedOverAtATime) {
  open();
  constexpr int kProofs = 12;
  std::vector<std::unique_ptr<RawPeer>> carols;
  ASSERT_NO_FATAL_FAILURE(proveAgainAndAgain(carol, kProofs, carols));
  RawPeer alicePeer(port, alice.id, alice.keys, bob.id, bob.keys.publicKey);
  ASSERT_TRUE(alicePeer.handshake());
  int carolsTaken = 0, carolsBeforeAlice = -1, polls = 0;
  for (const auto until = Clock::now() + std::chrono::seconds(30);
       (carolsTaken < kProofs || carolsBeforeAlice < 0) && Clock::now() < until; polls++) {
    int carolsNow = 0;
    for (const CSteamID id : takeHandedOver()) {
      carolsNow += id == carol.id;
      if (id == alice.id) carolsBeforeAlice = carolsTaken;
    }
    EXPECT_LE(carolsNow, 1) << "carol's proofs in one poll";
    carolsTaken += carolsNow;
    std::this_thread::sleep_for(std::chrono::milliseconds(16));
  }
  std::printf("%d of carol's proofs handed over in %d polls; alice's after %d of hers\n", carolsTaken, polls,
              carolsBeforeAlice);
  EXPECT_EQ(carolsTaken, kProofs);
  EXPECT_GE(carolsBeforeAlice, 0) << "alice was handed over";
  EXPECT_LE(carolsBeforeAlice, 1) << "alice waited behind carol's proofs";
}

// The game's thread busy past a handshake's time (loading, say): a friend's proofs waiting behind
// his first are still handed over when it polls again.
TEST_F(Door, AFriendsProofsWaitForAGameThreadBusyPastTheHandshakeTime) {
  open();
  constexpr int kProofs = 2;
  std::vector<std::unique_ptr<RawPeer>> carols;
  ASSERT_NO_FATAL_FAILURE(proveAgainAndAgain(carol, kProofs, carols));
  std::this_thread::sleep_for(kHandshakeTime + std::chrono::seconds(1));
  int carolsTaken = 0;
  for (const auto until = Clock::now() + std::chrono::seconds(30); carolsTaken < kProofs && Clock::now() < until;) {
    for (const CSteamID id : takeHandedOver()) carolsTaken += id == carol.id;
    std::this_thread::sleep_for(std::chrono::milliseconds(16));
  }
  EXPECT_EQ(carolsTaken, kProofs);
}
