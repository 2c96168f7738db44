// The door of the peer network: a thread of its own takes in every incoming connection and carries
// its handshake to the end before the game's thread sees it. A hello is judged by a hash keyed with
// the pair key of the friend it names; one that passed is answered with a challenge for this
// connection (peer_session.h), and only a connection whose first frame then proves the key now is
// handed to the game's thread. A hello copied off the wire, at any time and from anywhere, is
// answered like any other and never completes: it holds nothing of the friend's and changes
// nothing. Whatever strangers send, and however fast, costs the game's thread nothing. The thread
// runs at a lower priority than the game's.
//
// Costs: a stranger costs an accept, a read and a hash. A hello costs two X25519 operations once:
// copies of it are answered with the same exchange (a hash each). At most kAnswersPerRound hellos
// are answered a round, friends in turn, each friend's latest hello first; a friend has at most
// kHellosQueuedPerFriend hellos waiting for an answer, the earliest made going first, so old hellos
// replayed never push his current one out.
//
// Slots: the door holds at most capacity() connections: kMaxDoorConnections (256), less where the
// process may open few files (a quarter of its limit), so that the game keeps descriptors to save
// and load with. Full, it makes room for the next connection by closing one (strangers who come
// faster than they are judged must not keep a friend in the kernel's queue): one that had
// kFirstWordTime (0.5 s, a round trip on a slow link) to speak before one that had not, one that
// has not yet sent a hello that passed before one that has, of the address that holds the most,
// the oldest. One that has not had its time goes only from an address within its share of
// kMaxHandshakesPerAddress (16): when one address crowds the door (a friend's own address, it may
// be), the next connections wait in the kernel's queue until some had their time. So a friend at
// an address of his own is never the one closed while the door holds more connections than there
// are addresses, and a friend at a crowded address is judged before he can be cut. An address
// holding more than its share loses those that had time to speak. Every connection must finish
// its handshake within kHandshakeTime (5 s) of being taken in.
//
// The kernel's queue: the listening socket keeps up to kListenBacklog connections waiting for the
// door, in the order they came (the system's own cap, somaxconn, may make it shorter), and drops
// requests past it unseen: a client that does not try again hears nothing for a second (the
// friend's game tries again sooner, peer_network.h). The queue is as long as the system allows,
// so that strangers must hold more connections than the door and the queue together before a
// friend's request is dropped; a shorter one, quicker to wait through, drops his requests as soon
// as strangers fill it, and a dropped request costs more than the wait.
#pragma once
#include <atomic>
#include <chrono>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>
#include <unordered_map>
#include <vector>

#include "steamworks/peer_session.h"

namespace steamlocal {

constexpr size_t kMaxDoorConnections = 256;
constexpr int kListenBacklog = 4096;
// Connections taken in a round at most: strangers who come faster than the door takes them in
// must not keep it from judging those already in, nor from its clocks.
constexpr size_t kAcceptsPerRound = 256;
constexpr size_t kDoorShareOfDescriptors = 4;  // the door holds at most a quarter of the file limit
constexpr size_t kMaxHandshakesPerAddress = 16;
constexpr std::chrono::seconds kHandshakeTime{5};
constexpr std::chrono::milliseconds kFirstWordTime{500};
constexpr size_t kHellosQueuedPerFriend = 4;
constexpr size_t kAnswersPerRound = 8;
// Connections handed over and not yet taken by the game's thread; the door waits past it.
constexpr size_t kMaxHandedOver = 16;

class PeerDoor {
 public:
  using Clock = std::chrono::steady_clock;
  struct Passed {
    int fd = -1;
    uint32_t address = 0;
    std::unique_ptr<PeerSession> session;  // established: the friend proved the key
    Clock::time_point opened;
  };
  using SessionMaker = std::function<std::unique_ptr<PeerSession>()>;
  static constexpr const char* kThreadName = "peer door";
  // The thread starts at once; the listening socket stays the caller's.
  PeerDoor(int listenFd, SessionMaker makeSession);
  ~PeerDoor();
  PeerDoor(const PeerDoor&) = delete;
  PeerDoor& operator=(const PeerDoor&) = delete;

  // Moves the connections that completed their handshake into `into` (emptied first); allocates
  // nothing once warm.
  void take(std::vector<Passed>& into);
  // Connections at the door, their handshakes under way.
  size_t waiting() const { return waiting_.load(); }
  // Connections the door may hold at once.
  size_t capacity() const { return capacity_; }

 private:
  enum class Stage { kHello, kQueued, kConfirm };
  struct Pending {
    int fd = -1;
    uint32_t address = 0;
    size_t* held = nullptr;  // its address's count in held_ (a map's values stay where they are)
    std::unique_ptr<PeerSession> session;
    Clock::time_point opened, since;  // taken in; the last step (taken in, or answered)
    Stage stage = Stage::kHello;
    bool done = false;
  };
  struct Answered {
    uint64_t initiator = 0;
    unsigned char hello[crypto_scalarmult_BYTES] = {};  // the hello's ephemeral key
    HelloAnswer answer;
    Clock::time_point made;
  };
  void run();
  void acceptSome(Clock::time_point now);
  void judge(Pending& p, Clock::time_point now);
  void onHello(Pending& p, Clock::time_point now);
  void reply(Pending& p, const HelloAnswer& answer, Clock::time_point now);
  void answerQueued(Clock::time_point now);
  void handOver(Pending& p);
  void drop(Pending& p);
  // No longer the door's: closed, or handed over.
  void settle(Pending& p);
  const HelloAnswer* answerFor(const PeerSession& session) const;
  // The connection that goes first when room is needed; null when none may go.
  Pending* victim(Clock::time_point now);
  void trim(Clock::time_point now);
  bool handOverFull();

  int listenFd_;
  int stopFd_ = -1;
  size_t capacity_ = kMaxDoorConnections;
  SessionMaker makeSession_;
  std::vector<Pending> pending_;
  size_t alive_ = 0;                               // pending_ not yet settled
  std::unordered_map<uint32_t, size_t> held_;      // of those, per address
  std::vector<uint32_t> crowded_;
  std::vector<Answered> answers_;
  uint64_t lastAnswered_ = 0;
  std::mutex lock_;
  std::vector<Passed> passed_;
  std::atomic<size_t> waiting_{0};
  std::thread thread_;
};

}  // namespace steamlocal
