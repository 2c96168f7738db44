// The peer network's connections: the listening socket, connecting and taking in, reading and
// writing within the poll's budgets, the handshake slots, timers and closing.
#include "steamworks/peer_network.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netdb.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <linux/sockios.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "steamworks/client.h"
#include "steamworks/dispatch.h"
#include "steamworks/friends_off.h"
#include "steamworks/friends_store.h"
#include "steamworks/steam_results.h"

namespace steamlocal {

namespace {
constexpr auto kReconnectPause = std::chrono::seconds(3);
constexpr int kWriteSpans = 16;

sockaddr_in ipv4(in_addr host, uint16_t port) {
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_port = htons(port);
  addr.sin_addr = host;
  return addr;
}

bool dotted(const std::string& host, uint16_t port, sockaddr_in& addr) {
  in_addr found;
  if (inet_pton(AF_INET, host.c_str(), &found) != 1) return false;
  addr = ipv4(found, port);
  return true;
}

// The listening address, once, when the client starts and before the game's first frame; a name
// there is one steamctl found to be this machine's.
bool resolve(const std::string& host, uint16_t port, sockaddr_in& addr) {
  if (dotted(host, port, addr)) return true;
  addr = ipv4(in_addr{}, port);
  addrinfo hints{}, *found = nullptr;
  hints.ai_family = AF_INET;
  hints.ai_socktype = SOCK_STREAM;
  if (getaddrinfo(host.c_str(), nullptr, &hints, &found) != 0 || !found) return false;
  addr.sin_addr = reinterpret_cast<sockaddr_in*>(found->ai_addr)->sin_addr;
  freeaddrinfo(found);
  return true;
}

}  // namespace

// No delay for small packets; TCP's own probes find a dead machine behind a held-back connection.
void tuneSocket(int fd, std::chrono::milliseconds dead) {
  int one = 1;
  setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
  setsockopt(fd, SOL_SOCKET, SO_KEEPALIVE, &one, sizeof one);
  const int seconds = std::max(2, int(dead.count() / 1000));
  int idle = seconds / 2, interval = std::max(1, seconds / 6), count = 3;
  setsockopt(fd, IPPROTO_TCP, TCP_KEEPIDLE, &idle, sizeof idle);
  setsockopt(fd, IPPROTO_TCP, TCP_KEEPINTVL, &interval, sizeof interval);
  setsockopt(fd, IPPROTO_TCP, TCP_KEEPCNT, &count, sizeof count);
}

namespace {

// A connection given up with bytes the friend has not taken ends with a reset: a close would wait
// behind them, unseen by a friend who holds us back.
void closeSocket(int fd, bool givenUp) {
  int unsent = 0;
  if (givenUp && ioctl(fd, SIOCOUTQNSD, &unsent) == 0 && unsent > 0) {
    linger now{1, 0};
    setsockopt(fd, SOL_SOCKET, SO_LINGER, &now, sizeof now);
  }
  ::close(fd);
}

// The keep-alive time the client is set to; a setting that cannot be used is said, not ignored.
std::chrono::milliseconds keepAliveSetting() {
  const char* text = std::getenv("LUMA_STEAM_KEEPALIVE_MS");
  if (!text) return kKeepAliveTime;
  errno = 0;
  char* end = nullptr;
  const long ms = std::strtol(text, &end, 10);
  if (!*text || *end != '\0' || errno == ERANGE || ms < 10 || ms > 60000) {
    std::fprintf(stderr,
                 "steam client: LUMA_STEAM_KEEPALIVE_MS=\"%.40s\" is not a number of milliseconds from 10 to 60000; "
                 "keep-alives every %lld ms\n",
                 text, static_cast<long long>(kKeepAliveTime.count()));
    return kKeepAliveTime;
  }
  return std::chrono::milliseconds(ms);
}
}  // namespace

PeerNetwork::PeerNetwork() { randombytes_buf(&incarnation_, sizeof incarnation_); }

PeerNetwork::~PeerNetwork() {
  door_.reset();
  for (auto& c : connections_)
    if (c->fd >= 0) closeSocket(c->fd, true);
  if (listenFd_ >= 0) ::close(listenFd_);
  sodium_memzero(curveSecret_, sizeof curveSecret_);
  for (auto& [id, entry] : pairKeys_) sodium_memzero(entry.pairKey, sizeof entry.pairKey);
}

bool PeerNetwork::start(Client& client, uint16_t& port, FriendsOff& off) {
  client_ = &client;
  keepAlive_ = keepAliveSetting();
  dead_ = keepAlive_ * kDeadKeepAlives;
  curveUsable_ = curveSecretKey(client.keys, curveSecret_);
  std::string host;
  uint16_t wanted = 0;
  sockaddr_in addr;
  if (!parseAddress(client.profile.listen, host, wanted) || !resolve(host, wanted, addr)) {
    off = {k_ESteamFriendsOffBadListenAddress, client.profile.listen, "", "", false};
    return false;
  }
  listenFd_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
  int one = 1;
  if (listenFd_ < 0 || setsockopt(listenFd_, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one) != 0 ||
      ::bind(listenFd_, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0 || ::listen(listenFd_, kListenBacklog) != 0) {
    if (errno == EADDRINUSE)
      off = {k_ESteamFriendsOffPortTaken, host, std::to_string(wanted), "", false};
    else
      off = {k_ESteamFriendsOffCannotListen, client.profile.listen, std::strerror(errno), "", false};
    return false;
  }
  socklen_t length = sizeof addr;
  getsockname(listenFd_, reinterpret_cast<sockaddr*>(&addr), &length);
  port_ = port = ntohs(addr.sin_port);
  lastProbe_ = Clock::now() - kReconnectPause;
  return true;
}

// A friend's pair key, made once and kept while his public key stays the same. Strangers are
// never asked of anything but the friend list: nothing is made or kept for them.
bool PeerNetwork::pairKeyFor(CSteamID id, unsigned char* pairKey) {
  std::lock_guard guard(pairKeysLock_);
  const auto snapshot = client_->friends ? client_->friends->current() : nullptr;
  const FriendEntry* entry = snapshot ? findEntry(*snapshot, id) : nullptr;
  if (!entry || !curveUsable_) return false;
  const unsigned char* publicKey = entry->record.publicKey;
  auto it = pairKeys_.find(id.ConvertToUint64());
  if (it == pairKeys_.end() || std::memcmp(it->second.publicKey, publicKey, crypto_sign_PUBLICKEYBYTES) != 0) {
    PairKeyEntry made;
    if (!makePairKey(curveSecret_, client_->profile.steamId(), id, publicKey, made.pairKey)) return false;
    std::memcpy(made.publicKey, publicKey, sizeof made.publicKey);
    it = pairKeys_.insert_or_assign(id.ConvertToUint64(), made).first;
    sodium_memzero(made.pairKey, sizeof made.pairKey);
  }
  std::memcpy(pairKey, it->second.pairKey, kPairKeyBytes);
  return true;
}

// Scratch for sealing and opening frames, mapped while any connection is there.
bool PeerNetwork::mapScratch() {
  if (sealScratch_.data()) return true;
  return sealScratch_.map(kMaxFrameBytes) && plainScratch_.map(1 + kMaxP2PPacket) && packetScratch_.map(kMaxP2PPacket);
}

// With nobody connected, nothing is kept for the next packets: spare chunks and scratch go back,
// however the last chunk came back (a friend's connection closed, or the game read his last
// packet after he left).
void PeerNetwork::releaseIdleMemory() {
  if (!connections_.empty()) return;
  pool_.release();
  sealScratch_.release();
  plainScratch_.release();
  packetScratch_.release();
}

std::unique_ptr<PeerSession> PeerNetwork::newSession() {
  return std::make_unique<PeerSession>(client_->profile.steamId(), client_->app, incarnation_,
                                       [this](CSteamID id, unsigned char* pairKey) { return pairKeyFor(id, pairKey); });
}

bool PeerNetwork::connectTo(CSteamID remote, const FriendRecord& record) {
  Peer& peer = peerOf(remote);
  if (peer.superseded) return false;
  if (connecting(remote)) return true;
  if (liveConnections(remote) >= kMaxConnectionsPerPeer) return false;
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
  if (dotted(host, port, addr)) return openAttempt(remote, addr);
  // A name is looked up off the game's thread; the attempt opens once it is answered.
  names_.request(remote.ConvertToUint64(), host);
  peer.lastAttempt = now_;
  return true;
}

// Friends' names answered since the last poll: an attempt to each address found, while the friend
// still goes by that name and has none under way. A name not found is a connect that failed: tried
// again after the pause, and packets waiting with no way left to go fail their session.
void PeerNetwork::connectNamed() {
  names_.collect([this](const PeerNameLookup::Answer& a) {
    const CSteamID remote(a.friendId);
    Peer& peer = peerOf(remote);
    const auto snapshot = client_->friends ? client_->friends->current() : nullptr;
    const FriendEntry* entry = snapshot ? findEntry(*snapshot, remote) : nullptr;
    std::string host;
    uint16_t port = 0;
    const bool named = entry && entry->record.localUser.empty() && parseAddress(entry->record.address, host, port) &&
                       port != 0 && host == a.host;
    if (a.found && named && !peer.superseded && !connecting(remote) && liveConnections(remote) < kMaxConnectionsPerPeer &&
        openAttempt(remote, ipv4(a.address, port)))
      return;
    peer.lastAttempt = now_;
    if (!peer.outbox.empty() && !peer.sendVia && !connecting(remote)) {
      peer.outbox.clear();
      peer.failed = true;
    }
  });
}

// A connection to `target` with our hello queued on it: a handshake of its own.
bool PeerNetwork::openAttempt(CSteamID remote, const sockaddr_in& target) {
  if (!mapScratch()) return false;
  int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
  if (fd < 0) return false;
  tuneSocket(fd, dead_);
  if (::connect(fd, reinterpret_cast<const sockaddr*>(&target), sizeof target) != 0 && errno != EINPROGRESS) {
    ::close(fd);
    return false;
  }
  auto c = std::make_unique<Connection>(pool_);
  c->fd = fd;
  c->stage = Stage::kConnecting;
  c->peer = remote;
  c->target = target;
  c->session = newSession();
  if (!c->session->startInitiator(remote)) {
    ::close(fd);
    return false;
  }
  moveOutgoing(*c);
  c->opened = c->lastHeard = c->lastSent = now_ = Clock::now();
  c->deadline = c->opened + kHandshakeTime;
  connections_.push_back(std::move(c));
  peerOf(remote).lastAttempt = now_;
  return true;
}

// An attempt without the answer that was due: not connected within the pause (the request may
// have been dropped, and the system sends it again only after a second), or connected and not
// answered within the pause past the time the connect took (a slow path's round trip).
bool PeerNetwork::stalled(const Connection& c) const {
  if (c.stage == Stage::kConnecting) return now_ - c.opened >= kAttemptPause;
  return c.stage == Stage::kAwaitingReply && c.session->reader().buffered() == 0 &&
         now_ - c.connected >= kAttemptPause + (c.connected - c.opened);
}

// Packets wait and every attempt under way to their friend has stalled: one more beside them, to
// the same address, within his connection limit.
void PeerNetwork::attemptAgain() {
  for (auto& [id, peer] : peers_) {
    if (peer.outbox.empty() || peer.sendVia) continue;
    const CSteamID remote(id);
    const Connection* latest = nullptr;
    bool allStalled = true;
    for (const auto& c : connections_) {
      if (c->peer != remote || c->closing || c->incoming || c->stage == Stage::kOpen) continue;
      allStalled = allStalled && stalled(*c);
      if (!latest || c->opened > latest->opened) latest = c.get();
    }
    if (!latest || !allStalled || liveConnections(remote) >= kMaxConnectionsPerPeer) continue;
    const sockaddr_in target = latest->target;
    openAttempt(remote, target);
  }
}

// The first attempt to complete is the connection: the others go before they prove anything, so
// that the friend's door never hands them over.
void PeerNetwork::closeOtherAttempts(const Connection& winner) {
  for (auto& c : connections_)
    if (c.get() != &winner && c->peer == winner.peer && !c->incoming && c->stage != Stage::kOpen) markClosed(*c, false);
}

// A new connection for packets that wait, to a friend as the client's snapshot knows him.
bool PeerNetwork::connectAgain(CSteamID remote) {
  const auto snapshot = client_->friends ? client_->friends->current() : nullptr;
  const FriendEntry* entry = snapshot ? findEntry(*snapshot, remote) : nullptr;
  return entry && connectTo(remote, entry->record);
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
    if (peer.superseded) continue;
    const bool any = std::any_of(connections_.begin(), connections_.end(),
                                 [&](const auto& c) { return c->peer == f.id && !c->closing; });
    if (any || now_ - peer.lastAttempt < kReconnectPause) continue;
    connectTo(f.id, f);
  }
}

// Connections the door let through: their friends proved they hold the key now.
void PeerNetwork::takeFromDoor() {
  if (!door_) {
    // Started with the first poll, once the client it asks about friends is whole.
    door_ = std::make_unique<PeerDoor>(listenFd_, [this] {
      auto session = newSession();
      session->startResponder();
      return session;
    });
  }
  door_->take(passed_, kTakenPerPoll);
  for (PeerDoor::Passed& p : passed_) {
    if (!mapScratch()) {
      ::close(p.fd);
      continue;
    }
    auto owned = std::make_unique<Connection>(pool_);
    Connection& c = *owned;
    c.fd = p.fd;
    c.incoming = true;
    c.address = p.address;
    c.peer = p.session->peer();
    c.session = std::move(p.session);
    c.stage = Stage::kOpen;
    c.opened = p.opened;
    c.lastHeard = c.lastSent = now_;
    tuneSocket(c.fd, dead_);
    connections_.push_back(std::move(owned));
    onOpen(c);
    // What came behind the proof is already read.
    process(c);
  }
  passed_.clear();
}

short PeerNetwork::eventsFor(const Connection& c) const {
  if (c.stage == Stage::kConnecting) return POLLOUT;
  if (c.lingering) return POLLIN | POLLRDHUP;
  if (c.closing) return 0;
  const short out = c.out.empty() ? 0 : POLLOUT;
  // Held back: not read, but a hang-up or an error is still seen.
  if (c.held) return short(POLLRDHUP | out);
  return short(POLLIN | POLLRDHUP | out);
}

void PeerNetwork::service(Connection& c, short revents, size_t& budget) {
  if (c.lingering && revents) linger(c);
  if (c.closing) return;
  if (c.stage == Stage::kConnecting) {
    if (!(revents & (POLLOUT | POLLERR | POLLHUP))) return;
    int err = 0;
    socklen_t len = sizeof err;
    getsockopt(c.fd, SOL_SOCKET, SO_ERROR, &err, &len);
    if (err != 0) {
      markClosed(c, false);
      return;
    }
    c.stage = Stage::kAwaitingReply;
    c.connected = now_;
    flush(c);
    return;
  }
  if (c.held) {
    if (revents & (POLLRDHUP | POLLHUP | POLLERR)) markClosed(c, false);
    else if (revents & POLLOUT) flush(c);
    return;
  }
  if (revents & (POLLIN | POLLRDHUP | POLLHUP | POLLERR)) readFrom(c, budget);
  if (!c.closing && (revents & POLLOUT)) flush(c);
}

void PeerNetwork::readFrom(Connection& c, size_t& budget) {
  while (budget > 0 && !c.closing && !c.held) {
    size_t room = 0;
    unsigned char* at = c.session->reader().space(room);
    if (room == 0) return;
    const size_t wanted = std::min(room, budget);
    const ssize_t n = ::recv(c.fd, at, wanted, 0);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) return;
    if (n <= 0) {
      // The end: what was read before it still counts, then the connection goes.
      process(c);
      if (!c.closing) markClosed(c, c.doneByUs && c.doneByThem && !c.session->reader().partial());
      return;
    }
    c.session->reader().commit(size_t(n));
    budget -= size_t(n);
    c.lastHeard = now_;
    process(c);
    if (size_t(n) < wanted) return;  // nothing more waiting
  }
}

