// A hand-driven connection to a running game over loopback, speaking the real handshake and
// frames, to send what a well-behaved client never would.
#pragma once
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <deque>
#include <memory>
#include <string>
#include <vector>

#include "steamworks/peer_session.h"
#include "steamworks/steam_types.h"

namespace steamtest {
using steamlocal::KeyPair;
using steamlocal::PeerSession;
using steamlocal::ReceivedPacket;

// A hand-driven connection to a running game, to send what a well-behaved client never would.
struct RawPeer {
  int fd = -1;
  std::unique_ptr<PeerSession> session;
  // Each connection is a game of its own (a new incarnation) unless one is given: connections
  // with the same incarnation are one running game's.
  RawPeer(uint16_t port, CSteamID claimed, const KeyPair& keys, CSteamID target, const unsigned char* targetKey,
          uint64_t incarnation = 0) {
    fd = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_port = htons(port);
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    timeval tv{10, 0};
    setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &tv, sizeof tv);
    EXPECT_EQ(connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr), 0);
    std::vector<unsigned char> key(targetKey, targetKey + crypto_sign_PUBLICKEYBYTES);
    if (incarnation == 0) {
      session = std::make_unique<PeerSession>(claimed, keys, k_lumaAppId, [target, key](CSteamID who, unsigned char* pk) {
        if (who != target) return false;
        std::memcpy(pk, key.data(), key.size());
        return true;
      });
    } else {
      std::vector<unsigned char> curve(crypto_scalarmult_SCALARBYTES);
      const bool usable = steamlocal::curveSecretKey(keys, curve.data());
      session = std::make_unique<PeerSession>(claimed, k_lumaAppId, incarnation,
                                              [=](CSteamID who, unsigned char* pairKey) {
                                                return usable && who == target &&
                                                       steamlocal::makePairKey(curve.data(), claimed, who, key.data(), pairKey);
                                              });
    }
    session->startInitiator(target);
  }
  ~RawPeer() { close(fd); }
  void flush() {
    std::string& out = session->outgoing();
    EXPECT_EQ(send(fd, out.data(), out.size(), MSG_NOSIGNAL), ssize_t(out.size()));
    out.clear();
  }
  bool handshake() {
    flush();
    std::deque<ReceivedPacket> ignored;
    unsigned char buf[4096];
    while (!session->established()) {
      ssize_t n = recv(fd, buf, sizeof buf, 0);
      if (n <= 0 || !session->receive(buf, size_t(n), ignored)) return false;
    }
    flush();
    return true;
  }
  void sendRaw(const std::string& bytes) { send(fd, bytes.data(), bytes.size(), MSG_NOSIGNAL); }
  // True when the other side closed or reset the connection without a byte of answer.
  bool refusedSilently() {
    unsigned char buf[256];
    const ssize_t n = recv(fd, buf, sizeof buf, 0);
    return n == 0 || (n < 0 && errno == ECONNRESET);
  }
  // The next packet from the other side on the given channel; false when it closed, or sent no
  // packet on that channel for ten seconds (keep-alives are no packet).
  bool nextPacket(uint8_t channel, std::string& payload) {
    unsigned char buf[4096];
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    for (;;) {
      for (; !received.empty(); received.pop_front())
        if (received.front().channel == channel) {
          payload.assign(received.front().data.begin(), received.front().data.end());
          received.pop_front();
          return true;
        }
      if (!waitReadable(until)) return false;
      ssize_t n = recv(fd, buf, sizeof buf, 0);
      if (n <= 0 || !session->receive(buf, size_t(n), received)) return false;
    }
  }
  bool waitReadable(std::chrono::steady_clock::time_point until) {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(until - std::chrono::steady_clock::now());
    pollfd p{fd, POLLIN, 0};
    return left.count() > 0 && ::poll(&p, 1, int(left.count())) > 0;
  }
  std::deque<ReceivedPacket> received;
  // True when the other side closed or reset the connection (reads until its end); false when it
  // stayed open for ten seconds (keep-alives do not count as an answer).
  bool closedByPeer() {
    unsigned char buf[4096];
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    for (;;) {
      if (!waitReadable(until)) return false;
      ssize_t n = recv(fd, buf, sizeof buf, 0);
      if (n == 0 || (n < 0 && errno == ECONNRESET)) return true;
      if (n < 0) return false;
    }
  }
};

}  // namespace steamtest
