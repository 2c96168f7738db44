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

MessageReader::Status MessageReader::next(size_t maxBody, std::string& body) {
  size_t available = buffer_.size() - offset_;
  if (available < 4) return kNeedMore;
  uint32_t length = get32(reinterpret_cast<const unsigned char*>(buffer_.data() + offset_));
  if (length > maxBody) return kOversized;
  if (available - 4 < length) return kNeedMore;
  body.assign(buffer_, offset_ + 4, length);
  offset_ += 4 + size_t(length);
  if (offset_ > (1u << 20) || offset_ == buffer_.size()) {
    buffer_.erase(0, offset_);
    offset_ = 0;
  }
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
  state_ = kFailed;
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
  if (state_ == kFailed) return false;
  reader_.feed(data, size);
  std::string body;
  for (;;) {
    size_t max = state_ == kEstablished ? kMaxFrameBody : kMaxHandshakeBody;
    MessageReader::Status s = reader_.next(max, body);
    if (s == MessageReader::kNeedMore) return true;
    if (s == MessageReader::kOversized) return fail("oversized frame");
    if (!onMessage(body, packets)) return false;
  }
}

bool PeerSession::onMessage(const std::string& text, std::deque<ReceivedPacket>& packets) {
  const unsigned char* body = reinterpret_cast<const unsigned char*>(text.data());
  unsigned char t[128];
  size_t tsize = 0;
  switch (state_) {
    case kWaitHello: {
      Hello h;
      if (!parseHello(body, text.size(), h)) return fail("malformed hello");
      if (h.app != app_) return fail("peer runs another application");
      if (h.responder != self_.ConvertToUint64()) return fail("hello meant for another user");
      peer_ = CSteamID(h.initiator);
      if (!peer_.IsValid() || peer_ == self_ || !friendKey_(peer_, peerKey_)) return fail("hello from a user who is not a friend");
      std::memcpy(peerEphemeral_, h.ephemeral, sizeof peerEphemeral_);
      Reply r;
      r.app = app_;
      r.responder = self_.ConvertToUint64();
      std::memcpy(r.ephemeral, ephemeralPk_, sizeof r.ephemeral);
      transcript('R', t, tsize);
      crypto_sign_detached(r.signature, nullptr, t, tsize, keys_.secretKey);
      if (crypto_kx_server_session_keys(rx_, tx_, ephemeralPk_, ephemeralSk_, peerEphemeral_) != 0)
        return fail("bad ephemeral key");
      queueMessage(encodeReply(r));
      state_ = kWaitFinish;
      return true;
    }
    case kSentHello: {
      Reply r;
      if (!parseReply(body, text.size(), r)) return fail("malformed reply");
      if (r.app != app_ || r.responder != peer_.ConvertToUint64()) return fail("reply from an unexpected user");
      if (!friendKey_(peer_, peerKey_)) return fail("the peer is no longer a friend");
      std::memcpy(peerEphemeral_, r.ephemeral, sizeof peerEphemeral_);
      transcript('R', t, tsize);
      if (crypto_sign_verify_detached(r.signature, t, tsize, peerKey_) != 0) return fail("the peer failed to prove its identity");
      if (crypto_kx_client_session_keys(rx_, tx_, ephemeralPk_, ephemeralSk_, peerEphemeral_) != 0)
        return fail("bad ephemeral key");
      unsigned char signature[crypto_sign_BYTES];
      transcript('I', t, tsize);
      crypto_sign_detached(signature, nullptr, t, tsize, keys_.secretKey);
      queueMessage(encodeFinish(signature));
      peerApp_ = r.app;
      state_ = kEstablished;
      return true;
    }
    case kWaitFinish: {
      unsigned char signature[crypto_sign_BYTES];
      if (!parseFinish(body, text.size(), signature)) return fail("malformed finish");
      transcript('I', t, tsize);
      if (crypto_sign_verify_detached(signature, t, tsize, peerKey_) != 0) return fail("the peer failed to prove its identity");
      peerApp_ = app_;
      state_ = kEstablished;
      return true;
    }
    case kEstablished: {
      size_t abytes = crypto_aead_chacha20poly1305_ietf_ABYTES;
      if (text.size() < 1 + abytes) return fail("short frame");
      std::vector<unsigned char> plain(text.size() - abytes);
      unsigned long long plainSize = 0;
      unsigned char nonce[crypto_aead_chacha20poly1305_ietf_NPUBBYTES];
      nonceFor(receiveCounter_, nonce);
      if (crypto_aead_chacha20poly1305_ietf_decrypt(plain.data(), &plainSize, nullptr, body, text.size(), nullptr, 0,
                                                    nonce, rx_) != 0)
        return fail("tampered frame");
      receiveCounter_++;
      ReceivedPacket p;
      p.from = peer_;  // the handshake's identity, never anything inside the frame
      p.channel = plain[0];
      p.data.assign(plain.begin() + 1, plain.begin() + long(plainSize));
      packets.push_back(std::move(p));
      return true;
    }
    default:
      return fail("unexpected message");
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