// Ends a connection after what was written on it: its end written, then what still comes dropped
// until the far end closes too (a close with bytes unread would reset it, and the far end could
// lose the last frame), kHandshakeTime at most.
void PeerNetwork::closeAfterLastFrame(Connection& c) {
  flush(c);
  markClosed(c, true);
  const size_t lingering = size_t(std::count_if(connections_.begin(), connections_.end(), [](const auto& o) { return o->lingering; }));
  if (lingering >= kMaxLingering || c.fd < 0 || ::shutdown(c.fd, SHUT_WR) != 0) return;
  c.lingering = true;
  c.deadline = now_ + kHandshakeTime;
}

// One read a poll at most: a friend who keeps writing to a connection we ended costs a copy, no
// more, until its time is up.
void PeerNetwork::linger(Connection& c) {
  const ssize_t n = ::recv(c.fd, plainScratch_.data(), plainScratch_.size(), 0);
  if (n == 0 || (n < 0 && errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR)) c.lingering = false;
}

void PeerNetwork::moveOutgoing(Connection& c) {
  std::string& out = c.session->outgoing();
  if (out.empty()) return;
  if (!c.out.append(out.data(), out.size())) {
    markClosed(c, false);
    return;
  }
  out.clear();
  c.lastSent = now_;
}

