// The client's peer-to-peer transport: a listening TCP socket and connections to friends, all
// non-blocking and serviced by poll() from SteamAPI_RunCallbacks, on the caller's thread; only the
// door, which takes new connections in, and the lookup of friends' host names (peer_name_lookup.h)
// have threads of their own.
//
// What a send promises: a packet SendP2PPacket accepted reaches the friend's client once and in
// order, or the session with that friend is reported failed (P2PSessionConnectFail_t): a
// connection closed in any other way than the orderly hand-over below, after data went out on it,
// or no connection to be had while packets wait. Nothing accepted is ever dropped while a
// connection stays up.
//
// Each friend's packets are numbered in one stream per direction, whatever connection carries
// them. Two friends who connect at once have two connections for a moment; both sides keep the
// one opened by the lower id (of those, the one with the later hello) and retire the other: a
// retire frame after the last packet sent on it, a done frame once the other's retire was read,
// and it is closed when both are done, so nothing in flight is lost. The receiver takes packets
// in their numbered order across connections, holding a connection whose next packet is not yet
// due; packets queued while no connection is ready go out on the next one, in order.
//
// Limits and times (the values are the constants below):
// - Keep-alives: a connection sends a keep-alive after kKeepAliveTime (5 s) without sending; one
//   that is read and hears nothing for kDeadTime (20 s, 4 keep-alives) plus kKeepAliveTime (the
//   keep-alive the friend may have been about to send), 25 s, is dead and closed. So a friend whose game stops for
//   less than kDeadTime is never cut, and one whose machine or game stopped longer is found within
//   kDeadTime plus a keep-alive of his last word, plus a frame. A held-back connection (below) is
//   watched by TCP keep-alive probes instead (a dead machine is found in about kDeadTime too), and
//   a hang-up or reset is seen at once, without reading. Both times scale with the client's
//   setting LUMA_STEAM_KEEPALIVE_MS (10 to 60000; a test's way to run many periods quickly); a
//   value outside that range, or not a number, is said on standard error and the default kept.
// - A frame begun must be whole within kDeadTime of its first byte (while it is read at all).
// - Handshakes: ours and theirs must be done within kHandshakeTime (5 s, peer_door.h). A remote
//   friend is tried again every 3 s while he has no connection; that is how he is seen playing.
// - Parallel attempts: while packets wait for a connection, one more is opened to the same address
//   whenever every one under way has gone kAttemptPause (250 ms) without an answer (a connect, or
//   once connected, a reply within the pause past the connect's own time). A friend's system,
//   its queue of incoming connections full (strangers crowding it), drops a request unseen, and
//   ours would be sent again only after a second. Each attempt is a handshake of its own; the
//   first to complete is the connection, the others are closed before they prove anything, so the
//   friend's door never hands them over. They count towards kMaxConnectionsPerPeer.
//   Packets that wait for a connection longer than kDeadTime (a friend kept out, whatever keeps
//   him out) are a failed session, told at once.
// - Receive quota: a friend has at most kMaxQueuedPacketsPerPeer (1,024) packets or
//   kMaxQueuedBytesPerPeer (4 MiB) waiting for the game, on all channels together. Past it his
//   connections are held back: not read, so TCP pushes back on him; nothing is dropped. The
//   game's reads take friends in turn, one packet each, so a flooding friend delays only himself.
// - Send cap: at most kMaxUnsentBytesPerPeer (16 MiB) of a friend's packets not yet taken by the
//   kernel; past it SendP2PPacket says no.
// - Handshakes never reach the game's thread: the door (peer_door.h) takes every connection in on
//   a thread of its own, answers hellos that passed their mac with a challenge, and hands over
//   only connections whose friend proved he holds the key now. It has the handshake slots and
//   costs; what it holds is bounded (a quarter of the process's file limit at most), so no peer
//   takes the descriptors the game needs to save and load.
// - Main thread: per poll at most kReadPerPoll (256 KiB) is read (and so decrypted) over all
//   connections, taken in turn; at most kTakenPerPoll (4) proven connections are taken from the
//   door, one friend's one at a time (no public-key work is left for them), so that a friend who
//   completes handshakes in a loop costs the frame one connection at most.
// - A friend holds at most kMaxConnectionsPerPeer (4) connections; a proven one past that is
//   closed. Only a proven connection changes what is known of a friend: one from his new
//   incarnation (he restarted) closes the old one's connections and drops what the old one sent
//   that the game has not read. An older incarnation seen again after a newer one (one user
//   playing on two machines at once) is refused: it is sent a superseded frame and closed, and
//   that game, told once by a failed session, sends nothing more to that friend.
// - Memory: queues live in pooled chunks of 64 KiB mapped from the system; beyond kMaxSpareChunks
//   (32) spare chunks (and all of them, with the scratch blocks, while no connection is left) they
//   are unmapped, and a closed connection unmaps its read buffer, so a departed friend's memory
//   is given back. Receiving allocates nothing once warm.
#pragma once
#include <netinet/in.h>
#include <poll.h>

