// Scripts that speak to a running game over loopback as strangers and friends would: strangers
// keeping many connections that say hello, nothing at all, or a hello a byte at a time, from one
// local address or many (all of 127/8 reaches loopback); a friend's handshake with one round trip,
// and a friend who loops his handshakes. No test framework inside: the driver program uses them too.
#pragma once
#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/epoll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstring>
#include <deque>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "steamworks/peer_session.h"
#include "steamworks/steam_types.h"
#include "tests/steam/script_thread.h"

namespace steamtest {

// The loopback address 127.0.0.<host>, or 127.0.<host / 256>.<host % 256> past 255, in host order.
constexpr uint32_t loopbackHost(int host) { return (127u << 24) | uint32_t(host); }

// A non-blocking TCP connection to 127.0.0.1:port from the loopback address of `host`
// (loopbackHost); -1 when it cannot start. The local port is chosen with the far end known, so
// that one address can hold as many connections as the system has ports for each far end.
inline int connectFrom(int host, uint16_t port) {
  int fd = socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
  if (fd < 0) return -1;
  sockaddr_in from{};
  from.sin_family = AF_INET;
  from.sin_addr.s_addr = htonl(loopbackHost(host));
  sockaddr_in to{};
  to.sin_family = AF_INET;
  to.sin_port = htons(port);
  to.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  int one = 1;
  setsockopt(fd, IPPROTO_IP, IP_BIND_ADDRESS_NO_PORT, &one, sizeof one);
  if ((host != 1 && bind(fd, reinterpret_cast<sockaddr*>(&from), sizeof from) != 0) ||
      (connect(fd, reinterpret_cast<sockaddr*>(&to), sizeof to) != 0 && errno != EINPROGRESS)) {
    close(fd);
    return -1;
  }
  return fd;
}

// Ends a connection at once, with a reset.
inline void resetConnection(int fd) {
  linger now{1, 0};
  setsockopt(fd, SOL_SOCKET, SO_LINGER, &now, sizeof now);
  close(fd);
}

// Hellos made by a session speaking as `self` to `target` (a stranger's, when `self` is no friend
// of his): each a real first message, with an ephemeral key of its own.
inline std::vector<std::string> makeHellos(CSteamID self, const steamlocal::KeyPair& keys, CSteamID target,
                                           const unsigned char* targetKey, size_t count) {
  std::vector<unsigned char> key(targetKey, targetKey + crypto_sign_PUBLICKEYBYTES);
  std::vector<std::string> hellos;
  for (size_t i = 0; i < count; i++) {
    steamlocal::PeerSession s(self, keys, k_lumaAppId, [target, key](CSteamID who, unsigned char* pk) {
      if (who != target) return false;
      std::memcpy(pk, key.data(), key.size());
      return true;
    });
    s.startInitiator(target);
    hellos.push_back(s.outgoing());
  }
  return hellos;
}

// Strangers keeping `connections` connections open, each saying hello with a stranger's keys in
// the name he chooses (with a friend's own keys: copies of 16 of his hellos, as an onlooker who
// recorded them sends them); once answered (unless answers are kept: then only the answer is
// read), closed, or `patience` has passed without either, the connection is reset and opened anew.
// Addresses: 127.0.0.1 alone (hosts = 1), or 127.0.0.2 onward (hosts > 1, that many).
class StrangerFlood {
 public:
  StrangerFlood(uint16_t port, CSteamID named, const steamlocal::KeyPair& keys, CSteamID target,
                const unsigned char* targetKey, size_t connections, int hosts,
                std::chrono::milliseconds patience = std::chrono::milliseconds(200), bool keepAnswered = false)
      : port_(port), connections_(connections), hosts_(hosts), patience_(patience), keepAnswered_(keepAnswered),
        hellos_(makeHellos(named, keys, target, targetKey, 16)) {}
  ~StrangerFlood() { stop(); }
  void start() {
    loop_.start([this] { run(); });
  }
  void stop() {
    loop_.stop();
  }
  std::atomic<long> opened{0}, hellos{0}, answered{0};