void PeerNetwork::flush(Connection& c) {
  if (c.stage == Stage::kConnecting || c.closing) return;
  iovec spans[kWriteSpans];
  while (!c.out.empty()) {
    const int count = c.out.frontSpans(spans, kWriteSpans);
    msghdr message{};
    message.msg_iov = spans;
    message.msg_iovlen = size_t(count);
    const ssize_t n = ::sendmsg(c.fd, &message, MSG_NOSIGNAL);
    if (n < 0) {
      if (errno == EINTR) continue;
      if (errno != EAGAIN && errno != EWOULDBLOCK) markClosed(c, false);
      return;
    }
    c.out.consume(size_t(n));
  }
  if (c.doneByUs && c.doneByThem) markClosed(c, true);
}

void PeerNetwork::checkTimers(Connection& c) {
  if (c.lingering && now_ > c.deadline) c.lingering = false;
  if (c.closing) return;
  if (c.stage != Stage::kOpen) {
    if (now_ > c.deadline) markClosed(c, false);
    return;
  }
  if (!c.retiredByUs && now_ - c.lastSent >= keepAlive_) appendControl(c, FrameType::kKeepAlive, 0);
  if (!c.held && now_ - c.lastHeard > dead_ + keepAlive_) markClosed(c, false);
  else if (c.timingPartial && now_ - c.partialSince > dead_) markClosed(c, false);
}