#include <chrono>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "steamworks/peer_buffers.h"
#include "steamworks/peer_door.h"
#include "steamworks/peer_name_lookup.h"
#include "steamworks/peer_session.h"

namespace steamlocal {

struct Client;
struct FriendRecord;
struct FriendsOff;

constexpr size_t kMaxQueuedPacketsPerPeer = 1024;
constexpr size_t kMaxQueuedBytesPerPeer = 4u << 20;
constexpr size_t kMaxUnsentBytesPerPeer = 16u << 20;
constexpr std::chrono::milliseconds kAttemptPause{250};
constexpr size_t kReadPerPoll = 256u << 10;
constexpr size_t kMaxSpareChunks = 32;
constexpr std::chrono::milliseconds kKeepAliveTime{5000};
constexpr int kDeadKeepAlives = 4;
constexpr std::chrono::milliseconds kDeadTime = kKeepAliveTime * kDeadKeepAlives;
constexpr size_t kRetiredIncarnations = 8;
// Connections ended after a last frame and read till the far end closes (a superseded game's);
// past it they are closed at once.
constexpr size_t kMaxLingering = 8;

// Options of a friend's socket: no delay, and TCP keep-alive probes within `dead`.
void tuneSocket(int fd, std::chrono::milliseconds dead);

class PeerNetwork {
 public:
  PeerNetwork();
  ~PeerNetwork();
  // Listens on the profile's address; false, with why in off, when it cannot.
  bool start(Client& client, uint16_t& port, FriendsOff& off);
  void poll();

  bool send(CSteamID remote, const void* data, uint32_t size, int channel);
  bool available(uint32_t& size, int channel);
  bool read(void* dest, uint32_t destSize, uint32_t& size, CSteamID& remote, int channel);
  bool accept(CSteamID remote);
  bool close(CSteamID remote);
  bool remotePlaying(CSteamID remote, AppId_t& app) const;
  uint16_t port() const { return port_; }

  // For tests: connections (any stage), incoming ones not yet open (at the door), open ones with
  // a friend, what a friend has waiting for the game, and the memory the network holds mapped.
  struct Queued {
    size_t packets = 0, bytes = 0;
  };
  size_t connectionCount() const { return connections_.size(); }
  size_t handshakeCount() const;
  size_t establishedWith(CSteamID remote) const;
  Queued queuedFrom(CSteamID remote) const;
  size_t unsentTo(CSteamID remote) const;
  size_t mappedBytes() const;
  std::chrono::milliseconds keepAliveTime() const { return keepAlive_; }

 private:
  using Clock = std::chrono::steady_clock;
  enum class Stage { kConnecting, kAwaitingReply, kOpen };
  struct Connection {
    explicit Connection(ChunkPool& pool) : out(pool) {}
    int fd = -1;
    Stage stage = Stage::kConnecting;
    bool incoming = false;
    uint32_t address = 0;  // the far end's, for incoming ones
    CSteamID peer;
    std::unique_ptr<PeerSession> session;
    ByteQueue out;              // sealed bytes not yet taken by the kernel
    bool sentStart = false;     // a start frame went out before our data here
    bool sentData = false;
    bool retiredByUs = false, retiredByThem = false, doneByUs = false, doneByThem = false;
    bool held = false;          // not read: the friend's quota is full or his next packet is not due here
    bool closing = false, orderly = false;
    bool lingering = false;     // closing, but read (and dropped) until the far end closes too
    bool timingPartial = false;
    sockaddr_in target{};  // where an outgoing one goes
    Clock::time_point opened, connected, deadline, lastHeard, lastSent, partialSince;
  };
  struct Channel {
    explicit Channel(ChunkPool& pool) : bytes(pool) {}
    ByteQueue bytes;  // packets as a 4-byte length and the payload
    size_t packets = 0;
  };
  struct Peer {
    explicit Peer(ChunkPool& pool) : outbox(pool) {}
    bool accepted = false;
    bool requestRaised = false;
    // Receiving: what waits for the game, and where his stream stands.
    std::map<uint8_t, std::unique_ptr<Channel>> channels;
    size_t queuedPackets = 0, queuedBytes = 0;
    bool streamKnown = false;
    uint64_t expected = 0;  // number of his next packet
    bool incarnationKnown = false;
    uint64_t incarnation = 0;
    std::vector<uint64_t> retired;  // his older games, refused once a newer one was seen
    bool superseded = false;        // he took a newer game of ours in this one's place
    bool waiting = false;           // packets wait for a connection, since waitingSince
    Clock::time_point waitingSince;
    // Sending: packets not yet sealed (channel:1 length:4 payload), in order.
    ByteQueue outbox;
    uint64_t nextSequence = 0;
    Connection* sendVia = nullptr;
    bool failed = false;  // to be reported at the end of this poll
    Clock::time_point lastAttempt, lastPresenceRead;
  };
  struct PairKeyEntry {
    unsigned char publicKey[crypto_sign_PUBLICKEYBYTES];
    unsigned char pairKey[kPairKeyBytes];
  };