 private:
  struct Slot {
    int fd = -1;
    int host = 1;
    bool spoke = false;
    std::chrono::steady_clock::time_point since;
  };
  void open(Slot& s) {
    s.fd = connectFrom(s.host, port_);
    s.spoke = false;
    s.since = std::chrono::steady_clock::now();
    if (s.fd >= 0) opened++;
  }
  void run() {
    std::vector<Slot> slots(connections_);
    for (size_t i = 0; i < slots.size(); i++) slots[i].host = hosts_ > 1 ? 2 + int(i % size_t(hosts_)) : 1;
    std::vector<pollfd> fds(slots.size());
    size_t next = 0;
    while (loop_.running()) {
      const auto now = std::chrono::steady_clock::now();
      for (size_t i = 0; i < slots.size(); i++) {
        Slot& s = slots[i];
        if (s.fd >= 0 && now - s.since > patience_) {
          resetConnection(s.fd);
          s.fd = -1;
        }
        if (s.fd < 0) open(s);
        fds[i] = {s.fd, short(s.spoke ? POLLIN : POLLOUT), 0};
      }
      if (::poll(fds.data(), fds.size(), 10) <= 0) continue;
      for (size_t i = 0; i < slots.size(); i++) {
        Slot& s = slots[i];
        if (s.fd < 0 || !fds[i].revents) continue;
        if (!s.spoke && (fds[i].revents & POLLOUT)) {
          const std::string& hello = hellos_[next++ % hellos_.size()];
          if (send(s.fd, hello.data(), hello.size(), MSG_NOSIGNAL) == ssize_t(hello.size())) {
            s.spoke = true;
            hellos++;
            continue;
          }
        }
        char buf[512];
        const ssize_t n = recv(s.fd, buf, sizeof buf, MSG_DONTWAIT);
        if (n > 0) answered++;
        if ((n > 0 && !keepAnswered_) || n == 0 || (n < 0 && errno != EAGAIN)) {
          resetConnection(s.fd);
          s.fd = -1;
        }
      }
    }
    for (Slot& s : slots)
      if (s.fd >= 0) resetConnection(s.fd);
  }

  uint16_t port_;
  size_t connections_;
  int hosts_;
  std::chrono::milliseconds patience_;
  bool keepAnswered_;
  std::vector<std::string> hellos_;
  ScriptThread loop_;
};

// A friend's connection from 127.0.0.1 flooding one channel with small packets as fast as the
// listener's socket takes them, on a thread of its own.
class FriendFlood {
 public:
  FriendFlood(uint16_t port, CSteamID self, const steamlocal::KeyPair& keys, CSteamID target, const unsigned char* targetKey,
              uint8_t channel)
      : port_(port), self_(self), keys_(keys), target_(target), key_(targetKey, targetKey + crypto_sign_PUBLICKEYBYTES),
        channel_(channel) {}
  ~FriendFlood() { stop(); }
  // False when the handshake failed.
  bool start() {
    fd_ = connectFrom(1, port_);
    if (fd_ < 0) return false;
    const auto key = key_;
    const CSteamID target = target_;
    session_ = std::make_unique<steamlocal::PeerSession>(self_, keys_, k_lumaAppId, [key, target](CSteamID who, unsigned char* pk) {
      if (who != target) return false;
      std::memcpy(pk, key.data(), key.size());
      return true;
    });
    session_->startInitiator(target_);
    std::deque<steamlocal::ReceivedPacket> ignored;
    unsigned char buf[4096];
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (!session_->established() || !session_->outgoing().empty()) {
      if (!writeOut()) return false;
      if (session_->established()) break;
      pollfd p{fd_, POLLIN, 0};
      if (std::chrono::steady_clock::now() > until || ::poll(&p, 1, 100) < 0) return false;
      const ssize_t n = recv(fd_, buf, sizeof buf, MSG_DONTWAIT);
      if (n == 0 || (n < 0 && errno != EAGAIN) || (n > 0 && !session_->receive(buf, size_t(n), ignored))) return false;
    }
    loop_.start([this] { run(); });
    return true;
  }
  void stop() {
    loop_.stop();
    if (fd_ >= 0) resetConnection(fd_);
    fd_ = -1;
  }
  std::atomic<long> sent{0};

