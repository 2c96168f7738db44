#include "steamworks/peer_session.h"

#include <time.h>

#include <atomic>
#include <cstring>

namespace steamlocal {

namespace {
const char kMagic[4] = {'L', 'B', 'P', '3'};
constexpr size_t kHelloSize = 4 + 1 + 4 + 8 + 8 + 8 + 8 + crypto_scalarmult_BYTES + kMacBytes;
constexpr size_t kReplySize = 4 + 1 + 8 + 8 + crypto_scalarmult_BYTES + kChallengeBytes + kMacBytes;
constexpr size_t kTagBytes = crypto_aead_chacha20poly1305_ietf_ABYTES;
const char kKeyContext[crypto_kdf_CONTEXTBYTES] = {'L', 'B', 'P', '3', 'k', 'e', 'y', 's'};
enum KeyId : uint64_t { kInitiatorToResponder = 1, kResponderToInitiator = 2, kReplyMac = 3 };

void put32(unsigned char* p, uint32_t v) {
  for (int i = 0; i < 4; i++) p[i] = (unsigned char)((v >> (8 * i)) & 0xff);
}
void put64(unsigned char* p, uint64_t v) {
  for (int i = 0; i < 8; i++) p[i] = (unsigned char)((v >> (8 * i)) & 0xff);
}
void put32(std::string& out, uint32_t v) {
  unsigned char b[4];
  put32(b, v);
  out.append(reinterpret_cast<char*>(b), 4);
}
void put64(std::string& out, uint64_t v) {
  unsigned char b[8];
  put64(b, v);
  out.append(reinterpret_cast<char*>(b), 8);
}
uint32_t get32(const unsigned char* p) { return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24; }
uint64_t get64(const unsigned char* p) { return uint64_t(get32(p)) | uint64_t(get32(p + 4)) << 32; }

bool header(const unsigned char* body, size_t size, size_t expected, unsigned char type) {
  return body && size == expected && std::memcmp(body, kMagic, 4) == 0 && body[4] == type;
}

void nonceFor(uint64_t counter, unsigned char* nonce) {
  std::memset(nonce, 0, crypto_aead_chacha20poly1305_ietf_NPUBBYTES);
  put64(nonce, counter);
}

void mac(const unsigned char* key, size_t keySize, const unsigned char* data, size_t size, unsigned char* out) {
  crypto_generichash(out, kMacBytes, data, size, key, keySize);
}

bool validType(unsigned char t) {
  switch (FrameType(t)) {
    case FrameType::kData:
    case FrameType::kStart:
    case FrameType::kRetire:
    case FrameType::kDone:
    case FrameType::kKeepAlive:
    case FrameType::kSuperseded:
      return true;
  }
  return false;
}
}  // namespace

std::string encodeHello(const Hello& h) {
  std::string out(kMagic, 4);
  out.push_back(1);
  put32(out, h.app);
  put64(out, h.initiator);
  put64(out, h.responder);
  put64(out, h.time);
  put64(out, h.incarnation);
  out.append(reinterpret_cast<const char*>(h.ephemeral), sizeof h.ephemeral);
  out.append(reinterpret_cast<const char*>(h.mac), sizeof h.mac);
  return out;
}

bool parseHello(const unsigned char* body, size_t size, Hello& h) {
  if (!header(body, size, kHelloSize, 1)) return false;
  h.app = get32(body + 5);
  h.initiator = get64(body + 9);
  h.responder = get64(body + 17);
  h.time = get64(body + 25);
  h.incarnation = get64(body + 33);
  std::memcpy(h.ephemeral, body + 41, sizeof h.ephemeral);
  std::memcpy(h.mac, body + 41 + sizeof h.ephemeral, sizeof h.mac);
  return true;
}

std::string encodeReply(const Reply& r) {
  std::string out(kMagic, 4);
  out.push_back(2);
  put64(out, r.responder);
  put64(out, r.incarnation);
  out.append(reinterpret_cast<const char*>(r.ephemeral), sizeof r.ephemeral);
  out.append(reinterpret_cast<const char*>(r.challenge), sizeof r.challenge);
  out.append(reinterpret_cast<const char*>(r.mac), sizeof r.mac);
  return out;
}

bool parseReply(const unsigned char* body, size_t size, Reply& r) {
  if (!header(body, size, kReplySize, 2)) return false;
  r.responder = get64(body + 5);
  r.incarnation = get64(body + 13);
  std::memcpy(r.ephemeral, body + 21, sizeof r.ephemeral);
  std::memcpy(r.challenge, body + 21 + sizeof r.ephemeral, sizeof r.challenge);
  std::memcpy(r.mac, body + 21 + sizeof r.ephemeral + sizeof r.challenge, sizeof r.mac);
  return true;
}

bool curveSecretKey(const KeyPair& keys, unsigned char* curveSecret) {
  return crypto_sign_ed25519_sk_to_curve25519(curveSecret, keys.secretKey) == 0;
}

bool makePairKey(const unsigned char* curveSecret, CSteamID self, CSteamID other, const unsigned char* otherPublicKey,
                 unsigned char* pairKey) {
  unsigned char theirs[crypto_scalarmult_BYTES], shared[crypto_scalarmult_BYTES];
  if (crypto_sign_ed25519_pk_to_curve25519(theirs, otherPublicKey) != 0) return false;
  if (crypto_scalarmult(shared, curveSecret, theirs) != 0) return false;
  unsigned char label[9 + 16] = {'L', 'B', 'P', '2', ' ', 'p', 'a', 'i', 'r'};
  const uint64_t a = self.ConvertToUint64(), b = other.ConvertToUint64();
  put64(label + 9, a < b ? a : b);
  put64(label + 17, a < b ? b : a);
  crypto_generichash(pairKey, kPairKeyBytes, label, sizeof label, shared, sizeof shared);
  sodium_memzero(shared, sizeof shared);
  return true;
}

uint64_t nextHelloTime() {
  static std::atomic<uint64_t> last{0};
  timespec now{};
  clock_gettime(CLOCK_REALTIME, &now);
  uint64_t wanted = uint64_t(now.tv_sec) * 1000000000ull + uint64_t(now.tv_nsec);
  uint64_t seen = last.load();
  for (;;) {
    const uint64_t next = wanted > seen ? wanted : seen + 1;
    if (last.compare_exchange_weak(seen, next)) return next;
  }
}

bool MessageReader::grow() {
  if (big_.data()) return true;
  const size_t held = end_ - begin_;
  if (!big_.map(kMaxFrameBytes + kReadBytes)) return false;
  std::memcpy(big_.data(), small_ + begin_, held);
  begin_ = 0;
  end_ = held;
  return true;
}

unsigned char* MessageReader::space(size_t& room) {
  // Bodies shown by peek() point into the buffer: it is compacted only here, before a read.
  if (begin_ == end_) {
    begin_ = end_ = 0;
  } else if (begin_ > 0 && (!big_.data() || capacity() - end_ < kReadBytes)) {
    std::memmove(data(), data() + begin_, end_ - begin_);
    end_ -= begin_;
    begin_ = 0;
  }
  room = capacity() - end_;
  return data() + end_;
}

size_t MessageReader::feed(const unsigned char* bytes, size_t size) {
  size_t room = 0;
  unsigned char* to = space(room);
  const size_t n = size < room ? size : room;
  if (n) std::memcpy(to, bytes, n);
  end_ += n;
  return n;
}

MessageReader::Status MessageReader::peek(size_t maxBody, const unsigned char*& body, size_t& bodySize) const {
  const size_t available = end_ - begin_;
  if (available < 4) return kNeedMore;
  const unsigned char* at = data() + begin_;
  const uint32_t length = get32(at);
  if (length > maxBody) return kOversized;
  if (available - 4 < length) return kNeedMore;
  body = at + 4;
  bodySize = length;
  return kMessage;
}

void MessageReader::skip() {
  if (end_ - begin_ < 4) return;
  const size_t size = get32(data() + begin_);
  if (end_ - begin_ - 4 >= size) begin_ += 4 + size;
}

bool MessageReader::partial() const {
  const size_t available = end_ - begin_;
  return available > 0 && (available < 4 || available - 4 < get32(data() + begin_));
}

PeerSession::PeerSession(CSteamID self, const KeyPair& keys, AppId_t app, FriendKey friendKey) : self_(self), app_(app) {
  randombytes_buf(&incarnation_, sizeof incarnation_);
  std::vector<unsigned char> curve(crypto_scalarmult_SCALARBYTES);
  const bool usable = curveSecretKey(keys, curve.data());
  pairKey_ = [curve, usable, self, friendKey](CSteamID who, unsigned char* pairKey) {
    unsigned char publicKey[crypto_sign_PUBLICKEYBYTES];
    return usable && friendKey(who, publicKey) && makePairKey(curve.data(), self, who, publicKey, pairKey);
  };
}

PeerSession::PeerSession(CSteamID self, AppId_t app, uint64_t incarnation, PairKey pairKey)
    : self_(self), app_(app), incarnation_(incarnation), pairKey_(std::move(pairKey)) {}

PeerSession::~PeerSession() {
  sodium_memzero(ephemeralSk_, sizeof ephemeralSk_);
  sodium_memzero(pair_, sizeof pair_);
  sodium_memzero(rx_, sizeof rx_);
  sodium_memzero(tx_, sizeof tx_);
}

PeerSession::Step PeerSession::fail(const std::string& why) {
  state_ = kBroken;
  error_ = why;
  return kFailed;
}

void PeerSession::queueMessage(const std::string& body) {
  put32(out_, uint32_t(body.size()));
  out_ += body;
}

bool PeerSession::startInitiator(CSteamID expectedPeer) {
  initiator_ = true;
  peer_ = expectedPeer;
  // Without a pair key the hello goes out as a stranger's would: a mac nobody can check.
  const bool befriended = pairKey_(expectedPeer, pair_);
  if (!befriended) randombytes_buf(pair_, sizeof pair_);
  randombytes_buf(ephemeralSk_, sizeof ephemeralSk_);
  crypto_scalarmult_base(ephemeralPk_, ephemeralSk_);
  Hello h;
  h.app = app_;
  h.initiator = self_.ConvertToUint64();
  h.responder = expectedPeer.ConvertToUint64();
  h.time = helloTime_ = nextHelloTime();
  h.incarnation = incarnation_;
  std::memcpy(h.ephemeral, ephemeralPk_, sizeof h.ephemeral);
  std::string body = encodeHello(h);
  mac(pair_, sizeof pair_, reinterpret_cast<const unsigned char*>(body.data()), body.size() - kMacBytes,
      reinterpret_cast<unsigned char*>(body.data()) + body.size() - kMacBytes);
  std::memcpy(helloBody_, body.data(), body.size());
  helloSize_ = body.size();
  queueMessage(body);
  state_ = kSentHello;
  if (!befriended) fail("the peer is not a friend");
  return befriended;
}

void PeerSession::startResponder() {
  initiator_ = false;
  state_ = kWaitHello;
}

bool PeerSession::deriveKeys(const unsigned char* dh, const unsigned char* replyPrefix, size_t replyPrefixSize,
                             unsigned char* replyMac) {
  unsigned char transcript[crypto_generichash_BYTES], master[crypto_kdf_KEYBYTES];
  crypto_generichash_state state;
  crypto_generichash_init(&state, nullptr, 0, sizeof transcript);
  crypto_generichash_update(&state, helloBody_, helloSize_);
  crypto_generichash_update(&state, replyPrefix, replyPrefixSize);
  crypto_generichash_final(&state, transcript, sizeof transcript);
  crypto_generichash_init(&state, pair_, sizeof pair_, sizeof master);
  crypto_generichash_update(&state, dh, crypto_scalarmult_BYTES);
  crypto_generichash_update(&state, transcript, sizeof transcript);
  crypto_generichash_final(&state, master, sizeof master);
  unsigned char ir[sizeof tx_], ri[sizeof tx_], macKey[crypto_generichash_KEYBYTES];
  crypto_kdf_derive_from_key(ir, sizeof ir, kInitiatorToResponder, kKeyContext, master);
  crypto_kdf_derive_from_key(ri, sizeof ri, kResponderToInitiator, kKeyContext, master);
  crypto_kdf_derive_from_key(macKey, sizeof macKey, kReplyMac, kKeyContext, master);
  std::memcpy(tx_, initiator_ ? ir : ri, sizeof tx_);
  std::memcpy(rx_, initiator_ ? ri : ir, sizeof rx_);
  mac(macKey, sizeof macKey, transcript, sizeof transcript, replyMac);
  sodium_memzero(master, sizeof master);
  sodium_memzero(ir, sizeof ir);
  sodium_memzero(ri, sizeof ri);
  sodium_memzero(macKey, sizeof macKey);
  return true;
}

PeerSession::Step PeerSession::onHandshake(const unsigned char* body, size_t size) {
  if (state_ == kWaitHello) {
    // Whoever it names, a hello that fails gets no answer: nothing is learnt by saying hello.
    Hello h;
    if (!parseHello(body, size, h)) return fail("malformed hello");
    if (h.app != app_) return fail("peer runs another application");
    if (h.responder != self_.ConvertToUint64()) return fail("hello meant for another user");
    const CSteamID from(h.initiator);
    if (!from.IsValid() || from == self_ || !pairKey_(from, pair_)) return fail("hello from a user who is not a friend");
    unsigned char expected[kMacBytes];
    mac(pair_, sizeof pair_, body, size - kMacBytes, expected);
    if (crypto_verify_16(expected, h.mac) != 0) return fail("hello failed to prove its sender");
    peer_ = from;
    helloTime_ = h.time;
    peerIncarnation_ = h.incarnation;
    std::memcpy(peerEphemeral_, h.ephemeral, sizeof peerEphemeral_);
    std::memcpy(helloBody_, body, size);
    helloSize_ = size;
    reader_.skip();
    state_ = kHelloPassed;
    return kHello;
  }
  if (state_ == kSentHello) {
    Reply r;
    if (!parseReply(body, size, r)) return fail("malformed reply");
    if (r.responder != peer_.ConvertToUint64()) return fail("reply from an unexpected user");
    unsigned char dh[crypto_scalarmult_BYTES], expected[kMacBytes];
    if (crypto_scalarmult(dh, ephemeralSk_, r.ephemeral) != 0) return fail("bad ephemeral key");
    sodium_memzero(ephemeralSk_, sizeof ephemeralSk_);
    deriveKeys(dh, body, size - kMacBytes, expected);
    sodium_memzero(dh, sizeof dh);
    if (crypto_verify_16(expected, r.mac) != 0) return fail("the peer failed to prove its identity");
    reader_.skip();
    if (!reader_.grow()) return fail("no memory for the connection");
    peerIncarnation_ = r.incarnation;
    peerApp_ = app_;
    state_ = kEstablished;
    // The first frame confirms the keys to the responder.
    sealControl(FrameType::kKeepAlive);
    return kNeedMore;
  }
  return fail("unexpected message");
}

bool PeerSession::prepareAnswer(HelloAnswer& answer) {
  if (state_ != kHelloPassed) return false;
  unsigned char secret[crypto_scalarmult_SCALARBYTES];
  randombytes_buf(secret, sizeof secret);
  crypto_scalarmult_base(answer.ephemeral, secret);
  const bool usable = crypto_scalarmult(answer.shared, secret, peerEphemeral_) == 0;
  sodium_memzero(secret, sizeof secret);
  if (!usable) fail("bad ephemeral key");
  return usable;
}

bool PeerSession::answerHello(const HelloAnswer& answer) {
  if (state_ != kHelloPassed) return false;
  Reply r;
  r.responder = self_.ConvertToUint64();
  r.incarnation = incarnation_;
  std::memcpy(r.ephemeral, answer.ephemeral, sizeof r.ephemeral);
  randombytes_buf(r.challenge, sizeof r.challenge);
  const std::string prefix = encodeReply(r);
  deriveKeys(answer.shared, reinterpret_cast<const unsigned char*>(prefix.data()), prefix.size() - kMacBytes, r.mac);
  queueMessage(encodeReply(r));
  state_ = kWaitConfirm;
  return true;
}

bool PeerSession::answerHello() {
  HelloAnswer answer;
  if (!prepareAnswer(answer) || !answerHello(answer)) return false;
  if (!reader_.grow()) {
    fail("no memory for the connection");
    return false;
  }
  return true;
}

PeerSession::Step PeerSession::peek(FrameType& type, uint64_t& sequence) {
  for (;;) {
    if (state_ == kBroken) return kFailed;
    if (state_ == kIdle || state_ == kHelloPassed) return kNeedMore;
    const bool frames = state_ == kWaitConfirm || state_ == kEstablished;
    const unsigned char* body = nullptr;
    size_t size = 0;
    MessageReader::Status s = reader_.peek(frames ? kMaxFrameBody : kMaxHandshakeBody, body, size);
    if (s == MessageReader::kNeedMore) return kNeedMore;
    if (s == MessageReader::kOversized) return fail("oversized message");
    if (!frames) {
      Step step = onHandshake(body, size);
      if (step != kNeedMore) return step;
      continue;
    }
    if (size < kFrameHeaderBytes + kTagBytes || !validType(body[0])) return fail("malformed frame");
    type = FrameType(body[0]);
    sequence = get64(body + 1);
    const bool data = type == FrameType::kData;
    if (data ? size < kFrameHeaderBytes + 1 + kTagBytes : size != kFrameHeaderBytes + kTagBytes)
      return fail("malformed frame");
    return kFrame;
  }
}

bool PeerSession::open(unsigned char* plain, size_t& size) {
  const unsigned char* body = nullptr;
  size_t bodySize = 0;
  if ((state_ != kWaitConfirm && state_ != kEstablished) ||
      reader_.peek(kMaxFrameBody, body, bodySize) != MessageReader::kMessage || bodySize < kFrameHeaderBytes + kTagBytes) {
    fail("no frame to open");
    return false;
  }
  unsigned char nonce[crypto_aead_chacha20poly1305_ietf_NPUBBYTES];
  nonceFor(receiveCounter_, nonce);
  unsigned long long plainSize = 0;
  // The clear header is authenticated too: it is the additional data.
  if (crypto_aead_chacha20poly1305_ietf_decrypt(plain, &plainSize, nullptr, body + kFrameHeaderBytes,
                                                bodySize - kFrameHeaderBytes, body, kFrameHeaderBytes, nonce, rx_) != 0) {
    fail("tampered frame");
    return false;
  }
  receiveCounter_++;
  reader_.skip();
  size = size_t(plainSize);
  if (state_ == kWaitConfirm) {
    peerApp_ = app_;
    state_ = kEstablished;
  }
  return true;
}

size_t PeerSession::seal(FrameType type, uint64_t sequence, uint8_t channel, const void* data, size_t size,
                         unsigned char* out) {
  const bool isData = type == FrameType::kData;
  if (state_ != kEstablished || size > kMaxP2PPacket || (isData && size > 0 && !data)) return 0;
  unsigned char* body = out + 4;
  body[0] = (unsigned char)type;
  put64(body + 1, sequence);
  unsigned char* plain = body + kFrameHeaderBytes;
  size_t plainSize = 0;
  if (isData) {
    plain[0] = channel;
    if (size) std::memcpy(plain + 1, data, size);
    plainSize = 1 + size;
  }
  unsigned char nonce[crypto_aead_chacha20poly1305_ietf_NPUBBYTES];
  nonceFor(sendCounter_++, nonce);
  unsigned long long tagSize = 0;
  crypto_aead_chacha20poly1305_ietf_encrypt_detached(plain, plain + plainSize, &tagSize, plain, plainSize, body,
                                                     kFrameHeaderBytes, nullptr, nonce, tx_);
  const size_t bodySize = kFrameHeaderBytes + plainSize + kTagBytes;
  put32(out, uint32_t(bodySize));
  return 4 + bodySize;
}

bool PeerSession::seal(uint8_t channel, const void* data, size_t size) {
  if (state_ != kEstablished || size > kMaxP2PPacket) return false;
  if (!started_) {
    if (!sealControl(FrameType::kStart, dataSequence_)) return false;
    started_ = true;
  }
  if (scratch_.size() < kMaxFrameBytes) scratch_.resize(kMaxFrameBytes);
  const size_t n = seal(FrameType::kData, dataSequence_, channel, data, size, scratch_.data());
  if (n == 0) return false;
  dataSequence_++;
  out_.append(reinterpret_cast<const char*>(scratch_.data()), n);
  return true;
}

bool PeerSession::sealControl(FrameType type, uint64_t sequence) {
  unsigned char frame[4 + kFrameHeaderBytes + kTagBytes];
  const size_t n = type == FrameType::kData ? 0 : seal(type, sequence, 0, nullptr, 0, frame);
  if (n == 0) return false;
  out_.append(reinterpret_cast<const char*>(frame), n);
  return true;
}

bool PeerSession::receive(const unsigned char* data, size_t size, std::deque<ReceivedPacket>& packets) {
  if (state_ == kBroken) return false;
  size_t taken = 0;
  for (;;) {
    const size_t fed = reader_.feed(data + taken, size - taken);
    taken += fed;
    bool progress = fed > 0;
    for (;;) {
      FrameType type;
      uint64_t sequence = 0;
      Step s = peek(type, sequence);
      if (s == kFailed) return false;
      if (s == kNeedMore) break;
      progress = true;
      if (s == kHello) {
        if (!answerHello()) return false;
        continue;
      }
      if (plain_.size() < 1 + kMaxP2PPacket) plain_.resize(1 + kMaxP2PPacket);
      size_t n = 0;
      if (!open(plain_.data(), n)) return false;
      if (type == FrameType::kData) {
        ReceivedPacket p;
        p.from = peer_;
        p.channel = plain_[0];
        p.data.assign(plain_.begin() + 1, plain_.begin() + long(n));
        packets.push_back(std::move(p));
      } else {
        controls_.push_back(type);
      }
    }
    if (taken == size) return true;
    if (!progress) return fail("message larger than the buffer") != kFailed;
  }
}

}  // namespace steamlocal
