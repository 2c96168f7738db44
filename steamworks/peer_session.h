// One peer-to-peer connection's protocol, without the socket: a handshake in which the initiator
// proves who he is in his very first message, then encrypted and authenticated frames.
//
// Two friends share a pair key that nobody else can make: X25519 of one's secret key and the
// other's public key (their Ed25519 keys, converted), hashed with both ids.
// Wire: every message is a 4-byte little-endian length and a body.
//   HELLO (initiator) "LBP3" 1 app:4 initiator:8 responder:8 time:8 incarnation:8 ephemeral:32 mac:16
//   REPLY (responder) "LBP3" 2 responder:8 incarnation:8 ephemeral:32 challenge:16 mac:16
//   then frames: type:1 sequence:8 in clear (authenticated), then AEAD(channel:1 payload) for
//   data, AEAD(nothing) for the others; a per-direction counter is the nonce.
// The hello's mac is keyed with the pair key: a hello from anyone who is not a friend fails a hash
// and gets no answer at all, before any public-key work, whoever it names. A hello proves only
// that a friend made it once: anyone who saw it on the wire can send it again. So a hello changes
// nothing; the reply carries a challenge drawn for this connection alone, and the session keys
// come from both ephemeral keys, the pair key and the whole transcript with the challenge. The
// reply's mac, keyed from them, proves the responder, and the initiator's first frame (a
// keep-alive) proves to the responder that the initiator holds the key now: only that completes
// the handshake. A copy of a hello, sent before the friend's own or long after, is answered and
// then never completes (its sender lacks the hello's ephemeral secret), nor can a copy of the
// friend's confirming frame complete it (another challenge, other keys). Copies of one hello
// share the responder's key exchange (HelloAnswer), so they cost it a hash each.
// Incarnation: a number each running client picks at random, so that a friend's restart is seen.
//
// Frames: D data, its sequence the packet's number in its sender's stream to that friend;
// S start: the sequence of the next data frame (anything before it not yet received is gone);
// R retire: no more data from the sender on this connection; A done: the peer's retire was read,
// and everything before it; K keep-alive; X superseded: the peer took a newer game of the same
// user in this one's place (one user playing on two machines), and will not take this one again.
#pragma once
#include <sodium.h>

#include <cstdint>
#include <deque>
#include <functional>
#include <string>
#include <vector>

#include "steamworks/peer_buffers.h"
#include "steamworks/profile.h"