 private:
  bool writeOut() {
    std::string& out = session_->outgoing();
    size_t done = 0;
    while (done < out.size()) {
      pollfd p{fd_, POLLOUT, 0};
      if (::poll(&p, 1, 100) <= 0) {
        if (!loop_.running() && session_->established()) return false;
        continue;
      }
      const ssize_t n = send(fd_, out.data() + done, out.size() - done, MSG_NOSIGNAL | MSG_DONTWAIT);
      if (n < 0 && errno != EAGAIN) return false;
      done += size_t(n > 0 ? n : 0);
    }
    out.clear();
    return true;
  }
  void run() {
    const unsigned char message[100] = {'L', 'B', 'K', 11};
    unsigned char buf[65536];
    while (loop_.running()) {
      for (int i = 0; i < 256; i++) session_->seal(channel_, message, sizeof message);
      if (!writeOut()) return;
      sent += 256;
      while (recv(fd_, buf, sizeof buf, MSG_DONTWAIT) > 0) {}
    }
  }

  uint16_t port_;
  CSteamID self_;
  steamlocal::KeyPair keys_;
  CSteamID target_;
  std::vector<unsigned char> key_;
  uint8_t channel_;
  int fd_ = -1;
  std::unique_ptr<steamlocal::PeerSession> session_;
  ScriptThread loop_;
};

// A friend's handshake from 127.0.0.1 and one round trip: a packet on channel 0, answered by any
// packet on channel 0, all within `limit`.
inline bool friendRoundTrip(uint16_t port, CSteamID self, const steamlocal::KeyPair& keys, CSteamID target,
                            const unsigned char* targetKey, std::chrono::milliseconds limit) {
  const auto until = std::chrono::steady_clock::now() + limit;
  int fd = connectFrom(1, port);
  if (fd < 0) return false;
  std::vector<unsigned char> key(targetKey, targetKey + crypto_sign_PUBLICKEYBYTES);
  steamlocal::PeerSession session(self, keys, k_lumaAppId, [target, key](CSteamID who, unsigned char* pk) {
    if (who != target) return false;
    std::memcpy(pk, key.data(), key.size());
    return true;
  });
  session.startInitiator(target);
  std::deque<steamlocal::ReceivedPacket> received;
  bool sentPing = false, ok = false;
  unsigned char buf[65536];
  while (!ok) {
    std::string& out = session.outgoing();
    if (session.established() && !sentPing) {
      sentPing = session.seal(0, "ping", 4);
      if (!sentPing) break;
    }
    size_t done = 0;
    while (done < out.size()) {
      pollfd p{fd, POLLOUT, 0};
      const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(until - std::chrono::steady_clock::now());
      if (left.count() <= 0 || ::poll(&p, 1, int(left.count())) <= 0) break;
      const ssize_t n = send(fd, out.data() + done, out.size() - done, MSG_NOSIGNAL);
      if (n <= 0 && errno != EAGAIN) break;
      done += size_t(n > 0 ? n : 0);
    }
    if (done < out.size()) break;
    out.clear();
    for (const auto& packet : received) ok = ok || packet.channel == 0;
    if (ok) break;
    pollfd p{fd, POLLIN, 0};
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(until - std::chrono::steady_clock::now());
    if (left.count() <= 0 || ::poll(&p, 1, int(left.count())) <= 0) break;
    const ssize_t n = recv(fd, buf, sizeof buf, 0);
    if (n <= 0 && errno != EAGAIN) break;
    if (n > 0 && !session.receive(buf, size_t(n), received)) break;
  }
  resetConnection(fd);
  return ok;
}


// A slow-loris from many addresses: `connections` connections from 127.0.0.2 onward (`hosts`
// addresses), each sending a hello one byte every `pace`, opened anew as soon as one is closed. The
// caller's open-file limit must allow the connections.
class SlowHellos {
 public:
  SlowHellos(uint16_t port, std::string hello, size_t connections, int hosts, std::chrono::milliseconds pace)
      : port_(port), hello_(std::move(hello)), connections_(connections), hosts_(hosts), pace_(pace) {}
  ~SlowHellos() { stop(); }
  void start() {
    loop_.start([this] { run(); });
  }
  void stop() {
    loop_.stop();
  }
  std::atomic<long> opened{0}, bytes{0}, closedOnThem{0}, held{0};

