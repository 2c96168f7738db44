// The client's peer-to-peer transport: a listening TCP socket and connections to friends,
// all non-blocking and serviced by poll() from SteamAPI_RunCallbacks.
#pragma once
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
constexpr size_t kMaxConnections = 64;

class PeerNetwork {
 public:
  ~PeerNetwork();
  bool start(Client& client, uint16_t& port, std::string& error);
  void poll();

  bool send(CSteamID remote, const void* data, uint32_t size, int channel);
  bool available(uint32_t& size, int channel) const;
  bool read(void* dest, uint32_t destSize, uint32_t& size, CSteamID& remote, int channel);
  bool accept(CSteamID remote);
  bool close(CSteamID remote);
  bool remotePlaying(CSteamID remote, AppId_t& app) const;
  uint16_t port() const { return port_; }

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
    size_t queuedPackets = 0, queuedBytes = 0;  // held + delivered, for the cap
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
  Peer& peerOf(CSteamID id) { return peers_[id.ConvertToUint64()]; }

  Client* client_ = nullptr;
  int listenFd_ = -1;
  uint16_t port_ = 0;
  std::vector<std::unique_ptr<Connection>> connections_;
  std::map<uint64_t, Peer> peers_;
  std::deque<ReceivedPacket> delivered_;
  std::vector<pollfd> pollFds_;
  std::vector<size_t> deadConnections_;
  Clock::time_point lastProbe_;
};

}  // namespace steamlocal