namespace steamlocal {

constexpr size_t kMaxP2PPacket = 262148;
constexpr size_t kFrameHeaderBytes = 1 + 8;
constexpr size_t kMaxFrameBody = kFrameHeaderBytes + 1 + kMaxP2PPacket + crypto_aead_chacha20poly1305_ietf_ABYTES;
constexpr size_t kMaxFrameBytes = 4 + kMaxFrameBody;
constexpr size_t kMaxHandshakeBody = 128;
constexpr size_t kPairKeyBytes = 32;
constexpr size_t kMacBytes = 16;
constexpr size_t kChallengeBytes = 16;

enum class FrameType : unsigned char { kData = 'D', kStart = 'S', kRetire = 'R', kDone = 'A', kKeepAlive = 'K', kSuperseded = 'X' };

struct Hello {
  AppId_t app = 0;
  uint64_t initiator = 0, responder = 0, time = 0, incarnation = 0;
  unsigned char ephemeral[crypto_scalarmult_BYTES] = {};
  unsigned char mac[kMacBytes] = {};
};
struct Reply {
  uint64_t responder = 0, incarnation = 0;
  unsigned char ephemeral[crypto_scalarmult_BYTES] = {};
  unsigned char challenge[kChallengeBytes] = {};
  unsigned char mac[kMacBytes] = {};
};

// The responder's half of the key exchange for one hello: every copy of that hello is answered
// with the same ephemeral key and shared secret, each under a challenge of its own.
struct HelloAnswer {
  unsigned char ephemeral[crypto_scalarmult_BYTES] = {};
  unsigned char shared[crypto_scalarmult_BYTES] = {};
  HelloAnswer() = default;
  HelloAnswer(const HelloAnswer&) = default;
  HelloAnswer& operator=(const HelloAnswer&) = default;
  ~HelloAnswer() { sodium_memzero(shared, sizeof shared); }
};

std::string encodeHello(const Hello& hello);
bool parseHello(const unsigned char* body, size_t size, Hello& hello);
std::string encodeReply(const Reply& reply);
bool parseReply(const unsigned char* body, size_t size, Reply& reply);

// Our long-term secret key as an X25519 key; false for a damaged key.
bool curveSecretKey(const KeyPair& keys, unsigned char* curveSecret);
// The key `self` shares with `other`, from our X25519 secret and his Ed25519 public key; the same
// on both sides. False when his key is not a usable public key.
bool makePairKey(const unsigned char* curveSecret, CSteamID self, CSteamID other, const unsigned char* otherPublicKey,
                 unsigned char* pairKey);
// A hello's time: nanoseconds of the wall clock, never the same twice in this process.
uint64_t nextHelloTime();

// Splits a byte stream into length-prefixed bodies. A body is shown in place: it stays valid until
// the next space() or feed(). The buffer is small until grow(), then mapped once: reading
// allocates nothing once warm.
class MessageReader {
 public:
  static constexpr size_t kSmallBytes = 256;
  static constexpr size_t kReadBytes = 64u << 10;  // room a read can always have once grown
  enum Status { kNeedMore, kMessage, kOversized };
  // Room for frames of any size; false when the system refuses the memory.
  bool grow();
  // Free bytes to read into, after moving what is left to the front.
  unsigned char* space(size_t& room);
  void commit(size_t bytes) { end_ += bytes; }
  // Copies what fits of data; returns how much.
  size_t feed(const unsigned char* data, size_t size);
  Status peek(size_t maxBody, const unsigned char*& body, size_t& bodySize) const;
  // Past the message peek() showed.
  void skip();
  // Holds the start of a message that is not whole yet.
  bool partial() const;
  size_t buffered() const { return end_ - begin_; }
  size_t mappedBytes() const { return big_.size(); }

 private:
  unsigned char* data() { return big_.data() ? big_.data() : small_; }
  const unsigned char* data() const { return big_.data() ? big_.data() : small_; }
  size_t capacity() const { return big_.data() ? big_.size() : sizeof small_; }

  unsigned char small_[kSmallBytes];
  MappedBlock big_;
  size_t begin_ = 0, end_ = 0;
};

struct ReceivedPacket {
  CSteamID from;
  uint8_t channel = 0;
  std::vector<unsigned char> data;
};

class PeerSession {
 public:
  using FriendKey = std::function<bool(CSteamID, unsigned char* publicKey)>;
  using PairKey = std::function<bool(CSteamID, unsigned char* pairKey)>;
  // Makes pair keys itself from friends' public keys, with an incarnation of its own.
  PeerSession(CSteamID self, const KeyPair& keys, AppId_t app, FriendKey friendKey);
  // Pair keys from the caller, who keeps them; the incarnation of the caller's running client.
  PeerSession(CSteamID self, AppId_t app, uint64_t incarnation, PairKey pairKey);
  ~PeerSession();
  PeerSession(const PeerSession&) = delete;
  PeerSession& operator=(const PeerSession&) = delete;

  // Queues the hello. False when the peer is not a friend (no pair key): the hello queued is then a
  // stranger's, which no one answers, and the session has failed.
  bool startInitiator(CSteamID expectedPeer);
  void startResponder();

