// The path between a friend's game and a listening game, on loopback: a relay that delays what
// crosses it (each way), and an onlooker beside the listener who copies the first message of each
// connection off the wire (a hello) and writes the same bytes on connections of his own, at once
// (before the relayed one arrives) or later (after a restart). It can also take the friend's first
// connections in and never answer them, as a listener's system does with one it dropped or keeps
// queued. No test framework inside: the bench uses it too.
#pragma once
#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstring>
#include <deque>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "tests/steam/peer_scripts.h"

namespace steamtest {

class PeerRelay {
 public:
  using Clock = std::chrono::steady_clock;
  // Relays connections made to port() to 127.0.0.1:target, `delay` each way, from the loopback
  // address of `fromHost` (steamtest::loopbackHost: the friend's own address as the target sees
  // it). With `copyHellos` the onlooker sends each connection's hello to the target at once,
  // before the relay does.
  PeerRelay(uint16_t target, std::chrono::milliseconds delay, bool copyHellos, int fromHost = 1)
      : target_(target), delay_(delay), copyHellos_(copyHellos), fromHost_(fromHost) {
    listen_ = socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof addr;
    if (listen_ >= 0 && bind(listen_, reinterpret_cast<sockaddr*>(&addr), sizeof addr) == 0 && ::listen(listen_, 64) == 0 &&
        getsockname(listen_, reinterpret_cast<sockaddr*>(&addr), &length) == 0)
      port_ = ntohs(addr.sin_port);
    running_ = true;
    thread_ = std::thread([this] { run(); });
  }
  ~PeerRelay() {
    running_ = false;
    if (thread_.joinable()) thread_.join();
    for (Link& l : links_) {
      ::close(l.friendSide);
      ::close(l.listenerSide);
    }
    for (int fd : copies_) ::close(fd);
    for (int fd : held_) ::close(fd);
    if (listen_ >= 0) ::close(listen_);
  }
  PeerRelay(const PeerRelay&) = delete;
  PeerRelay& operator=(const PeerRelay&) = delete;

  uint16_t port() const { return port_; }
  // The listener's bytes go nowhere from now on: the friend never hears an answer.
  void loseAnswers() { loseAnswers_ = true; }
  // The next `count` connections are taken in and held, never relayed nor answered.
  void holdSilent(int count) { toHold_ = count; }
  // A restarted listener listens elsewhere: connections made from now on go there.
  void setTarget(uint16_t target) { target_ = target; }
  // The hellos seen so far, first to last.
  std::vector<std::string> hellos() {
    std::lock_guard guard(lock_);
    return hellos_;
  }
  // Sends bytes copied earlier on a connection of the onlooker's own to 127.0.0.1:port, held open.
  void sendCopy(const std::string& bytes, uint16_t port) {
    std::lock_guard guard(lock_);
    later_.push_back({bytes, port});
  }
  // Connections relayed, copies sent, and copies the listener wrote anything back on.
  std::atomic<long> relayed{0}, copiesSent{0}, copiesAnswered{0};
  // Reads of the friend's bytes so far, and when the last one was (the relay's clock).
  std::atomic<long> friendReads{0};
  std::atomic<Clock::rep> lastFromFriend{0};
  // Connections held silent and not yet closed by the friend; whether the listener's first answer
  // on a relayed connection came while one was; the most connections open at once, of both kinds.
  std::atomic<long> heldOpen{0}, mostOpen{0};
  std::atomic<bool> answeredBesideHeld{false};

 private:
  struct Chunk {
    Clock::time_point due;
    std::string bytes;
  };
  struct Link {
    int friendSide = -1, listenerSide = -1;
    std::deque<Chunk> toListener, toFriend;
    std::string first;  // the friend's bytes until his first message is whole
    bool firstSeen = false, closed = false, answered = false;
  };

