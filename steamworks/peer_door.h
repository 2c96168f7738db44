// The door of the peer network: a thread of its own takes in every incoming connection, reads its
// first message and judges it (a hash keyed with the pair key of the friend it names). Only a
// connection whose hello passed is handed to the game's thread; whatever strangers send, and
// however fast, costs the game's thread nothing. The kernel's queue of new connections is drained
// at the cost of an accept, a read and a hash each, so a friend waits behind strangers no longer
// than that; when they come faster than the door takes them in, it still takes them a round at a
// time, judging those already in and keeping their clocks between rounds, and a connection's
// handshake time starts when it is taken in. The thread runs at a lower priority than the game's.
//
// Slots: at most kMaxHandshakes (128) connections wait for a whole hello, kMaxHandshakesPerAddress
// (16) from one address, each for kHandshakeTime (5 s) at most. Over a limit the oldest of the
// fullest address goes, but only one that has had kFirstWordTime (0.5 s) to speak (a round trip
// on a slow link): a friend at a crowded address is judged before he can be cut. While
// kMaxWaiting (512) wait, no more are taken in; the rest wait in the kernel's queue.
#pragma once
#include <atomic>
#include <chrono>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "steamworks/peer_session.h"

namespace steamlocal {

constexpr size_t kMaxHandshakes = 128;
constexpr size_t kMaxHandshakesPerAddress = 16;
constexpr std::chrono::seconds kHandshakeTime{5};
constexpr std::chrono::milliseconds kFirstWordTime{500};
constexpr size_t kMaxWaiting = 4 * kMaxHandshakes;

class PeerDoor {
 public:
  using Clock = std::chrono::steady_clock;
  struct Passed {
    int fd = -1;
    uint32_t address = 0;
    std::unique_ptr<PeerSession> session;  // its hello passed, not yet answered
    Clock::time_point opened;
  };
  using SessionMaker = std::function<std::unique_ptr<PeerSession>()>;
  static constexpr const char* kThreadName = "peer door";
  // The thread starts at once; the listening socket stays the caller's. In a child made by fork()
  // the thread is not there: the object must then be left, never destroyed.
  PeerDoor(int listenFd, SessionMaker makeSession);
  ~PeerDoor();
  PeerDoor(const PeerDoor&) = delete;
  PeerDoor& operator=(const PeerDoor&) = delete;

  // Moves the connections that passed into `into` (emptied first); allocates nothing once warm.
  void take(std::vector<Passed>& into);
  // Connections waiting for a whole hello.
  size_t waiting() const { return waiting_.load(); }

 private:
  struct Pending {
    int fd = -1;
    uint32_t address = 0;
    std::unique_ptr<PeerSession> session;
    Clock::time_point opened;
    bool done = false;
  };
  void run();
  void acceptSome();
  // Reads what the connection has sent and judges it; true when it is settled (passed or closed).
  bool judge(Pending& p);
  void trim(Clock::time_point now);

  int listenFd_;
  int stopFd_ = -1;
  SessionMaker makeSession_;
  std::vector<Pending> pending_;
  std::mutex lock_;
  std::vector<Passed> passed_;
  std::atomic<size_t> waiting_{0};
  std::thread thread_;
};

}  // namespace steamlocal
