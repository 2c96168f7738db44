// The client's peer-to-peer transport: a listening TCP socket and connections to friends,
// all non-blocking and serviced by poll() from SteamAPI_RunCallbacks.
//
// Limits and times, so that no friend and no stranger can keep a friend out:
// - Each peer has queues of its own, one per channel; the game's reads take the peers in turn, one
//   packet each, so a flooding friend delays only himself.
// - Quotas are checked for every packet. On a channel the game reads, a peer keeps at most
//   kMaxQueuedPacketsPerPeer / kMaxQueuedBytesPerPeer waiting; past that its packets are read and
//   dropped, so its connections are always read and a close or reset is seen within a poll or a
//   few (kReadPerPoll per connection and poll, well under a second at 60 polls a second for the
//   most the kernel buffers). A channel nobody reads (the game asks for other channels, never this
//   one) keeps a smaller quota and drops its oldest. Before the game asks for any channel, every
//   channel counts as read.
// - An established connection that sends nothing for kIdleTime is closed; sending to that friend
//   again opens a new one. Only open connections count toward a peer's kMaxConnectionsPerPeer;
//   one more is cut off once it has proven who it is.
// - Handshakes have slots apart from established connections: at most kMaxHandshakes unfinished
//   incoming ones, kMaxHandshakesPerAddress from one address, each with kHandshakeTime to finish.
//   Every waiting connection (up to kMaxAcceptsPerPoll a poll) is taken in and read once; then
//   whatever is over a limit is closed: first those that have not said hello, oldest first, then
//   the oldest of the rest. Friends that prove themselves, and this game's own connections to
//   friends, never wait for a handshake slot.
// - Every hello is answered alike, whoever it names; a stranger is refused at the finish.
// - Receiving allocates nothing once warm: buffers are kept and reused, and a packet's storage
//   goes back to a spare pool of at most kMaxSpareBytes when it is read.
#pragma once
#include <bitset>
#include <poll.h>
#include <chrono>
#include <deque>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "steamworks/peer_session.h"

namespace steamlocal {

struct Client;
struct FriendRecord;

constexpr size_t kMaxQueuedPacketsPerPeer = 256;
constexpr size_t kMaxQueuedBytesPerPeer = 8u << 20;
constexpr size_t kMaxUnreadPacketsPerPeer = 64;
constexpr size_t kMaxUnreadBytesPerPeer = 1u << 20;
constexpr size_t kMaxHandshakes = 32;
constexpr size_t kMaxHandshakesPerAddress = 8;
constexpr size_t kMaxConnectionsPerPeer = 4;
constexpr size_t kReadPerPoll = 256u << 10;
constexpr size_t kMaxAcceptsPerPoll = 256;
constexpr size_t kMaxSpareBytes = 16u << 20;
constexpr std::chrono::seconds kHandshakeTime{5};
constexpr std::chrono::seconds kIdleTime{30};

class PeerNetwork {
 public:
  ~PeerNetwork();
  bool start(Client& client, uint16_t& port, std::string& error);
  void poll();

  bool send(CSteamID remote, const void* data, uint32_t size, int channel);
  bool available(uint32_t& size, int channel);
  bool read(void* dest, uint32_t destSize, uint32_t& size, CSteamID& remote, int channel);
  bool accept(CSteamID remote);
  bool close(CSteamID remote);
  bool remotePlaying(CSteamID remote, AppId_t& app) const;
  uint16_t port() const { return port_; }

  // For tests: open connections (handshaking or established), and what a peer has queued.
  struct Queued {
    size_t packets = 0, bytes = 0;
  };
  size_t connectionCount() const { return connections_.size(); }
  size_t handshakeCount() const;
  size_t establishedWith(CSteamID remote) const;
  Queued queuedFrom(CSteamID remote) const;

 private:
  using Clock = std::chrono::steady_clock;
  using Buffer = std::vector<unsigned char>;
  struct Connection {
    int fd = -1;
    bool connecting = false;
    bool incoming = false;
    uint32_t address = 0;  // the far end's, for incoming ones
    std::unique_ptr<PeerSession> session;
    size_t written = 0;  // bytes of session->outgoing() already sent
    Clock::time_point opened, deadline, lastHeard;
    bool announced = false;  // counted as established for its peer
  };
  // A ring of packets that keeps its slots: pushing allocates only to grow past its largest size.
  struct Packet {
    uint64_t order = 0;
    Buffer data;
  };
  class PacketRing {
   public:
    bool empty() const { return count_ == 0; }
    size_t size() const { return count_; }
    Packet& front() { return slots_[head_]; }
    Packet& push();
    void pop();

   private:
    std::vector<Packet> slots_;
    size_t head_ = 0, count_ = 0;
  };
  struct Channel {
    PacketRing packets;
    size_t bytes = 0;
  };
  struct Peer {
    bool accepted = false;
    bool requestRaised = false;
    std::map<uint8_t, Channel> channels;  // kept once made, empty or not
    std::deque<std::vector<unsigned char>> waiting;  // sent before a connection was ready
    std::vector<uint8_t> waitingChannels;
    size_t waitingBytes = 0;
    Connection* sendVia = nullptr;
    Clock::time_point lastAttempt;
    Clock::time_point lastPresenceRead;
  };

  std::unique_ptr<PeerSession> newSession();
  bool connectTo(CSteamID remote, const FriendRecord& record);
  void acceptIncoming();
  void trimHandshakes();
  void closeConnection(size_t index);
  void onEstablished(Connection& c);
  void flush(Connection& c);
  void readFrom(Connection& c, bool& closed, bool& cutOff);
  void probeRemoteFriends();
  bool unreadChannel(uint8_t channel) const { return readChannels_.any() && !readChannels_.test(channel); }
  Queued queuedOn(const Peer& peer, bool unread) const;
  void take(CSteamID from, uint8_t channel, const unsigned char* data, size_t size);
  void dropOldestUnread(Peer& peer);
  void release(Channel& channel);
  std::map<uint64_t, Peer>::iterator nextWith(int channel);
  Peer& peerOf(CSteamID id) { return peers_[id.ConvertToUint64()]; }

  Client* client_ = nullptr;
  int listenFd_ = -1;
  uint16_t port_ = 0;
  std::vector<std::unique_ptr<Connection>> connections_;
  std::map<uint64_t, Peer> peers_;
  uint64_t lastServed_[256] = {};  // per channel: the peer whose packet was read last
  uint64_t order_ = 0;
  std::vector<Buffer> spare_;  // storage of packets already read, for the next ones
  size_t spareBytes_ = 0;
  std::vector<pollfd> pollFds_;
  std::vector<size_t> deadConnections_;
  struct Waiting {
    uint32_t address;
    bool spoke;
    Clock::time_point opened;
    size_t index;
    bool cut;
  };
  std::vector<Waiting> waiting_;
  std::bitset<256> readChannels_;  // channels the game has asked for
  Clock::time_point lastProbe_;
};

}  // namespace steamlocal