  MessageReader& reader() { return reader_; }
  enum Step { kNeedMore, kHello, kFrame, kFailed };
  // The next whole message. Handshake messages are handled inside: kHello says a responder's
  // hello passed and waits for answerHello(). A frame is shown by its clear header, not opened.
  Step peek(FrameType& type, uint64_t& sequence);
  // Opens the frame peek() showed and moves past it. A data frame's channel and payload go to
  // `plain` (room for 1 + kMaxP2PPacket); `size` is their length. False when it was forged: the
  // session has failed.
  bool open(unsigned char* plain, size_t& size);
  // The costly half of a responder's handshake, for the hello that passed: two X25519 operations.
  bool prepareAnswer(HelloAnswer& answer);
  // The reply to the hello that passed, with a fresh challenge, goes to outgoing(); the keys are
  // this connection's alone. The reader stays small until grown.
  bool answerHello(const HelloAnswer& answer);
  // Both of the above, and the reader grown: a hand-driven connection's answer.
  bool answerHello();
  // A frame to send into `out` (room for kMaxFrameBytes); its size, or 0 before the keys exist.
  size_t seal(FrameType type, uint64_t sequence, uint8_t channel, const void* data, size_t size, unsigned char* out);

  // For a hand-driven connection. A data frame in the session's own numbering (a start frame
  // goes before the first), appended to outgoing():
  bool seal(uint8_t channel, const void* data, size_t size);
  // A frame without data appended to outgoing().
  bool sealControl(FrameType type, uint64_t sequence = 0);
  // Feeds received bytes and handles all whole messages (a hello is answered at once); data
  // packets go to the list. False (with error()) when the connection must be closed.
  bool receive(const unsigned char* data, size_t size, std::deque<ReceivedPacket>& packets);
  // Control frames receive() has seen, oldest first.
  std::deque<FrameType>& controlFrames() { return controls_; }

  bool established() const { return state_ == kEstablished; }
  bool awaitingHello() const { return state_ == kWaitHello; }
  // The hello's ephemeral key (sent or received): copies of one hello have the same.
  const unsigned char* helloEphemeral() const { return initiator_ ? ephemeralPk_ : peerEphemeral_; }
  CSteamID peer() const { return peer_; }
  AppId_t peerApp() const { return peerApp_; }
  uint64_t peerIncarnation() const { return peerIncarnation_; }
  // The time in the hello of this connection (sent or received).
  uint64_t helloTime() const { return helloTime_; }
  std::string& outgoing() { return out_; }
  const std::string& error() const { return error_; }

 private:
  enum State { kIdle, kSentHello, kWaitHello, kHelloPassed, kWaitConfirm, kEstablished, kBroken };
  Step fail(const std::string& why);
  Step onHandshake(const unsigned char* body, size_t size);
  bool deriveKeys(const unsigned char* dh, const unsigned char* replyPrefix, size_t replyPrefixSize,
                  unsigned char* replyMac);
  void queueMessage(const std::string& body);

  CSteamID self_, peer_;
  AppId_t app_, peerApp_ = 0;
  uint64_t incarnation_ = 0, peerIncarnation_ = 0, helloTime_ = 0;
  PairKey pairKey_;
  State state_ = kIdle;
  bool initiator_ = false;
  unsigned char ephemeralPk_[crypto_scalarmult_BYTES] = {}, ephemeralSk_[crypto_scalarmult_SCALARBYTES] = {};
  unsigned char peerEphemeral_[crypto_scalarmult_BYTES] = {};
  unsigned char pair_[kPairKeyBytes] = {};
  unsigned char helloBody_[kMaxHandshakeBody] = {};
  size_t helloSize_ = 0;
  unsigned char rx_[crypto_aead_chacha20poly1305_ietf_KEYBYTES] = {}, tx_[crypto_aead_chacha20poly1305_ietf_KEYBYTES] = {};
  uint64_t sendCounter_ = 0, receiveCounter_ = 0;
  MessageReader reader_;
  std::string out_, error_;
  // The hand-driven connection's numbering and scratch.
  uint64_t dataSequence_ = 0;
  bool started_ = false;
  std::vector<unsigned char> scratch_, plain_;
  std::deque<FrameType> controls_;
};

}  // namespace steamlocal
