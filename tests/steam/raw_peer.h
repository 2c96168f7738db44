// A hand-driven connection to a running game over loopback, speaking the real handshake and
// frames, to send what a well-behaved client never would.
#pragma once
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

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
  RawPeer(uint16_t port, CSteamID claimed, const KeyPair& keys, CSteamID target, const unsigned char* targetKey) {
    fd = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_port = htons(port);
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    timeval tv{10, 0};
    setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &tv, sizeof tv);
    EXPECT_EQ(connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr), 0);
    std::vector<unsigned char> key(targetKey, targetKey + crypto_sign_PUBLICKEYBYTES);
    session = std::make_unique<PeerSession>(claimed, keys, k_lumaAppId, [target, key](CSteamID who, unsigned char* pk) {
      if (who != target) return false;
      std::memcpy(pk, key.data(), key.size());
      return true;
    });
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
  // The next packet from the other side on the given channel; false when it closed or fell silent.
  bool nextPacket(uint8_t channel, std::string& payload) {
    unsigned char buf[4096];
    for (;;) {
      for (; !received.empty(); received.pop_front())
        if (received.front().channel == channel) {
          payload.assign(received.front().data.begin(), received.front().data.end());
          received.pop_front();
          return true;
        }
      ssize_t n = recv(fd, buf, sizeof buf, 0);
      if (n <= 0 || !session->receive(buf, size_t(n), received)) return false;
    }
  }
  std::deque<ReceivedPacket> received;
  // True when the other side closed the connection (reads until end of stream).
  bool closedByPeer() {
    unsigned char buf[4096];
    for (;;) {
      ssize_t n = recv(fd, buf, sizeof buf, 0);
      if (n == 0) return true;
      if (n < 0) return false;  // timed out: still open
    }
  }
};

}  // namespace steamtest
