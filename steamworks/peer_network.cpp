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
      ::bind(listenFd_, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0 || ::listen(listenFd_, SOMAXCONN) != 0) {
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
    if (!c->incoming && c->session->peer() == remote && !c->session->established()) return true;  // already on its way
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
  c->opened = c->lastHeard = Clock::now();
  c->deadline = c->opened + kHandshakeTime;
  connections_.push_back(std::move(c));
  peer.lastAttempt = Clock::now();
  return true;
}

void PeerNetwork::closeConnection(size_t index) {
  Connection* c = connections_[index].get();
  // Sending goes on over another of the peer's connections, if it has one.
  for (auto& [id, peer] : peers_)
    if (peer.sendVia == c) {
      peer.sendVia = nullptr;
      for (const auto& other : connections_)
        if (other.get() != c && other->announced && other->session->peer().ConvertToUint64() == id) peer.sendVia = other.get();
    }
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

void PeerNetwork::acceptIncoming() {
  // All that wait, up to a bound: limits are applied once each has had its chance to say hello.
  for (size_t accepted = 0; accepted < kMaxAcceptsPerPoll; accepted++) {
    sockaddr_in from{};
    socklen_t length = sizeof from;
    int fd = ::accept4(listenFd_, reinterpret_cast<sockaddr*>(&from), &length, SOCK_CLOEXEC | SOCK_NONBLOCK);
    if (fd < 0) break;
    int one = 1;
    setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
    auto c = std::make_unique<Connection>();
    c->fd = fd;
    c->incoming = true;
    c->address = from.sin_family == AF_INET ? from.sin_addr.s_addr : 0;
    c->session = newSession();
    c->session->startResponder();
    c->opened = c->lastHeard = Clock::now();
    c->deadline = c->opened + kHandshakeTime;
    connections_.push_back(std::move(c));
  }
}

void PeerNetwork::trimHandshakes() {
  std::vector<Waiting>& waiting = waiting_;
  waiting.clear();
  for (size_t i = 0; i < connections_.size(); i++) {
    const Connection& c = *connections_[i];
    if (c.incoming && !c.session->established())
      waiting.push_back({c.address, !c.session->awaitingHello(), c.opened, i, false});
  }
  if (waiting.size() <= kMaxHandshakesPerAddress) return;
  // Kept first: those that said hello, then the newest. Whoever sent nothing, or has held a slot
  // longest without finishing, goes.
  auto kept = [](const Waiting& a, const Waiting& b) { return a.spoke != b.spoke ? a.spoke : a.opened > b.opened; };
  std::sort(waiting.begin(), waiting.end(), [&](const Waiting& a, const Waiting& b) {
    return a.address != b.address ? a.address < b.address : kept(a, b);
  });
  size_t run = 0;
  for (size_t i = 0; i < waiting.size(); i++) {
    run = i > 0 && waiting[i].address == waiting[i - 1].address ? run + 1 : 0;
    waiting[i].cut = run >= kMaxHandshakesPerAddress;
  }
  std::stable_sort(waiting.begin(), waiting.end(), [&](const Waiting& a, const Waiting& b) {
    return a.cut != b.cut ? !a.cut : kept(a, b);
  });
  for (size_t i = kMaxHandshakes; i < waiting.size(); i++) waiting[i].cut = true;
  std::sort(waiting.begin(), waiting.end(), [](const Waiting& a, const Waiting& b) { return a.index > b.index; });
  for (const Waiting& w : waiting)
    if (w.cut) closeConnection(w.index);
}

void PeerNetwork::poll() {
  if (listenFd_ < 0) return;
  if (Clock::now() - lastProbe_ >= kReconnectPause) {
    lastProbe_ = Clock::now();
    probeRemoteFriends();
  }
  acceptIncoming();
  // Kept between polls, so that a poll each frame allocates nothing. Every connection is read:
  // past its peer's quota what it sends is dropped, so that its hang-up is never stuck behind it.
  std::vector<pollfd>& fds = pollFds_;
  fds.assign(connections_.size(), pollfd{});
  for (size_t i = 0; i < connections_.size(); i++) {
    Connection& c = *connections_[i];
    fds[i].fd = c.fd;
    fds[i].events = short(POLLIN | POLLRDHUP | (c.connecting || !c.session->outgoing().empty() ? POLLOUT : 0));
  }
  if (!fds.empty()) ::poll(fds.data(), fds.size(), 0);
  std::vector<size_t>& dead = deadConnections_;
  dead.clear();
  const Clock::time_point now = Clock::now();
  for (size_t i = 0; i < connections_.size(); i++) {
    Connection& c = *connections_[i];
    short ev = fds[i].revents;
    if (c.connecting) {
      if (!(ev & (POLLOUT | POLLERR | POLLHUP))) {
        if (now > c.deadline) dead.push_back(i);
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
    bool closed = false, cutOff = false;
    if (ev & (POLLIN | POLLRDHUP | POLLHUP | POLLERR)) readFrom(c, closed, cutOff);
    if (closed || cutOff || (!c.session->established() && now > c.deadline) ||
        (c.session->established() && now - c.lastHeard > kIdleTime)) {
      dead.push_back(i);
      continue;
    }
    flush(c);
  }
  for (size_t k = dead.size(); k-- > 0;) closeConnection(dead[k]);
  trimHandshakes();
}

void PeerNetwork::readFrom(Connection& c, bool& closed, bool& cutOff) {
  unsigned char buffer[65536];
  for (size_t got = 0; got < kReadPerPoll;) {
    ssize_t n = ::recv(c.fd, buffer, sizeof buffer, 0);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) return;
    if (n <= 0) {
      closed = true;
      return;
    }
    got += size_t(n);
    c.lastHeard = Clock::now();
    c.session->feed(buffer, size_t(n));
    for (;;) {
      const bool wasEstablished = c.session->established();
      uint8_t channel = 0;
      const unsigned char* payload = nullptr;
      size_t size = 0;
      PeerSession::Step step = c.session->next(channel, payload, size);
      if (step == PeerSession::kFailed) {
        closed = true;
        return;
      }
      if (!wasEstablished && c.session->established()) {
        if (establishedWith(c.session->peer()) >= kMaxConnectionsPerPeer) {
          cutOff = true;  // over its peer's share of connections: cut off, with what it sent
          return;
        }
        onEstablished(c);
      }
      if (step == PeerSession::kNeedMore) break;
      take(c.session->peer(), channel, payload, size);
    }
    if (size_t(n) < sizeof buffer) return;  // nothing more waiting
  }
}

PeerNetwork::Queued PeerNetwork::queuedOn(const Peer& peer, bool unread) const {
  Queued total;
  for (const auto& [number, channel] : peer.channels)
    if (unreadChannel(number) == unread) {
      total.packets += channel.packets.size();
      total.bytes += channel.bytes;
    }
  return total;
}

PeerNetwork::Packet& PeerNetwork::PacketRing::push() {
  if (count_ == slots_.size()) {
    std::vector<Packet> grown(std::max<size_t>(8, slots_.size() * 2));
    for (size_t i = 0; i < count_; i++) grown[i] = std::move(slots_[(head_ + i) % slots_.size()]);
    slots_.swap(grown);
    head_ = 0;
  }
  return slots_[(head_ + count_++) % slots_.size()];
}

void PeerNetwork::PacketRing::pop() {
  head_ = (head_ + 1) % slots_.size();
  count_--;
}

void PeerNetwork::take(CSteamID from, uint8_t channel, const unsigned char* data, size_t size) {
  Peer& peer = peerOf(from);
  const bool unread = unreadChannel(channel);
  if (!unread) {
    // Checked per packet: a peer with a full quota loses what it sends past it.
    Queued read = queuedOn(peer, false);
    if (read.packets >= kMaxQueuedPacketsPerPeer || read.bytes + size > kMaxQueuedBytesPerPeer) return;
  }
  Channel& queue = peer.channels[channel];
  Packet& packet = queue.packets.push();
  packet.order = ++order_;
  if (packet.data.capacity() < size) {
    // The smallest storage of a packet already read that is large enough, before any new one.
    size_t best = spare_.size();
    for (size_t i = 0; i < spare_.size(); i++)
      if (spare_[i].capacity() >= size && (best == spare_.size() || spare_[i].capacity() < spare_[best].capacity()))
        best = i;
    if (best < spare_.size()) {
      spareBytes_ -= spare_[best].capacity();
      packet.data.swap(spare_[best]);
      spare_[best].swap(spare_.back());
      spare_.pop_back();
    }
  }
  packet.data.assign(data, data + size);
  queue.bytes += size;
  if (!peer.accepted && !peer.requestRaised) {
    peer.requestRaised = true;
    P2PSessionRequest_t request{};
    request.m_steamIDRemote = from;
    postCallback(request);
  }
  if (unread) dropOldestUnread(peer);
}

// The front packet of a channel is done with: its storage goes to the spare pool while that has room.
void PeerNetwork::release(Channel& channel) {
  Packet& packet = channel.packets.front();
  channel.bytes -= packet.data.size();
  const size_t capacity = packet.data.capacity();
  if (capacity > 0 && spareBytes_ + capacity <= kMaxSpareBytes) {
    if (spare_.capacity() == 0) spare_.reserve(kMaxQueuedPacketsPerPeer + kMaxUnreadPacketsPerPeer);
    if (spare_.size() < spare_.capacity()) {
      spare_.emplace_back();
      spare_.back().swap(packet.data);
      spareBytes_ += capacity;
    }
  }
  Buffer().swap(packet.data);  // kept in the pool, or given back to the system
  channel.packets.pop();
}

void PeerNetwork::dropOldestUnread(Peer& peer) {
  for (;;) {
    Queued unread = queuedOn(peer, true);
    if (unread.packets <= kMaxUnreadPacketsPerPeer && unread.bytes <= kMaxUnreadBytesPerPeer) return;
    Channel* oldest = nullptr;
    for (auto& [number, channel] : peer.channels)
      if (unreadChannel(number) && !channel.packets.empty() &&
          (!oldest || channel.packets.front().order < oldest->packets.front().order))
        oldest = &channel;
    if (!oldest) return;
    release(*oldest);
  }
}

size_t PeerNetwork::handshakeCount() const {
  size_t n = 0;
  for (const auto& c : connections_) n += c->incoming && !c->session->established();
  return n;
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
  return true;
}

// The next peer in turn after the one served last that has a packet on this channel, its session
// accepted: every peer gets one packet per turn, however many another has queued.
std::map<uint64_t, PeerNetwork::Peer>::iterator PeerNetwork::nextWith(int channel) {
  if (channel < 0 || channel > 255) return peers_.end();
  readChannels_.set(size_t(channel));
  auto has = [channel](const Peer& peer) {
    if (!peer.accepted) return false;
    auto it = peer.channels.find(uint8_t(channel));
    return it != peer.channels.end() && !it->second.packets.empty();
  };
  auto start = peers_.upper_bound(lastServed_[channel]);
  for (auto it = start; it != peers_.end(); ++it)
    if (has(it->second)) return it;
  for (auto it = peers_.begin(); it != start; ++it)
    if (has(it->second)) return it;
  return peers_.end();
}

bool PeerNetwork::available(uint32_t& size, int channel) {
  auto peer = nextWith(channel);
  if (peer == peers_.end()) {
    size = 0;
    return false;
  }
  size = uint32_t(peer->second.channels.find(uint8_t(channel))->second.packets.front().data.size());
  return true;
}

bool PeerNetwork::read(void* dest, uint32_t destSize, uint32_t& size, CSteamID& remote, int channel) {
  auto peer = nextWith(channel);
  size = 0;
  if (peer == peers_.end()) return false;
  const uint64_t id = peer->first;
  Channel& queue = peer->second.channels.find(uint8_t(channel))->second;
  const Buffer& data = queue.packets.front().data;
  size = uint32_t(data.size());
  remote = CSteamID(id);
  if (dest) std::memcpy(dest, data.data(), std::min<size_t>(destSize, data.size()));
  lastServed_[channel] = id;
  release(queue);
  return true;
}

bool PeerNetwork::accept(CSteamID remote) {
  if (!remote.IsValid()) return false;
  peerOf(remote).accepted = true;
  return true;
}

bool PeerNetwork::close(CSteamID remote) {
  auto it = peers_.find(remote.ConvertToUint64());
  if (it == peers_.end()) return false;
  for (size_t i = connections_.size(); i-- > 0;)
    if (connections_[i]->session->peer() == remote) closeConnection(i);
  for (auto& [number, channel] : it->second.channels)
    while (!channel.packets.empty()) release(channel);
  peers_.erase(it);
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