  // With `wait`, returns once connected. Without, once the request is sent: a relayed connection
  // goes on while its system sends the request again (a listener's full queue drops it unseen), as
  // each connection does on a real path, so that the friend's next attempts are not held behind it.
  int connectTo(uint16_t port, bool wait) const {
    const int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC | (wait ? 0 : SOCK_NONBLOCK), 0);
    sockaddr_in from{};
    from.sin_family = AF_INET;
    from.sin_addr.s_addr = htonl(loopbackHost(fromHost_));
    sockaddr_in to{};
    to.sin_family = AF_INET;
    to.sin_port = htons(port);
    to.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    int one = 1;
    if (fd >= 0) setsockopt(fd, IPPROTO_IP, IP_BIND_ADDRESS_NO_PORT, &one, sizeof one);
    if (fd < 0 || (fromHost_ != 1 && bind(fd, reinterpret_cast<sockaddr*>(&from), sizeof from) != 0) ||
        (connect(fd, reinterpret_cast<sockaddr*>(&to), sizeof to) != 0 && (wait || errno != EINPROGRESS))) {
      if (fd >= 0) ::close(fd);
      return -1;
    }
    setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
    fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) | O_NONBLOCK);
    return fd;
  }
  void copy(const std::string& bytes, uint16_t port) {
    const int fd = connectTo(port, true);
    if (fd < 0) return;
    if (send(fd, bytes.data(), bytes.size(), MSG_NOSIGNAL) == ssize_t(bytes.size())) copiesSent++;
    copies_.push_back(fd);
    answered_.push_back(false);
  }
  // Whether the first message (a 4-byte length and its body) is whole in `first`.
  static bool whole(const std::string& first, size_t& size) {
    if (first.size() < 4) return false;
    uint32_t length = 0;
    for (int i = 3; i >= 0; i--) length = length << 8 | uint8_t(first[size_t(i)]);
    size = 4 + size_t(length);
    return length < 4096 && first.size() >= size;
  }
  static bool pass(int from, std::deque<Chunk>& to, std::chrono::milliseconds delay, std::string* seen) {
    char buf[65536];
    const ssize_t n = recv(from, buf, sizeof buf, MSG_DONTWAIT);
    if (n == 0 || (n < 0 && errno != EAGAIN && errno != EINTR)) return false;
    if (n > 0) {
      to.push_back({Clock::now() + delay, std::string(buf, size_t(n))});
      if (seen) seen->append(buf, size_t(n));
    }
    return true;
  }
  static bool deliver(int fd, std::deque<Chunk>& queue) {
    const auto now = Clock::now();
    while (!queue.empty() && queue.front().due <= now) {
      std::string& bytes = queue.front().bytes;
      const ssize_t n = send(fd, bytes.data(), bytes.size(), MSG_NOSIGNAL | MSG_DONTWAIT);
      if (n < 0) return errno == EAGAIN;
      bytes.erase(0, size_t(n));
      if (!bytes.empty()) return true;
      queue.pop_front();
    }
    return true;
  }
  void run() {
    std::vector<pollfd> fds;
    while (running_) {
      {
        std::lock_guard guard(lock_);
        for (const auto& [bytes, port] : later_) copy(bytes, port);
        later_.clear();
      }
      fds.clear();
      fds.push_back({listen_, POLLIN, 0});
      const auto now = Clock::now();
      auto next = now + std::chrono::milliseconds(20);
      for (Link& l : links_) {
        // Bytes due for a listener side not yet connected (or full) wait for it to take them.
        const bool due = !l.toListener.empty() && l.toListener.front().due <= now;
        fds.push_back({l.friendSide, POLLIN, 0});
        fds.push_back({l.listenerSide, short(due ? POLLIN | POLLOUT : POLLIN), 0});
        if (!l.toListener.empty() && !due) next = std::min(next, l.toListener.front().due);
        if (!l.toFriend.empty()) next = std::min(next, l.toFriend.front().due);
      }
      for (int fd : copies_) fds.push_back({fd, POLLIN, 0});
      for (int fd : held_) fds.push_back({fd, POLLIN | POLLRDHUP, 0});
      // What is taken in below waits for the next round: fds hold these, in this order.
      const size_t links = links_.size(), copies = copies_.size(), held = held_.size();
      const auto wait = std::chrono::duration_cast<std::chrono::milliseconds>(next - Clock::now()).count();
      ::poll(fds.data(), fds.size(), int(std::max<long long>(0, wait)));
      if (fds[0].revents & POLLIN) {
        const int fd = accept4(listen_, nullptr, nullptr, SOCK_NONBLOCK | SOCK_CLOEXEC);
        const bool hold = fd >= 0 && toHold_ > 0;
        const int up = fd >= 0 && !hold ? connectTo(target_, false) : -1;
        if (hold) {
          toHold_--;
          held_.push_back(fd);
          heldOpen++;
        } else if (up >= 0) {
          int one = 1;
          setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
          links_.push_back({fd, up, {}, {}, {}, false, false});
          relayed++;
        } else if (fd >= 0) {
          ::close(fd);
        }
      }
      size_t at = 1;
      for (size_t k = 0; k < links; k++) {
        Link& l = links_[k];
        const short fromFriend = fds[at].revents, fromListener = fds[at + 1].revents;
        at += 2;
        if (fromFriend && !pass(l.friendSide, l.toListener, delay_, l.firstSeen ? nullptr : &l.first)) l.closed = true;
        if (fromFriend && !l.closed) {
          lastFromFriend = Clock::now().time_since_epoch().count();
          friendReads++;
        }
        if (fromListener && !pass(l.listenerSide, l.toFriend, delay_, nullptr)) l.closed = true;
        if (loseAnswers_) l.toFriend.clear();
        if (!l.answered && !l.toFriend.empty()) {
          l.answered = true;
          if (heldOpen > 0) answeredBesideHeld = true;
        }
        size_t size = 0;
        if (!l.firstSeen && whole(l.first, size)) {
          l.firstSeen = true;
          const std::string hello = l.first.substr(0, size);
          {
            std::lock_guard guard(lock_);
            hellos_.push_back(hello);
          }
          if (copyHellos_) copy(hello, target_);
        }
        if (!deliver(l.listenerSide, l.toListener) || !deliver(l.friendSide, l.toFriend)) {
          l.closed = true;
          l.toListener.clear();
          l.toFriend.clear();
        }
      }
      for (size_t i = 0; i < copies; i++, at++) {
        if (!fds[at].revents) continue;
        char buf[512];
        if (recv(copies_[i], buf, sizeof buf, MSG_DONTWAIT) > 0 && !answered_[i]) {
          answered_[i] = true;
          copiesAnswered++;
        }
      }
      // What the friend writes on a held connection is read and dropped, till he closes it.
      for (size_t i = 0; i < held; i++, at++) {
        if (!fds[at].revents) continue;
        char buf[512];
        const ssize_t n = recv(held_[i], buf, sizeof buf, MSG_DONTWAIT);
        if (n > 0 || (n < 0 && errno == EAGAIN)) continue;
        ::close(held_[i]);
        held_[i] = -1;
        heldOpen--;
      }
      held_.erase(std::remove(held_.begin(), held_.end(), -1), held_.end());
      mostOpen = std::max(mostOpen.load(), heldOpen.load() + long(links_.size()));
      // A side that closed ends the link once what it sent has gone through.
      for (size_t i = links_.size(); i-- > 0;) {
        Link& l = links_[i];
        if (!l.closed || !l.toListener.empty() || !l.toFriend.empty()) continue;
        ::close(l.friendSide);
        ::close(l.listenerSide);
        links_.erase(links_.begin() + long(i));
      }
    }
  }

  std::atomic<uint16_t> target_;
  std::chrono::milliseconds delay_;
  bool copyHellos_;
  int fromHost_;
  std::atomic<bool> loseAnswers_{false};
  std::atomic<int> toHold_{0};
  std::vector<int> held_;
  int listen_ = -1;
  uint16_t port_ = 0;
  std::atomic<bool> running_{false};
  std::thread thread_;
  std::vector<Link> links_;
  std::vector<int> copies_;
  std::vector<bool> answered_;
  std::mutex lock_;
  std::vector<std::string> hellos_;
  std::vector<std::pair<std::string, uint16_t>> later_;
};

}  // namespace steamtest