 private:
  struct Slot {
    int fd = -1, host = 2;
    size_t sent = 0;
    std::chrono::steady_clock::time_point next;
  };
  void run() {
    std::vector<Slot> slots(connections_);
    for (size_t i = 0; i < slots.size(); i++) slots[i].host = 2 + int(i % size_t(hosts_));
    std::vector<pollfd> fds(slots.size());
    while (loop_.running()) {
      const auto now = std::chrono::steady_clock::now();
      long open = 0;
      for (size_t i = 0; i < slots.size(); i++) {
        Slot& s = slots[i];
        if (s.fd < 0) {
          s.fd = connectFrom(s.host, port_);
          s.sent = 0;
          // Spread over the pace, so that the bytes trickle evenly.
          s.next = now + pace_ * long(i % 16) / 16;
          if (s.fd >= 0) opened++;
        } else if (now >= s.next && s.sent < hello_.size() - 1) {
          if (send(s.fd, hello_.data() + s.sent, 1, MSG_NOSIGNAL | MSG_DONTWAIT) == 1) {
            s.sent++;
            bytes++;
          }
          s.next = now + pace_;
        }
        open += s.fd >= 0;
        fds[i] = {s.fd, POLLIN, 0};
      }
      held = open;
      if (::poll(fds.data(), fds.size(), 10) <= 0) continue;
      for (size_t i = 0; i < slots.size(); i++) {
        if (slots[i].fd < 0 || !(fds[i].revents & (POLLIN | POLLHUP | POLLERR))) continue;
        char buf[256];
        if (recv(slots[i].fd, buf, sizeof buf, MSG_DONTWAIT) > 0) continue;
        close(slots[i].fd);
        slots[i].fd = -1;
        closedOnThem++;
      }
    }
    for (Slot& s : slots)
      if (s.fd >= 0) resetConnection(s.fd);
  }

  uint16_t port_;
  std::string hello_;
  size_t connections_;
  int hosts_;
  std::chrono::milliseconds pace_;
  ScriptThread loop_;
};

// A friend looping as fast as he can: connect from 127.0.0.1, write a hello of his (each made
// once, taken in turn), close. `inFlight` connections at a time.
class FriendChurn {
 public:
  FriendChurn(uint16_t port, std::vector<std::string> hellos, size_t inFlight = 64)
      : port_(port), hellos_(std::move(hellos)), inFlight_(inFlight) {}
  ~FriendChurn() { stop(); }
  void start() {
    loop_.start([this] { run(); });
  }
  void stop() {
    loop_.stop();
  }
  std::atomic<long> hellos{0};

 private:
  void run() {
    std::vector<int> open(inFlight_, -1);
    std::vector<pollfd> fds(inFlight_);
    size_t next = 0;
    while (loop_.running()) {
      for (size_t i = 0; i < open.size(); i++) {
        if (open[i] < 0) open[i] = connectFrom(1, port_);
        fds[i] = {open[i], POLLOUT, 0};
      }
      if (::poll(fds.data(), fds.size(), 10) <= 0) continue;
      for (size_t i = 0; i < open.size(); i++) {
        if (open[i] < 0 || !fds[i].revents) continue;
        const std::string& hello = hellos_[next++ % hellos_.size()];
        if ((fds[i].revents & POLLOUT) && send(open[i], hello.data(), hello.size(), MSG_NOSIGNAL) == ssize_t(hello.size()))
          hellos++;
        close(open[i]);
        open[i] = -1;
      }
    }
    for (int fd : open)
      if (fd >= 0) close(fd);
  }

