// The peer network's streams: each friend's packets numbered in order across connections, the
// choice of the one connection to send on and the orderly retirement of the others, the receive
// queues with their quota, and the game's calls (send, read, accept, close).
#include <algorithm>
#include <cstring>

#include "steamworks/client.h"
#include "steamworks/dispatch.h"
#include "steamworks/friends_store.h"
#include "steamworks/peer_network.h"
#include "steamworks/steam_results.h"

namespace steamlocal {

namespace {
constexpr auto kPresencePause = std::chrono::seconds(3);
// Sealed bytes a connection may hold ahead of the kernel; the rest wait unsealed, so that a
// change of connection moves them as they are.
constexpr size_t kSealAheadBytes = 256u << 10;
constexpr size_t kOutboxHeader = 1 + 4;
constexpr size_t kFrameOverhead = kFrameHeaderBytes + 1 + crypto_aead_chacha20poly1305_ietf_ABYTES;

void put32(unsigned char* p, uint32_t v) {
  for (int i = 0; i < 4; i++) p[i] = (unsigned char)((v >> (8 * i)) & 0xff);
}
uint32_t get32(const unsigned char* p) { return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24; }
uint64_t get64(const unsigned char* p) { return uint64_t(get32(p)) | uint64_t(get32(p + 4)) << 32; }
}  // namespace

PeerNetwork::Peer& PeerNetwork::peerOf(CSteamID id) { return peers_.try_emplace(id.ConvertToUint64(), pool_).first->second; }

PeerNetwork::Peer* PeerNetwork::findPeer(CSteamID id) {
  auto it = peers_.find(id.ConvertToUint64());
  return it == peers_.end() ? nullptr : &it->second;
}

bool PeerNetwork::connecting(CSteamID id) const {
  return names_.pending(id.ConvertToUint64()) || std::any_of(connections_.begin(), connections_.end(), [&](const auto& c) {
    return c->peer == id && !c->closing && c->stage != Stage::kOpen;
  });
}

size_t PeerNetwork::liveConnections(CSteamID id) const {
  return size_t(std::count_if(connections_.begin(), connections_.end(),
                              [&](const auto& c) { return c->peer == id && !c->closing; }));
}

size_t PeerNetwork::unsent(const Peer& peer, CSteamID id) const {
  size_t bytes = peer.outbox.size();
  for (const auto& c : connections_)
    if (c->peer == id) bytes += c->out.size();
  return bytes;
}

// Takes whole frames from a connection while they are due; returns whether any was taken.
bool PeerNetwork::process(Connection& c) {
  if (c.closing) return false;
  const bool wasHeld = c.held;
  bool took = false;
  c.held = false;
  while (!c.closing) {
    FrameType type = FrameType::kKeepAlive;
    uint64_t sequence = 0;
    const PeerSession::Step step = c.session->peek(type, sequence);
    if (c.stage == Stage::kAwaitingReply && c.session->established()) {
      moveOutgoing(c);  // the keep-alive that confirms the keys
      c.stage = Stage::kOpen;
      onOpen(c);
      took = true;
      if (c.closing) return took;
      closeOtherAttempts(c);
    }
    if (step == PeerSession::kFailed) {
      markClosed(c, false);
      return took;
    }
    if (step == PeerSession::kNeedMore) break;
    Peer& peer = peerOf(c.peer);
    if (type == FrameType::kData) {
      // After its start frame a connection carries packets in their turn: any other number is
      // damage or a lie, and ends it.
      if (!peer.streamKnown || sequence != peer.expected) {
        markClosed(c, false);
        return took;
      }
      const unsigned char* body = nullptr;
      size_t bodySize = 0;
      c.session->reader().peek(kMaxFrameBody, body, bodySize);
      const size_t size = bodySize - kFrameOverhead;
      const bool full = peer.queuedPackets >= kMaxQueuedPacketsPerPeer ||
                        (peer.queuedBytes > 0 && peer.queuedBytes + size > kMaxQueuedBytesPerPeer);
      if (full) {
        c.held = true;
        break;
      }
    } else if (type == FrameType::kStart) {
      const bool behind = peer.streamKnown && sequence <= peer.expected;
      if (!behind && !startDue(c, sequence)) {
        c.held = true;
        break;
      }
    }
    unsigned char* plain = plainScratch_.data();
    size_t n = 0;
    if (!c.session->open(plain, n)) {
      markClosed(c, false);
      return took;
    }
    took = true;
    switch (type) {
      case FrameType::kData:
        peer.expected++;
        if (!deliver(peer, c.peer, plain[0], plain + 1, n - 1)) {
          markClosed(c, false);
          return took;
        }
        break;
      case FrameType::kStart:
        if (!(peer.streamKnown && sequence <= peer.expected)) {
          peer.streamKnown = true;
          peer.expected = sequence;
        }
        break;
      case FrameType::kRetire:
        c.retiredByThem = true;
        choose(peer, c.peer);
        finishRetire(c);
        break;
      case FrameType::kDone:
        c.doneByThem = true;
        break;
      case FrameType::kKeepAlive:
        break;
      case FrameType::kSuperseded:
        onSuperseded(peer, c);
        return took;
    }
  }
  if (wasHeld && !c.held) c.lastHeard = now_;
  // A frame begun has its deadline while the connection is read.
  if (c.held || !c.session->reader().partial()) {
    c.timingPartial = false;
  } else if (!c.timingPartial) {
    c.timingPartial = true;
    c.partialSince = now_;
  }
  return took;
}

// A connection whose friend proved himself: the one place where what is known of him changes.
void PeerNetwork::onOpen(Connection& c) {
  Peer& peer = peerOf(c.peer);
  c.lastHeard = c.lastSent = now_;
  if (!admitIncarnation(peer, c.peer, c.session->peerIncarnation())) {
    supersede(c);  // an older game of his, after a newer one
    return;
  }
  if (liveConnections(c.peer) > kMaxConnectionsPerPeer) {
    markClosed(c, false);
    return;
  }
  choose(peer, c.peer);
}

// A friend seen with a new incarnation has restarted, or started a second game elsewhere: the
// game seen last is the one kept. The older one's connections are closed, and what it sent that
// the game has not read goes with it, so that the new game's packets do not wait behind it. False
// for an incarnation already replaced: that game is refused.
bool PeerNetwork::admitIncarnation(Peer& peer, CSteamID id, uint64_t incarnation) {
  if (peer.incarnationKnown && peer.incarnation == incarnation) return true;
  if (std::find(peer.retired.begin(), peer.retired.end(), incarnation) != peer.retired.end()) return false;
  if (peer.incarnationKnown) {
    // The older game is told why (it may still run, on another machine); what was sent to it and
    // not confirmed read is a failed session here, as with any connection lost.
    for (auto& c : connections_) {
      if (c->peer != id || c->stage != Stage::kOpen || c->closing || c->session->peerIncarnation() == incarnation) continue;
      if (c->sentData && !c->doneByThem) peer.failed = true;
      supersede(*c);
    }
    dropReceived(peer);
    peer.streamKnown = false;
    if (peer.retired.size() >= kRetiredIncarnations) peer.retired.erase(peer.retired.begin());
    peer.retired.push_back(peer.incarnation);
  }
  peer.incarnationKnown = true;
  peer.incarnation = incarnation;
  peer.superseded = false;  // his new game has not heard of ours being replaced
  return true;
}

// Tells the game at the other end that a newer game of its user took its place, and closes.
void PeerNetwork::supersede(Connection& c) {
  appendControl(c, FrameType::kSuperseded, 0);
  closeAfterLastFrame(c);
}

// The friend took a newer game of this user in ours' place: one failed session tells the game,
// and nothing more goes to him from this game.
void PeerNetwork::onSuperseded(Peer& peer, Connection& c) {
  if (!peer.superseded) peer.failed = true;
  peer.superseded = true;
  peer.outbox.clear();
  markClosed(c, true);
}

// Packets that wait with no connection to go on: a new one is tried; none to be had, or none
// open within the dead time, and the session has failed.
void PeerNetwork::failWaiting(Peer& peer, CSteamID id) {
  if (peer.outbox.empty() || peer.sendVia) {
    peer.waiting = false;
    return;
  }
  if (!peer.waiting) {
    peer.waiting = true;
    peer.waitingSince = now_;
  }
  if (now_ - peer.waitingSince <= dead_ && (connecting(id) || connectAgain(id))) return;
  peer.outbox.clear();
  peer.failed = true;
  peer.waiting = false;
}

// A start frame on c begins a new run of the friend's packets. It is due once every other
// connection that may carry his earlier packets has retired, or shows later ones.
bool PeerNetwork::startDue(const Connection& c, uint64_t sequence) const {
  for (const auto& other : connections_) {
    const Connection& y = *other;
    if (&y == &c || y.peer != c.peer || y.closing || y.retiredByThem) continue;
    if (y.stage != Stage::kOpen) continue;
    uint64_t next = 0;
    if (headSequence(y, next) && next > sequence) continue;
    return false;
  }
  return true;
}

// The number a connection shows next, when its next whole frame is a start or a packet.
bool PeerNetwork::headSequence(const Connection& c, uint64_t& sequence) const {
  const unsigned char* body = nullptr;
  size_t size = 0;
  if (c.session->reader().peek(kMaxFrameBody, body, size) != MessageReader::kMessage || size < kFrameHeaderBytes) return false;
  if (body[0] != (unsigned char)FrameType::kData && body[0] != (unsigned char)FrameType::kStart) return false;
  sequence = get64(body + 1);
  return true;
}

// Of the open connections with a friend that neither side retired, sending goes on the one opened
// by the lower id, the latest hello of those; both sides choose alike, and retire the others.
void PeerNetwork::choose(Peer& peer, CSteamID id) {
  const bool selfLower = client_->profile.steamId().ConvertToUint64() < id.ConvertToUint64();
  auto openedByLower = [selfLower](const Connection& c) { return c.incoming ? !selfLower : selfLower; };
  Connection* best = nullptr;
  for (auto& owned : connections_) {
    Connection& c = *owned;
    if (c.peer != id || c.closing || c.stage != Stage::kOpen || c.retiredByUs || c.retiredByThem) continue;
    if (!best || (openedByLower(c) != openedByLower(*best) ? openedByLower(c)
                                                           : c.session->helloTime() > best->session->helloTime()))
      best = &c;
  }
  if (best != peer.sendVia) {
    peer.sendVia = best;
    if (best) best->sentStart = false;
  }
  for (auto& owned : connections_) {
    Connection& c = *owned;
    if (&c == best || c.peer != id || c.closing || c.stage != Stage::kOpen || c.retiredByUs) continue;
    appendControl(c, FrameType::kRetire, peer.nextSequence);
    c.retiredByUs = true;
    finishRetire(c);
  }
}

void PeerNetwork::finishRetire(Connection& c) {
  if (!c.retiredByUs || !c.retiredByThem || c.doneByUs) return;
  appendControl(c, FrameType::kDone, 0);
  c.doneByUs = true;
}

void PeerNetwork::appendControl(Connection& c, FrameType type, uint64_t sequence) {
  const size_t n = c.session->seal(type, sequence, 0, nullptr, 0, sealScratch_.data());
  if (n == 0 || !c.out.append(sealScratch_.data(), n)) {
    markClosed(c, false);
    return;
  }
  c.lastSent = now_;
}

bool PeerNetwork::appendData(Peer& peer, Connection& c, uint8_t channel, const unsigned char* data, size_t size) {
  if (!c.sentStart) {
    appendControl(c, FrameType::kStart, peer.nextSequence);
    if (c.closing) return false;
    c.sentStart = true;
  }
  const size_t n = c.session->seal(FrameType::kData, peer.nextSequence, channel, data, size, sealScratch_.data());
  if (n == 0 || !c.out.append(sealScratch_.data(), n)) return false;
  peer.nextSequence++;
  c.sentData = true;
  c.lastSent = now_;
  return true;
}

// Seals waiting packets onto the connection to send on, as far as it may run ahead of the kernel;
// the poll's last pass writes them out.
void PeerNetwork::fill(Peer& peer) {
  Connection* c = peer.sendVia;
  if (!c || c->closing) return;
  unsigned char head[kOutboxHeader];
  unsigned char* payload = packetScratch_.data();
  while (!peer.outbox.empty() && c->out.size() < kSealAheadBytes) {
    peer.outbox.copyOut(0, head, sizeof head);
    const size_t size = get32(head + 1);
    peer.outbox.copyOut(sizeof head, payload, size);
    if (!appendData(peer, *c, head[0], payload, size)) break;
    peer.outbox.consume(sizeof head + size);
  }
}

bool PeerNetwork::deliver(Peer& peer, CSteamID from, uint8_t channel, const unsigned char* data, size_t size) {
  std::unique_ptr<Channel>& slot = peer.channels[channel];
  if (!slot) slot = std::make_unique<Channel>(pool_);  // once per channel: kept, empty or not
  unsigned char length[4];
  put32(length, uint32_t(size));
  if (!slot->bytes.reserve(sizeof length + size)) return false;
  slot->bytes.append(length, sizeof length);
  slot->bytes.append(data, size);
  slot->packets++;
  peer.queuedPackets++;
  peer.queuedBytes += size;
  if (!peer.accepted && !peer.requestRaised) {
    peer.requestRaised = true;
    P2PSessionRequest_t request{};
    request.m_steamIDRemote = from;
    postCallback(request);
  }
  return true;
}

void PeerNetwork::dropReceived(Peer& peer) {
  peer.channels.clear();
  peer.queuedPackets = peer.queuedBytes = 0;
}

bool PeerNetwork::send(CSteamID remote, const void* data, uint32_t size, int channel) {
  if (!client_ || size == 0 || size > kMaxP2PPacket || !data || channel < 0 || channel > 255) return false;
  // The friend list from the client's snapshot: a send reads nothing from disk.
  const auto snapshot = client_->friends ? client_->friends->current() : nullptr;
  const FriendEntry* entry = snapshot ? findEntry(*snapshot, remote) : nullptr;
  if (!entry) return false;
  Peer& peer = peerOf(remote);
  if (peer.superseded || unsent(peer, remote) + size > kMaxUnsentBytesPerPeer) return false;
  now_ = Clock::now();
  const unsigned char* bytes = static_cast<const unsigned char*>(data);
  Connection* c = peer.sendVia;
  if (c && !c->closing && peer.outbox.empty() && c->out.size() < kSealAheadBytes) {
    if (!appendData(peer, *c, uint8_t(channel), bytes, size)) return false;
    flush(*c);
  } else {
    if (!c && !connecting(remote)) {
      // A local friend the snapshot sees not running is asked of the disk again only now and
      // then, so that a game sending every frame to a friend who left does not read it every frame.
      const FriendRecord& record = entry->record;
      if (!record.localUser.empty() && !entry->presence.running && peer.outbox.empty()) {
        if (now_ - peer.lastPresenceRead < kPresencePause) return false;
        peer.lastPresenceRead = now_;
      }
      if (!connectTo(remote, record)) return false;
    }
    unsigned char head[kOutboxHeader];
    head[0] = uint8_t(channel);
    put32(head + 1, size);
    if (!peer.outbox.reserve(sizeof head + size)) return false;
    peer.outbox.append(head, sizeof head);
    peer.outbox.append(bytes, size);
  }
  peer.accepted = true;  // talking to someone accepts their session
  return true;
}

// The next peer in turn after the one served last that has a packet on this channel, its session
// accepted: every peer gets one packet per turn, however many another has queued.
std::map<uint64_t, PeerNetwork::Peer>::iterator PeerNetwork::nextWith(int channel) {
  if (channel < 0 || channel > 255) return peers_.end();
  auto has = [channel](const Peer& peer) {
    if (!peer.accepted) return false;
    auto it = peer.channels.find(uint8_t(channel));
    return it != peer.channels.end() && it->second->packets > 0;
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
  size = 0;
  if (peer == peers_.end()) return false;
  unsigned char length[4];
  peer->second.channels.find(uint8_t(channel))->second->bytes.copyOut(0, length, sizeof length);
  size = get32(length);
  return true;
}

bool PeerNetwork::read(void* dest, uint32_t destSize, uint32_t& size, CSteamID& remote, int channel) {
  auto it = nextWith(channel);
  size = 0;
  if (it == peers_.end()) return false;
  Peer& peer = it->second;
  Channel& queue = *peer.channels.find(uint8_t(channel))->second;
  unsigned char length[4];
  queue.bytes.copyOut(0, length, sizeof length);
  size = get32(length);
  remote = CSteamID(it->first);
  if (dest) queue.bytes.copyOut(sizeof length, dest, std::min<size_t>(destSize, size));
  queue.bytes.consume(sizeof length + size);
  queue.packets--;
  peer.queuedPackets--;
  peer.queuedBytes -= size;
  lastServed_[channel] = it->first;
  return true;
}

bool PeerNetwork::accept(CSteamID remote) {
  if (!remote.IsValid()) return false;
  peerOf(remote).accepted = true;
  return true;
}

// The game's own close: its queues go, and no failure is reported for it.
bool PeerNetwork::close(CSteamID remote) {
  Peer* peer = findPeer(remote);
  if (!peer) return false;
  dropReceived(*peer);
  peer->outbox.clear();
  for (size_t i = connections_.size(); i-- > 0;)
    if (connections_[i]->peer == remote) {
      connections_[i]->closing = true;
      closeConnection(i);
    }
  peer->accepted = peer->requestRaised = peer->streamKnown = peer->failed = false;
  peer->sendVia = nullptr;
  return true;
}

bool PeerNetwork::remotePlaying(CSteamID remote, AppId_t& app) const {
  for (const auto& c : connections_)
    if (c->stage == Stage::kOpen && !c->closing && c->peer == remote) {
      app = c->session->peerApp();
      return true;
    }
  return false;
}

PeerNetwork::Queued PeerNetwork::queuedFrom(CSteamID remote) const {
  auto it = peers_.find(remote.ConvertToUint64());
  if (it == peers_.end()) return {};
  return {it->second.queuedPackets, it->second.queuedBytes};
}

size_t PeerNetwork::unsentTo(CSteamID remote) const {
  auto it = peers_.find(remote.ConvertToUint64());
  return it == peers_.end() ? 0 : unsent(it->second, remote);
}

}  // namespace steamlocal
