#include "steamworks/peer_session.h"

#include <cstring>

namespace steamlocal {

namespace {
const char kMagic[4] = {'L', 'B', 'P', '1'};
const size_t kHelloSize = 4 + 1 + 4 + 8 + 8 + crypto_kx_PUBLICKEYBYTES;
const size_t kReplySize = 4 + 1 + 4 + 8 + crypto_kx_PUBLICKEYBYTES + crypto_sign_BYTES;
const size_t kFinishSize = 4 + 1 + crypto_sign_BYTES;

void put32(std::string& out, uint32_t v) {
  for (int i = 0; i < 4; i++) out.push_back(char((v >> (8 * i)) & 0xff));
}
void put64(std::string& out, uint64_t v) {
  for (int i = 0; i < 8; i++) out.push_back(char((v >> (8 * i)) & 0xff));
}
uint32_t get32(const unsigned char* p) { return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24; }
uint64_t get64(const unsigned char* p) { return uint64_t(get32(p)) | uint64_t(get32(p + 4)) << 32; }

bool header(const unsigned char* body, size_t size, size_t expected, unsigned char type) {
  return body && size == expected && std::memcmp(body, kMagic, 4) == 0 && body[4] == type;
}

void nonceFor(uint64_t counter, unsigned char* nonce) {
  std::memset(nonce, 0, crypto_aead_chacha20poly1305_ietf_NPUBBYTES);
  for (int i = 0; i < 8; i++) nonce[i] = (unsigned char)((counter >> (8 * i)) & 0xff);
}
}  // namespace

std::string encodeHello(const Hello& h) {
  std::string out(kMagic, 4);
  out.push_back(1);
  put32(out, h.app);
  put64(out, h.initiator);
  put64(out, h.responder);
  out.append(reinterpret_cast<const char*>(h.ephemeral), sizeof h.ephemeral);
  return out;
}

bool parseHello(const unsigned char* body, size_t size, Hello& h) {
  if (!header(body, size, kHelloSize, 1)) return false;
  h.app = get32(body + 5);
  h.initiator = get64(body + 9);
  h.responder = get64(body + 17);
  std::memcpy(h.ephemeral, body + 25, sizeof h.ephemeral);
  return true;
}

std::string encodeReply(const Reply& r) {
  std::string out(kMagic, 4);
  out.push_back(2);
  put32(out, r.app);
  put64(out, r.responder);
  out.append(reinterpret_cast<const char*>(r.ephemeral), sizeof r.ephemeral);
  out.append(reinterpret_cast<const char*>(r.signature), sizeof r.signature);
  return out;
}

bool parseReply(const unsigned char* body, size_t size, Reply& r) {
  if (!header(body, size, kReplySize, 2)) return false;
  r.app = get32(body + 5);
  r.responder = get64(body + 9);
  std::memcpy(r.ephemeral, body + 17, sizeof r.ephemeral);
  std::memcpy(r.signature, body + 17 + sizeof r.ephemeral, sizeof r.signature);
  return true;
}

std::string encodeFinish(const unsigned char* signature) {
  std::string out(kMagic, 4);
  out.push_back(3);
  out.append(reinterpret_cast<const char*>(signature), crypto_sign_BYTES);
  return out;
}

bool parseFinish(const unsigned char* body, size_t size, unsigned char* signature) {
  if (!header(body, size, kFinishSize, 3)) return false;
  std::memcpy(signature, body + 5, crypto_sign_BYTES);
  return true;
}

void MessageReader::feed(const unsigned char* data, size_t size) {
  // Bodies handed out point into the buffer: it is compacted only here, before it grows.
  if (offset_ == buffer_.size()) {
    buffer_.clear();
    offset_ = 0;
  } else if (offset_ > (1u << 20)) {
    buffer_.erase(0, offset_);
    offset_ = 0;
  }
  buffer_.append(reinterpret_cast<const char*>(data), size);
}

MessageReader::Status MessageReader::next(size_t maxBody, const unsigned char*& body, size_t& bodySize) {
  size_t available = buffer_.size() - offset_;
  if (available < 4) return kNeedMore;
  const unsigned char* at = reinterpret_cast<const unsigned char*>(buffer_.data() + offset_);
  uint32_t length = get32(at);
  if (length > maxBody) return kOversized;
  if (available - 4 < length) return kNeedMore;
  body = at + 4;
  bodySize = length;
  offset_ += 4 + size_t(length);
  return kMessage;
}

PeerSession::PeerSession(CSteamID self, const KeyPair& keys, AppId_t app, FriendKey friendKey)
    : self_(self), keys_(keys), app_(app), friendKey_(std::move(friendKey)) {}

PeerSession::~PeerSession() {
  sodium_memzero(&keys_, sizeof keys_);
  sodium_memzero(ephemeralSk_, sizeof ephemeralSk_);
  sodium_memzero(rx_, sizeof rx_);
  sodium_memzero(tx_, sizeof tx_);
}

bool PeerSession::fail(const std::string& why) {
  state_ = kBroken;
  error_ = why;
  return false;
}

void PeerSession::queueMessage(const std::string& body) {
  put32(out_, uint32_t(body.size()));
  out_ += body;
}

void PeerSession::transcript(unsigned char role, unsigned char* out, size_t& size) const {
  uint64_t initiator = initiator_ ? self_.ConvertToUint64() : peer_.ConvertToUint64();
  uint64_t responder = initiator_ ? peer_.ConvertToUint64() : self_.ConvertToUint64();
  const unsigned char* ei = initiator_ ? ephemeralPk_ : peerEphemeral_;
  const unsigned char* er = initiator_ ? peerEphemeral_ : ephemeralPk_;
  std::string t(kMagic, 4);
  t.push_back(char(role));
  put32(t, app_);
  put64(t, initiator);
  put64(t, responder);
  t.append(reinterpret_cast<const char*>(ei), crypto_kx_PUBLICKEYBYTES);
  t.append(reinterpret_cast<const char*>(er), crypto_kx_PUBLICKEYBYTES);
  std::memcpy(out, t.data(), t.size());
  size = t.size();
}

void PeerSession::startInitiator(CSteamID expectedPeer) {
  initiator_ = true;
  peer_ = expectedPeer;
  crypto_kx_keypair(ephemeralPk_, ephemeralSk_);
  Hello h;
  h.app = app_;
  h.initiator = self_.ConvertToUint64();
  h.responder = expectedPeer.ConvertToUint64();
  std::memcpy(h.ephemeral, ephemeralPk_, sizeof h.ephemeral);
  queueMessage(encodeHello(h));
  state_ = kSentHello;
}

void PeerSession::startResponder() {
  initiator_ = false;
  crypto_kx_keypair(ephemeralPk_, ephemeralSk_);
  state_ = kWaitHello;
}

bool PeerSession::receive(const unsigned char* data, size_t size, std::deque<ReceivedPacket>& packets) {
  if (state_ == kBroken) return false;
  feed(data, size);
  for (;;) {
    uint8_t channel = 0;
    const unsigned char* payload = nullptr;
    size_t payloadSize = 0;
    Step s = next(channel, payload, payloadSize);
    if (s == kNeedMore) return true;
    if (s == kFailed) return false;
    ReceivedPacket p;
    p.from = peer_;
    p.channel = channel;
    p.data.assign(payload, payload + payloadSize);
    packets.push_back(std::move(p));
  }
}

PeerSession::Step PeerSession::next(uint8_t& channel, const unsigned char*& payload, size_t& size) {
  for (;;) {
    if (state_ == kBroken) return kFailed;
    size_t max = state_ == kEstablished ? kMaxFrameBody : kMaxHandshakeBody;
    const unsigned char* body = nullptr;
    size_t bodySize = 0;
    MessageReader::Status s = reader_.next(max, body, bodySize);
    if (s == MessageReader::kNeedMore) return kNeedMore;
    if (s == MessageReader::kOversized) {
      fail("oversized frame");
      return kFailed;
    }
    Step step = onMessage(body, bodySize, channel, payload, size);
    if (step != kNeedMore) return step;  // a packet, or a failure; handshake messages go on
  }
}

PeerSession::Step PeerSession::onMessage(const unsigned char* body, size_t bodySize, uint8_t& channel,
                                         const unsigned char*& payload, size_t& payloadSize) {
  unsigned char t[128];
  size_t tsize = 0;
  auto refuse = [this](const char* why) {
    fail(why);
    return kFailed;
  };
  switch (state_) {
    case kWaitHello: {
      // Answered alike whoever it names: whether that user is a friend is only asked of the
      // finish, so that a stranger learns nothing before proving who he is.
      Hello h;
      if (!parseHello(body, bodySize, h)) return refuse("malformed hello");
      if (h.app != app_) return refuse("peer runs another application");
      if (h.responder != self_.ConvertToUint64()) return refuse("hello meant for another user");
      peer_ = CSteamID(h.initiator);
      std::memcpy(peerEphemeral_, h.ephemeral, sizeof peerEphemeral_);
      Reply r;
      r.app = app_;
      r.responder = self_.ConvertToUint64();
      std::memcpy(r.ephemeral, ephemeralPk_, sizeof r.ephemeral);
      transcript('R', t, tsize);
      crypto_sign_detached(r.signature, nullptr, t, tsize, keys_.secretKey);
      if (crypto_kx_server_session_keys(rx_, tx_, ephemeralPk_, ephemeralSk_, peerEphemeral_) != 0)
        return refuse("bad ephemeral key");
      queueMessage(encodeReply(r));
      state_ = kWaitFinish;
      return kNeedMore;
    }
    case kSentHello: {
      Reply r;
      if (!parseReply(body, bodySize, r)) return refuse("malformed reply");
      if (r.app != app_ || r.responder != peer_.ConvertToUint64()) return refuse("reply from an unexpected user");
      if (!friendKey_(peer_, peerKey_)) return refuse("the peer is no longer a friend");
      std::memcpy(peerEphemeral_, r.ephemeral, sizeof peerEphemeral_);
      transcript('R', t, tsize);
      if (crypto_sign_verify_detached(r.signature, t, tsize, peerKey_) != 0) return refuse("the peer failed to prove its identity");
      if (crypto_kx_client_session_keys(rx_, tx_, ephemeralPk_, ephemeralSk_, peerEphemeral_) != 0)
        return refuse("bad ephemeral key");
      unsigned char signature[crypto_sign_BYTES];
      transcript('I', t, tsize);
      crypto_sign_detached(signature, nullptr, t, tsize, keys_.secretKey);
      queueMessage(encodeFinish(signature));
      peerApp_ = r.app;
      state_ = kEstablished;
      return kNeedMore;
    }
    case kWaitFinish: {
      unsigned char signature[crypto_sign_BYTES];
      if (!parseFinish(body, bodySize, signature)) return refuse("malformed finish");
      if (!peer_.IsValid() || peer_ == self_ || !friendKey_(peer_, peerKey_)) return refuse("finish from a user who is not a friend");
      transcript('I', t, tsize);
      if (crypto_sign_verify_detached(signature, t, tsize, peerKey_) != 0) return refuse("the peer failed to prove its identity");
      peerApp_ = app_;
      state_ = kEstablished;
      return kNeedMore;
    }
    case kEstablished: {
      size_t abytes = crypto_aead_chacha20poly1305_ietf_ABYTES;
      if (bodySize < 1 + abytes) return refuse("short frame");
      // Scratch kept by the session, like the sealing one: it grows to the largest frame once.
      std::vector<unsigned char>& plain = openPlain_;
      if (plain.size() < bodySize - abytes) plain.resize(bodySize - abytes);
      unsigned long long plainSize = 0;
      unsigned char nonce[crypto_aead_chacha20poly1305_ietf_NPUBBYTES];
      nonceFor(receiveCounter_, nonce);
      if (crypto_aead_chacha20poly1305_ietf_decrypt(plain.data(), &plainSize, nullptr, body, bodySize, nullptr, 0,
                                                    nonce, rx_) != 0)
        return refuse("tampered frame");
      receiveCounter_++;
      // The sender is the handshake's identity, never anything inside the frame.
      channel = plain[0];
      payload = plain.data() + 1;
      payloadSize = size_t(plainSize) - 1;
      return kPacket;
    }
    default:
      return refuse("unexpected message");
  }
}

bool PeerSession::seal(uint8_t channel, const void* data, size_t size) {
  if (state_ != kEstablished || size > kMaxP2PPacket || (size > 0 && !data)) return false;
  // Scratch kept by the session: a packet sent every frame allocates nothing once warm.
  std::vector<unsigned char>& plain = sealPlain_;
  plain.resize(1 + size);
  plain[0] = channel;
  if (size) std::memcpy(plain.data() + 1, data, size);
  std::string& frame = sealFrame_;
  frame.resize(plain.size() + crypto_aead_chacha20poly1305_ietf_ABYTES);
  unsigned long long frameSize = 0;
  unsigned char nonce[crypto_aead_chacha20poly1305_ietf_NPUBBYTES];
  nonceFor(sendCounter_++, nonce);
  crypto_aead_chacha20poly1305_ietf_encrypt(reinterpret_cast<unsigned char*>(frame.data()), &frameSize, plain.data(),
                                            plain.size(), nullptr, 0, nullptr, nonce, tx_);
  put32(out_, uint32_t(frameSize));
  out_.append(frame.data(), size_t(frameSize));
  return true;
}

}  // namespace steamlocal
