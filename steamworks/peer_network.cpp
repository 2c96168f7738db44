#include "steamworks/peer_network.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netdb.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "steamworks/client.h"
#include "steamworks/dispatch.h"
#include "steamworks/friends_store.h"
#include "steamworks/steam_results.h"

namespace steamlocal {

namespace {
constexpr auto kHandshakeTime = std::chrono::seconds(10);
constexpr auto kReconnectPause = std::chrono::seconds(3);
constexpr size_t kMaxUnsentBytes = 16u << 20;

bool resolve(const std::string& host, uint16_t port, sockaddr_in& addr) {
  std::memset(&addr, 0, sizeof addr);
  addr.sin_family = AF_INET;
  addr.sin_port = htons(port);
  if (inet_pton(AF_INET, host.c_str(), &addr.sin_addr) == 1) return true;
  addrinfo hints{}, *found = nullptr;
  hints.ai_family = AF_INET;
  hints.ai_socktype = SOCK_STREAM;
  if (getaddrinfo(host.c_str(), nullptr, &hints, &found) != 0 || !found) return false;
  addr.sin_addr = reinterpret_cast<sockaddr_in*>(found->ai_addr)->sin_addr;
  freeaddrinfo(found);
  return true;
}
}  // namespace

PeerNetwork::~PeerNetwork() {
  for (auto& c : connections_)
    if (c->fd >= 0) ::close(c->fd);
  if (listenFd_ >= 0) ::close(listenFd_);
}

bool PeerNetwork::start(Client& client, uint16_t& port, std::string& error) {
  client_ = &client;
  std::string host;
  uint16_t wanted = 0;
  sockaddr_in addr;
  if (!parseAddress(client.profile.listen, host, wanted) || !resolve(host, wanted, addr)) {
    error = "bad listening address " + client.profile.listen;
    return false;
  }
  listenFd_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
  int one = 1;
  if (listenFd_ < 0 || setsockopt(listenFd_, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one) != 0 ||
      ::bind(listenFd_, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0 || ::listen(listenFd_, 16) != 0) {
    if (errno == EADDRINUSE)
      error = "cannot listen for friends on address " + host + " port " + std::to_string(wanted) +
              ": another program holds that port";
    else
      error = "cannot listen for friends on " + client.profile.listen + ": " + std::strerror(errno);
    return false;
  }
  socklen_t length = sizeof addr;
  getsockname(listenFd_, reinterpret_cast<sockaddr*>(&addr), &length);
  port_ = port = ntohs(addr.sin_port);
  lastProbe_ = Clock::now() - kReconnectPause;
  return true;
}

std::unique_ptr<PeerSession> PeerNetwork::newSession() {
  Client* c = client_;
  return std::make_unique<PeerSession>(c->profile.steamId(), c->keys, c->app,
                                       [c](CSteamID id, unsigned char* publicKey) {
                                         FriendRecord record;
                                         if (!findFriend(c->profile, id, record)) return false;
                                         std::memcpy(publicKey, record.publicKey, sizeof record.publicKey);
                                         return true;
                                       });
}

bool PeerNetwork::connectTo(CSteamID remote, const FriendRecord& record) {
  Peer& peer = peerOf(remote);
  for (auto& c : connections_)
    if (c->session->peer() == remote && !c->session->established()) return true;  // already on its way
  if (connections_.size() >= kMaxConnections) return false;
  std::string host;
  uint16_t port = 0;
  if (!record.localUser.empty()) {
    Presence p = readPresence(client_->root, record.localUser);
    if (!p.running || p.app != client_->app) return false;
    host = "127.0.0.1";
    port = p.port;
  } else if (!parseAddress(record.address, host, port) || port == 0) {
    return false;
  }
  sockaddr_in addr;
  if (!resolve(host, port, addr)) return false;
  int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
  if (fd < 0) return false;
  int one = 1;
  setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
  if (::connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0 && errno != EINPROGRESS) {
    ::close(fd);
    return false;
  }
  auto c = std::make_unique<Connection>();
  c->fd = fd;
  c->connecting = true;
  c->session = newSession();
  c->session->startInitiator(remote);
  c->deadline = Clock::now() + kHandshakeTime;
  connections_.push_back(std::move(c));
  peer.lastAttempt = Clock::now();
  return true;
}

void PeerNetwork::closeConnection(size_t index) {
  Connection* c = connections_[index].get();
  for (auto& [id, peer] : peers_)
    if (peer.sendVia == c) peer.sendVia = nullptr;
  if (c->fd >= 0) ::close(c->fd);
  connections_.erase(connections_.begin() + long(index));
}

void PeerNetwork::onEstablished(Connection& c) {
  c.announced = true;
  Peer& peer = peerOf(c.session->peer());
  if (peer.sendVia) return;
  peer.sendVia = &c;
  // Packets sent while no connection was ready go out first, in their order.
  for (size_t i = 0; i < peer.waiting.size(); i++)
    c.session->seal(peer.waitingChannels[i], peer.waiting[i].data(), peer.waiting[i].size());
  peer.waiting.clear();
  peer.waitingChannels.clear();
  peer.waitingBytes = 0;
}

void PeerNetwork::flush(Connection& c) {
  std::string& out = c.session->outgoing();
  while (c.written < out.size()) {
    ssize_t n = ::send(c.fd, out.data() + c.written, out.size() - c.written, MSG_NOSIGNAL);
    if (n < 0) {
      if (errno == EINTR) continue;
      break;  // would block, or an error that the next read reports
    }
    c.written += size_t(n);
  }
  if (c.written == out.size()) {
    out.clear();
    c.written = 0;
  } else if (c.written > (1u << 20)) {
    out.erase(0, c.written);
    c.written = 0;
  }
}

void PeerNetwork::probeRemoteFriends() {
  // Friends on other machines are seen playing when their game answers the handshake.
  // From the client's snapshot of the friend list: the poll reads nothing from disk.
  const auto snapshot = client_->friends ? client_->friends->current() : nullptr;
  if (!snapshot) return;
  for (const FriendEntry& e : *snapshot) {
    const FriendRecord& f = e.record;
    if (f.address.empty() || !f.localUser.empty()) continue;
    Peer& peer = peerOf(f.id);
    if (peer.sendVia || Clock::now() - peer.lastAttempt < kReconnectPause) continue;
    connectTo(f.id, f);
  }
}

void PeerNetwork::poll() {
  if (listenFd_ < 0) return;
  if (Clock::now() - lastProbe_ >= kReconnectPause) {
    lastProbe_ = Clock::now();
    probeRemoteFriends();
  }
  for (;;) {
    int fd = ::accept4(listenFd_, nullptr, nullptr, SOCK_CLOEXEC | SOCK_NONBLOCK);
    if (fd < 0) break;
    if (connections_.size() >= kMaxConnections) {
      ::close(fd);
      continue;
    }
    int one = 1;
    setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
    auto c = std::make_unique<Connection>();
    c->fd = fd;
    c->session = newSession();
    c->session->startResponder();
    c->deadline = Clock::now() + kHandshakeTime;
    connections_.push_back(std::move(c));
  }
  // Kept between polls, so that a poll each frame allocates nothing.
  std::vector<pollfd>& fds = pollFds_;
  fds.assign(connections_.size(), pollfd{});
  std::vector<char>& reading = pollReading_;
  reading.assign(connections_.size(), 0);
  for (size_t i = 0; i < connections_.size(); i++) {
    Connection& c = *connections_[i];
    // A peer whose read quota is full is not read, but its hang-up is still seen.
    if (c.session->established()) {
      Queued read = queuedOn(peerOf(c.session->peer()), false);
      reading[i] = read.packets < kMaxQueuedPacketsPerPeer && read.bytes < kMaxQueuedBytesPerPeer;
    } else {
      reading[i] = true;
    }
    fds[i].fd = c.fd;
    fds[i].events = short((reading[i] ? POLLIN : 0) | POLLRDHUP |
                          (c.connecting || !c.session->outgoing().empty() ? POLLOUT : 0));
  }
  if (!fds.empty()) ::poll(fds.data(), fds.size(), 0);
  std::vector<size_t>& dead = deadConnections_;
  dead.clear();
  unsigned char buffer[65536];
  for (size_t i = 0; i < connections_.size(); i++) {
    Connection& c = *connections_[i];
    short ev = fds[i].revents;
    if (c.connecting) {
      if (!(ev & (POLLOUT | POLLERR | POLLHUP))) {
        if (Clock::now() > c.deadline) dead.push_back(i);
        continue;
      }
      int err = 0;
      socklen_t len = sizeof err;
      getsockopt(c.fd, SOL_SOCKET, SO_ERROR, &err, &len);
      if (err != 0) {
        dead.push_back(i);
        continue;
      }
      c.connecting = false;
    }
    if (!c.session->established() && Clock::now() > c.deadline) {
      dead.push_back(i);
      continue;
    }
    bool closed = false;
    if (!reading[i]) {
      // Whatever the peer sent before hanging up goes with the connection.
      closed = (ev & (POLLRDHUP | POLLHUP | POLLERR)) != 0;
    } else if (ev & (POLLIN | POLLRDHUP | POLLHUP | POLLERR)) {
      ssize_t n = ::recv(c.fd, buffer, sizeof buffer, 0);
      if (n == 0 || (n < 0 && errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR)) {
        closed = true;
      } else if (n > 0) {
        bool wasEstablished = c.session->established();
        std::deque<ReceivedPacket> packets;
        if (!c.session->receive(buffer, size_t(n), packets)) closed = true;
        if (!wasEstablished && c.session->established() &&
            establishedWith(c.session->peer()) >= kMaxConnectionsPerPeer) {
          dead.push_back(i);  // over its peer's share of connections: cut off, with what it sent
          continue;
        }
        if (c.session->established() && !c.announced) onEstablished(c);
        for (ReceivedPacket& p : packets) take(c, std::move(p));
      }
    }
    if (closed) {
      dead.push_back(i);
      continue;
    }
    flush(c);
  }
  for (size_t k = dead.size(); k-- > 0;) closeConnection(dead[k]);
}

PeerNetwork::Queued PeerNetwork::queuedOn(const Peer& peer, bool unread) const {
  Queued total;
  for (const auto& [channel, q] : peer.queued)
    if (unreadChannel(channel) == unread) {
      total.packets += q.packets;
      total.bytes += q.bytes;
    }
  return total;
}

void PeerNetwork::take(Connection& c, ReceivedPacket&& packet) {
  CSteamID from = c.session->peer();
  Peer& peer = peerOf(from);
  Queued& q = peer.queued[packet.channel];
  q.packets++;
  q.bytes += packet.data.size();
  bool unread = unreadChannel(packet.channel);
  if (peer.accepted) {
    delivered_.push_back(std::move(packet));
  } else {
    peer.held.push_back(std::move(packet));
    if (!peer.requestRaised) {
      peer.requestRaised = true;
      P2PSessionRequest_t request{};
      request.m_steamIDRemote = from;
      postCallback(request);
    }
  }
  if (unread) dropOldestUnread(from, peer);
}

void PeerNetwork::forget(Peer& peer, const ReceivedPacket& packet) {
  auto q = peer.queued.find(packet.channel);
  if (q == peer.queued.end()) return;
  q->second.packets--;
  q->second.bytes -= packet.data.size();
  if (q->second.packets == 0) peer.queued.erase(q);
}

void PeerNetwork::dropOldestUnread(CSteamID remote, Peer& peer) {
  for (;;) {
    Queued unread = queuedOn(peer, true);
    if (unread.packets <= kMaxUnreadPacketsPerPeer && unread.bytes <= kMaxUnreadBytesPerPeer) return;
    // Held packets are older than delivered ones: a peer's packets are held until it is accepted.
    auto it = std::find_if(peer.held.begin(), peer.held.end(), [&](const ReceivedPacket& p) { return unreadChannel(p.channel); });
    if (it != peer.held.end()) {
      forget(peer, *it);
      peer.held.erase(it);
      continue;
    }
    auto d = std::find_if(delivered_.begin(), delivered_.end(),
                          [&](const ReceivedPacket& p) { return p.from == remote && unreadChannel(p.channel); });
    if (d == delivered_.end()) return;
    forget(peer, *d);
    delivered_.erase(d);
  }
}

size_t PeerNetwork::establishedWith(CSteamID remote) const {
  size_t n = 0;
  for (const auto& c : connections_) n += c->announced && c->session->peer() == remote;
  return n;
}

PeerNetwork::Queued PeerNetwork::queuedFrom(CSteamID remote) const {
  auto it = peers_.find(remote.ConvertToUint64());
  if (it == peers_.end()) return {};
  Queued total = queuedOn(it->second, false), unread = queuedOn(it->second, true);
  return {total.packets + unread.packets, total.bytes + unread.bytes};
}

bool PeerNetwork::send(CSteamID remote, const void* data, uint32_t size, int channel) {
  if (!client_ || size == 0 || size > kMaxP2PPacket || !data || channel < 0 || channel > 255) return false;
  // The friend list from the client's snapshot: a send reads nothing from disk.
  const auto snapshot = client_->friends ? client_->friends->current() : nullptr;
  const FriendEntry* entry = snapshot ? findEntry(*snapshot, remote) : nullptr;
  if (!entry) return false;
  const FriendRecord& record = entry->record;
  Peer& peer = peerOf(remote);
  if (peer.sendVia) {
    if (peer.sendVia->session->outgoing().size() > kMaxUnsentBytes) return false;
    peer.sendVia->session->seal(uint8_t(channel), data, size);
    flush(*peer.sendVia);
  } else {
    if (peer.waitingBytes + size > kMaxUnsentBytes) return false;
    // A local friend the snapshot sees not running is asked of the disk again only now and then,
    // so that a game sending every frame to a friend who left does not read the disk every frame.
    if (!record.localUser.empty() && !entry->presence.running && peer.waiting.empty()) {
      if (Clock::now() - peer.lastPresenceRead < kReconnectPause) return false;
      peer.lastPresenceRead = Clock::now();
    }
    if (!connectTo(remote, record)) return false;
    const unsigned char* p = static_cast<const unsigned char*>(data);
    peer.waiting.emplace_back(p, p + size);
    peer.waitingChannels.push_back(uint8_t(channel));
    peer.waitingBytes += size;
  }
  peer.accepted = true;  // talking to someone accepts their session
  for (ReceivedPacket& p : peer.held) delivered_.push_back(std::move(p));
  peer.held.clear();
  return true;
}

bool PeerNetwork::available(uint32_t& size, int channel) {
  if (channel >= 0 && channel < 256) readChannels_.set(size_t(channel));
  for (const ReceivedPacket& p : delivered_)
    if (p.channel == channel) {
      size = uint32_t(p.data.size());
      return true;
    }
  size = 0;
  return false;
}

bool PeerNetwork::read(void* dest, uint32_t destSize, uint32_t& size, CSteamID& remote, int channel) {
  if (channel >= 0 && channel < 256) readChannels_.set(size_t(channel));
  for (auto it = delivered_.begin(); it != delivered_.end(); ++it) {
    if (it->channel != channel) continue;
    size = uint32_t(it->data.size());
    remote = it->from;
    if (dest) std::memcpy(dest, it->data.data(), std::min<size_t>(destSize, it->data.size()));
    forget(peerOf(it->from), *it);
    delivered_.erase(it);
    return true;
  }
  size = 0;
  return false;
}

bool PeerNetwork::accept(CSteamID remote) {
  if (!remote.IsValid()) return false;
  Peer& peer = peerOf(remote);
  peer.accepted = true;
  for (ReceivedPacket& p : peer.held) delivered_.push_back(std::move(p));
  peer.held.clear();
  return true;
}

bool PeerNetwork::close(CSteamID remote) {
  auto it = peers_.find(remote.ConvertToUint64());
  if (it == peers_.end()) return false;
  for (size_t i = connections_.size(); i-- > 0;)
    if (connections_[i]->session->peer() == remote) closeConnection(i);
  for (auto d = delivered_.begin(); d != delivered_.end();) d = d->from == remote ? delivered_.erase(d) : d + 1;
  peers_.erase(remote.ConvertToUint64());
  return true;
}

bool PeerNetwork::remotePlaying(CSteamID remote, AppId_t& app) const {
  for (const auto& c : connections_)
    if (c->session->established() && c->session->peer() == remote) {
      app = c->session->peerApp();
      return true;
    }
  return false;
}

}  // namespace steamlocal