  // Connections (peer_network.cpp).
  std::unique_ptr<PeerSession> newSession();
  bool mapScratch();
  void releaseIdleMemory();
  bool pairKeyFor(CSteamID id, unsigned char* pairKey);
  bool connectTo(CSteamID remote, const FriendRecord& record);
  void connectNamed();
  bool openAttempt(CSteamID remote, const sockaddr_in& target);
  bool connectAgain(CSteamID remote);
  bool stalled(const Connection& c) const;
  void attemptAgain();
  void closeOtherAttempts(const Connection& winner);
  void takeFromDoor();
  short eventsFor(const Connection& c) const;
  void service(Connection& c, short revents, size_t& budget);
  void readFrom(Connection& c, size_t& budget);
  void flush(Connection& c);
  void closeAfterLastFrame(Connection& c);
  void linger(Connection& c);
  void moveOutgoing(Connection& c);
  void checkTimers(Connection& c);
  void markClosed(Connection& c, bool orderly);
  void closeConnection(size_t index);
  void probeRemoteFriends();
  void reportFailures();
  // Each friend's streams (peer_network_streams.cpp).
  Peer& peerOf(CSteamID id);
  Peer* findPeer(CSteamID id);
  bool process(Connection& c);
  void onOpen(Connection& c);
  bool admitIncarnation(Peer& peer, CSteamID id, uint64_t incarnation);
  void supersede(Connection& c);
  void onSuperseded(Peer& peer, Connection& c);
  void failWaiting(Peer& peer, CSteamID id);
  bool startDue(const Connection& c, uint64_t sequence) const;
  bool headSequence(const Connection& c, uint64_t& sequence) const;
  void choose(Peer& peer, CSteamID id);
  void finishRetire(Connection& c);
  void appendControl(Connection& c, FrameType type, uint64_t sequence);
  bool appendData(Peer& peer, Connection& c, uint8_t channel, const unsigned char* data, size_t size);
  void fill(Peer& peer);
  bool deliver(Peer& peer, CSteamID from, uint8_t channel, const unsigned char* data, size_t size);
  void dropReceived(Peer& peer);
  size_t unsent(const Peer& peer, CSteamID id) const;
  bool connecting(CSteamID id) const;
  size_t liveConnections(CSteamID id) const;
  std::map<uint64_t, Peer>::iterator nextWith(int channel);

  Client* client_ = nullptr;
  int listenFd_ = -1;
  uint16_t port_ = 0;
  uint64_t incarnation_ = 0;
  std::chrono::milliseconds keepAlive_ = kKeepAliveTime, dead_ = kDeadTime;
  unsigned char curveSecret_[crypto_scalarmult_SCALARBYTES] = {};
  bool curveUsable_ = false;
  ChunkPool pool_{kMaxSpareChunks};
  MappedBlock sealScratch_, plainScratch_, packetScratch_;
  std::vector<std::unique_ptr<Connection>> connections_;
  std::map<uint64_t, Peer> peers_;
  std::mutex pairKeysLock_;  // the door asks for pair keys from its thread
  std::map<uint64_t, PairKeyEntry> pairKeys_;
  std::unique_ptr<PeerDoor> door_;
  PeerNameLookup names_;  // friends' host names, looked up off the game's thread
  std::vector<PeerDoor::Passed> passed_;
  uint64_t lastServed_[256] = {};  // per channel: the peer whose packet was read last
  size_t serviceStart_ = 0;
  Clock::time_point now_, lastProbe_;
  std::vector<pollfd> pollFds_;
};

}  // namespace steamlocal