  uint16_t port_;
  std::vector<std::string> hellos_;
  size_t inFlight_;
  ScriptThread loop_;
};

// Strangers opening connections that say nothing: `perSecond` new ones a second from the loopback
// addresses of hosts first to first + hosts - 1 in turn, at most `mostOpen` held at once (the
// oldest reset for the next); those the listener closes are closed here too.
class SilentCrowd {
 public:
  SilentCrowd(uint16_t port, int firstHost, int hosts, double perSecond, size_t mostOpen)
      : port_(port), firstHost_(firstHost), hosts_(hosts), perSecond_(perSecond), mostOpen_(mostOpen) {}
  ~SilentCrowd() { stop(); }
  void start() {
    loop_.start([this] { run(); });
  }
  void stop() {
    loop_.stop();
  }
  // Connections opened, closed by the listener, and not opened (no port or descriptor left).
  std::atomic<long> opened{0}, closedOnThem{0}, refused{0};

 private:
  struct Held {
    int fd;
    uint64_t serial;  // the fd's number is used again once closed: this tells the one held
  };
  void run() {
    const int poller = epoll_create1(EPOLL_CLOEXEC);
    std::deque<Held> held;  // the oldest first, some closed on them since
    std::vector<uint64_t> serialOf;
    uint64_t serial = 0;
    size_t open = 0;
    auto release = [&](int fd) {
      resetConnection(fd);
      serialOf[size_t(fd)] = 0;
      open--;
    };
    epoll_event events[256];
    const auto begun = std::chrono::steady_clock::now();
    for (long next = 0; loop_.running();) {
      const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - begun).count();
      for (int batch = 0; batch < 256 && double(next) < seconds * perSecond_; batch++, next++) {
        while (open >= mostOpen_ && !held.empty()) {
          const Held h = held.front();
          held.pop_front();
          if (serialOf[size_t(h.fd)] == h.serial) release(h.fd);
        }
        const int fd = connectFrom(firstHost_ + int(next % hosts_), port_);
        if (fd < 0) {
          refused++;
          continue;
        }
        if (serialOf.size() <= size_t(fd)) serialOf.resize(size_t(fd) + 1024, 0);
        serialOf[size_t(fd)] = ++serial;
        held.push_back({fd, serial});
        epoll_event e{};
        e.events = EPOLLIN | EPOLLRDHUP;
        e.data.fd = fd;
        epoll_ctl(poller, EPOLL_CTL_ADD, fd, &e);
        open++;
        opened++;
      }
      const int ready = epoll_wait(poller, events, 256, 2);
      for (int i = 0; i < ready; i++) {
        release(events[i].data.fd);
        closedOnThem++;
      }
    }
    for (const Held& h : held)
      if (serialOf[size_t(h.fd)] == h.serial) release(h.fd);
    close(poller);
  }

  uint16_t port_;
  int firstHost_, hosts_;
  double perSecond_;
  size_t mostOpen_;
  ScriptThread loop_;
};

// A friend completing his handshake in a loop as fast as the listener answers: connect from
// 127.0.0.1, hello, the challenge read, the proof sent, the connection held for `hold` (a frame,
// say, so that it is handed to the game) and closed; `inFlight` at a time. All from one game of
// his (one incarnation), or each from a game of its own.
class HandshakeLoop {
 public:
  HandshakeLoop(uint16_t port, CSteamID self, const steamlocal::KeyPair& keys, CSteamID target,
                const unsigned char* targetKey, bool gameEach, std::chrono::milliseconds hold, size_t inFlight = 32)
      : port_(port), self_(self), target_(target), gameEach_(gameEach), hold_(hold), inFlight_(inFlight) {
    unsigned char curve[crypto_scalarmult_SCALARBYTES];
    usable_ = steamlocal::curveSecretKey(keys, curve) && steamlocal::makePairKey(curve, self, target, targetKey, pairKey_);
    sodium_memzero(curve, sizeof curve);
    randombytes_buf(&incarnation_, sizeof incarnation_);
  }
  ~HandshakeLoop() { stop(); }
  // False when his keys make no pair key.
  bool start() {
    if (!usable_) return false;
    loop_.start([this] { run(); });
    return true;
  }
  void stop() {
    loop_.stop();
  }
  std::atomic<long> completed{0};

