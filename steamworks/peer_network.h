// The client's peer-to-peer transport: a listening TCP socket and connections to friends,
// all non-blocking and serviced by poll() from SteamAPI_RunCallbacks.
//
// Limits, so that no friend can crowd out the others:
// - Packets on a channel the game reads wait for it without loss: once a peer has a full read
//   quota queued, its connections are no longer read and TCP holds the sender back.
// - A channel nobody reads (the game asks for other channels, never this one) cannot hold that
//   back: its packets keep a small quota of their own per peer, and the oldest are dropped.
//   Before the game has asked for any channel, every channel counts as read.
// - A connection whose peer has closed it is noticed and closed even while it is not being read.
// - One peer holds at most a few established connections; one more is cut off at once.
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
constexpr size_t kMaxConnections = 64;
constexpr size_t kMaxConnectionsPerPeer = 4;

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
  size_t establishedWith(CSteamID remote) const;
  Queued queuedFrom(CSteamID remote) const;

 private:
  using Clock = std::chrono::steady_clock;
  struct Connection {
    int fd = -1;
    bool connecting = false;
    std::unique_ptr<PeerSession> session;
    size_t written = 0;  // bytes of session->outgoing() already sent
    Clock::time_point deadline;
    bool announced = false;  // counted as established for its peer
  };
  struct Peer {
    bool accepted = false;
    bool requestRaised = false;
    std::deque<ReceivedPacket> held;     // from a peer whose session is not accepted yet
    std::deque<std::vector<unsigned char>> waiting;  // sent before a connection was ready
    std::vector<uint8_t> waitingChannels;
    std::map<uint8_t, Queued> queued;  // held + delivered, per channel, for the quotas
    size_t waitingBytes = 0;
    Connection* sendVia = nullptr;
    Clock::time_point lastAttempt;
    Clock::time_point lastPresenceRead;
  };

  std::unique_ptr<PeerSession> newSession();
  bool connectTo(CSteamID remote, const FriendRecord& record);
  void closeConnection(size_t index);
  void onEstablished(Connection& c);
  void flush(Connection& c);
  void probeRemoteFriends();
  bool unreadChannel(uint8_t channel) const { return readChannels_.any() && !readChannels_.test(channel); }
  Queued queuedOn(const Peer& peer, bool unread) const;
  void take(Connection& c, ReceivedPacket&& packet);
  void dropOldestUnread(CSteamID remote, Peer& peer);
  void forget(Peer& peer, const ReceivedPacket& packet);
  Peer& peerOf(CSteamID id) { return peers_[id.ConvertToUint64()]; }

  Client* client_ = nullptr;
  int listenFd_ = -1;
  uint16_t port_ = 0;
  std::vector<std::unique_ptr<Connection>> connections_;
  std::map<uint64_t, Peer> peers_;
  std::deque<ReceivedPacket> delivered_;
  std::vector<pollfd> pollFds_;
  std::vector<char> pollReading_;  // per connection: is there room to read more from it
  std::vector<size_t> deadConnections_;
  std::bitset<256> readChannels_;  // channels the game has asked for
  Clock::time_point lastProbe_;
};

}  // namespace steamlocal
