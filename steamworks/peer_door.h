// The door of the peer network: a thread of its own takes in every incoming connection and carries
// its handshake to the end before the game's thread sees it. A hello is judged by a hash keyed with
// the pair key of the friend it names; one that passed is answered with a challenge for this
// connection (peer_session.h), and only a connection whose first frame then proves the key now is
// handed to the game's thread. A hello copied off the wire, at any time and from anywhere, is
// answered like any other and never completes: it holds nothing of the friend's and changes
// nothing. Whatever strangers send, and however fast, costs the game's thread nothing. The thread
// runs as a batch job: its share of a core, never the game's thread's turn when that wakes.
//
// Costs: a stranger costs an accept, a read and a hash. A hello costs two X25519 operations once:
// copies of it are answered with the same exchange (a hash each). At most kAnswersPerRound hellos
// are answered a round, friends in turn, each friend's latest hello first; a friend has at most
// kHellosQueuedPerFriend hellos waiting for an answer, the earliest made going first, so old hellos
// replayed never push his current one out.
//
// Slots: the door holds at most capacity() connections: kMaxDoorConnections (256), less where the
// process may open few files (a quarter of its limit), so that the game keeps descriptors to save
// and load with. It takes in all the kernel has queued, however fast it comes: what waits there
// waits in the order it came, and a crowd left there would keep out every friend behind it. Past
// capacity, each connection taken in makes room by closing one (goesBefore): first one whose hello
// has not passed, so that no crowd that proves nothing, silent, slow or fresh, closes a friend's
// connection on its way through his round trips. Of those, one of the address that holds the most:
// a crowd at one address costs only itself, and a friend at an address of his own is never closed
// while another holds more. Within a crowd the oldest goes, so that it turns over and a friend
// behind the crowd's own address (one NAT) gets in when his hello comes before as many connections
// from it as the door holds: at once, where it comes with his connection. At an address holding no
// more than a friend's attempts, the newest goes: his first attempt, furthest on its way, stays.
// Then those whose hello passed, of the friend who holds the most; a friend holds at most
// kVouchedPerFriend of them, so that copies of his hellos, or his own handshakes in a loop, cost no
// other friend his slot. Every connection must finish its handshake within kHandshakeTime (5 s) of
// being taken in.
//
// Hand-over: a friend has at most one proven connection waiting for the game's thread; his next
// waits at the door (unread, its end looked for). His connections go over in the order they were
// proven, so that the one the game closes past his share is the last he made. The game's thread
// takes at most kTakenPerPoll a poll: a friend who completes handshakes in a loop costs it one
// connection a poll at most, and no other friend his turn. A connection its far end closed before it was
// handed over is closed here. A connection given up is reset, not closed: a close leaves its end
// with the system for a minute, and a crowd makes thousands a second.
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
// A friend's connections at once: his attempts under way and those open (peer_network.h).
constexpr size_t kMaxConnectionsPerPeer = 4;
constexpr int kListenBacklog = 4096;
// Connections taken in a round at most: strangers who come faster than the door takes them in
// must not keep it from judging those already in, nor from its clocks.
constexpr size_t kAcceptsPerRound = 256;
constexpr size_t kDoorShareOfDescriptors = 4;  // the door holds at most a quarter of the file limit
constexpr std::chrono::seconds kHandshakeTime{5};
constexpr size_t kHellosQueuedPerFriend = 4;
// Connections whose hello passed, per friend: his own attempts, and copies of his hellos.
constexpr size_t kVouchedPerFriend = 16;
constexpr size_t kAnswersPerRound = 8;
// Connections handed over and not yet taken by the game's thread; the door waits past it.
constexpr size_t kMaxHandedOver = 16;
// Proven connections the game's thread takes from the door a poll.
constexpr size_t kTakenPerPoll = 4;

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

  // Moves at most `most` of the connections that completed their handshake, the earliest first,
  // into `into` (emptied first); allocates nothing once warm.
  void take(std::vector<Passed>& into, size_t most);
  // Connections at the door, their handshakes under way.
  size_t waiting() const { return waiting_.load(); }
  // Connections the door may hold at once.
  size_t capacity() const { return capacity_; }

 private:
  // Saying hello; its hello passed, waiting for an answer; answered, waiting for the proof;
  // proven, waiting for its friend's turn to be handed over.
  enum class Stage { kHello, kQueued, kConfirm, kProven };
  struct Pending {
    int fd = -1;
    uint32_t address = 0;
    // Its share: its address's count in unproven_ while its hello has not passed, then its friend's
    // in vouched_ (a map's values stay where they are).
    size_t* share = nullptr;
    std::unique_ptr<PeerSession> session;
    Clock::time_point opened, since;  // taken in; the last step (taken in, answered, or proven)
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
  void prove(Pending& p, Clock::time_point now);
  void handOver(Pending& p);
  void drop(Pending& p);
  // No longer the door's: closed, or handed over.
  void settle(Pending& p);
  const HelloAnswer* answerFor(const PeerSession& session) const;
  static bool goesBefore(const Pending& a, const Pending& b, Clock::time_point now);
  // The connection that goes first when room is needed.
  Pending* victim(Clock::time_point now);
  void closeExpired(Clock::time_point now);
  // Whether a proven connection may be handed over now: the hand-over has room, and its friend
  // has none of his waiting there.
  bool mayHandOver(const Pending& p) const;
  void lookAtHandOver();
  void handOverWaiting();

  int listenFd_;
  int stopFd_ = -1;
  size_t capacity_ = kMaxDoorConnections;
  SessionMaker makeSession_;
  std::vector<Pending> pending_;
  size_t alive_ = 0;                               // pending_ not yet settled
  std::unordered_map<uint32_t, size_t> unproven_;  // of those, without a hello passed, per address
  std::unordered_map<uint64_t, size_t> vouched_;   // and with one, per friend
  std::vector<uint64_t> handedOver_;  // the friends waiting in the hand-over, as the door last saw it
  std::vector<Answered> answers_;
  uint64_t lastAnswered_ = 0;
  std::mutex lock_;
  std::vector<Passed> passed_;
  std::atomic<size_t> waiting_{0};
  std::thread thread_;
};

}  // namespace steamlocal