 private:
  struct Attempt {
    int fd = -1;
    std::unique_ptr<steamlocal::PeerSession> session;
    bool spoke = false, proved = false;
    std::chrono::steady_clock::time_point provedAt;
  };
  void open(Attempt& a) {
    uint64_t incarnation = incarnation_;
    if (gameEach_) randombytes_buf(&incarnation, sizeof incarnation);
    a.session = std::make_unique<steamlocal::PeerSession>(self_, k_lumaAppId, incarnation, [this](CSteamID who, unsigned char* key) {
      if (who != target_) return false;
      std::memcpy(key, pairKey_, sizeof pairKey_);
      return true;
    });
    a.session->startInitiator(target_);
    a.fd = connectFrom(1, port_);
    a.spoke = a.proved = false;
  }
  void end(Attempt& a) {
    if (a.fd >= 0) close(a.fd);
    a.fd = -1;
  }
  // Writes what the session has queued, all or nothing (a few dozen bytes: the socket takes them).
  bool writeOut(Attempt& a) {
    std::string& out = a.session->outgoing();
    const bool all = send(a.fd, out.data(), out.size(), MSG_NOSIGNAL | MSG_DONTWAIT) == ssize_t(out.size());
    out.clear();
    return all;
  }
  void run() {
    std::vector<Attempt> attempts(inFlight_);
    std::vector<pollfd> fds(inFlight_);
    std::deque<steamlocal::ReceivedPacket> ignored;
    unsigned char buf[512];
    while (loop_.running()) {
      const auto now = std::chrono::steady_clock::now();
      for (size_t i = 0; i < attempts.size(); i++) {
        Attempt& a = attempts[i];
        if (a.proved && now - a.provedAt >= hold_) end(a);
        if (a.fd < 0) open(a);
        // A proven one is only watched for its end.
        fds[i] = {a.fd, short(a.proved ? 0 : a.spoke ? POLLIN : POLLOUT), 0};
      }
      if (::poll(fds.data(), fds.size(), 2) <= 0) continue;
      for (size_t i = 0; i < attempts.size(); i++) {
        Attempt& a = attempts[i];
        if (a.fd < 0 || !fds[i].revents) continue;
        if (a.proved) {
          end(a);
        } else if (!a.spoke) {
          a.spoke = (fds[i].revents & POLLOUT) && writeOut(a);
          if (!a.spoke) end(a);
        } else {
          const ssize_t n = recv(a.fd, buf, sizeof buf, MSG_DONTWAIT);
          if (n < 0 && errno == EAGAIN) continue;
          if (n <= 0 || !a.session->receive(buf, size_t(n), ignored)) {
            end(a);
          } else if (a.session->established()) {
            // The rest of the answer may be yet to come; once whole, the proof goes.
            a.proved = writeOut(a);
            a.provedAt = std::chrono::steady_clock::now();
            if (a.proved) completed++;
            else end(a);
          }
        }
      }
    }
    for (Attempt& a : attempts) end(a);
  }

  uint16_t port_;
  CSteamID self_, target_;
  bool gameEach_;
  std::chrono::milliseconds hold_;
  size_t inFlight_;
  bool usable_ = false;
  unsigned char pairKey_[steamlocal::kPairKeyBytes] = {};
  uint64_t incarnation_ = 0;
  ScriptThread loop_;
};

}  // namespace steamtest