void PeerNetwork::markClosed(Connection& c, bool orderly) {
  if (c.closing) return;
  c.closing = true;
  c.orderly = orderly;
}

void PeerNetwork::closeConnection(size_t index) {
  Connection* c = connections_[index].get();
  const CSteamID id = c->peer;
  Peer* peer = id.IsValid() ? findPeer(id) : nullptr;
  const bool wasOpen = c->stage == Stage::kOpen, incoming = c->incoming;
  if (peer) {
    // Packets went out that may not have been read, and no done frame says they were.
    if (!c->orderly && c->sentData && !c->doneByThem) peer->failed = true;
    if (peer->sendVia == c) peer->sendVia = nullptr;
  }
  closeSocket(c->fd, !c->orderly && wasOpen);
  connections_.erase(connections_.begin() + long(index));
  releaseIdleMemory();
  if (!peer) return;
  if (wasOpen) choose(*peer, id);
  // Packets waiting with no way left to go: a failed session.
  if (!peer->outbox.empty() && !peer->sendVia && !connecting(id) && !incoming) {
    peer->outbox.clear();
    peer->failed = true;
  }
}

void PeerNetwork::reportFailures() {
  for (auto& [id, peer] : peers_) {
    if (!peer.failed) continue;
    peer.failed = false;
    P2PSessionConnectFail_t failure{};
    failure.m_steamIDRemote = CSteamID(id);
    failure.m_eP2PSessionError = k_EP2PSessionErrorTimeout;
    postCallback(failure);
  }
}

void PeerNetwork::poll() {
  if (listenFd_ < 0) return;
  now_ = Clock::now();
  connectNamed();
  if (now_ - lastProbe_ >= kReconnectPause) {
    lastProbe_ = now_;
    probeRemoteFriends();
  }
  takeFromDoor();
  // Kept between polls, so that a poll each frame allocates nothing.
  std::vector<pollfd>& fds = pollFds_;
  const size_t count = connections_.size();
  fds.assign(count, pollfd{});
  for (size_t i = 0; i < count; i++) {
    fds[i].fd = connections_[i]->fd;
    fds[i].events = eventsFor(*connections_[i]);
  }
  if (count > 0) ::poll(fds.data(), count, 0);
  // The read budget is shared: connections take their turn from a point that moves each poll.
  size_t budget = kReadPerPoll;
  const size_t first = count ? serviceStart_++ % count : 0;
  for (size_t k = 0; k < count; k++) {
    const size_t i = (first + k) % count;
    service(*connections_[i], fds[i].revents, budget);
  }
  // What was held may be due now: the game read, or another connection moved the stream on.
  for (bool moved = true; moved;) {
    moved = false;
    for (auto& c : connections_)
      if (c->held && !c->closing && process(*c)) moved = true;
  }
  for (auto& c : connections_) checkTimers(*c);
  for (auto& [id, peer] : peers_) {
    fill(peer);
    failWaiting(peer, CSteamID(id));
  }
  for (auto& c : connections_) flush(*c);
  for (size_t i = connections_.size(); i-- > 0;)
    if (connections_[i]->closing && !connections_[i]->lingering) closeConnection(i);
  // Once the attempts that timed out are closed, so that their new ones stay within the limit.
  attemptAgain();
  releaseIdleMemory();
  reportFailures();
}

size_t PeerNetwork::handshakeCount() const { return door_ ? door_->waiting() : 0; }

size_t PeerNetwork::establishedWith(CSteamID remote) const {
  size_t n = 0;
  for (const auto& c : connections_) n += c->stage == Stage::kOpen && !c->closing && c->peer == remote;
  return n;
}

size_t PeerNetwork::mappedBytes() const {
  size_t bytes = pool_.mappedBytes() + sealScratch_.size() + plainScratch_.size() + packetScratch_.size();
  for (const auto& c : connections_) bytes += c->session->reader().mappedBytes();
  return bytes;
}

}  // namespace steamlocal
