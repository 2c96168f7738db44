// One peer-to-peer connection's protocol, without the socket: the handshake that proves both
// users' identities with their long-term keys, then encrypted and authenticated frames.
//
// Wire: every message is a 4-byte little-endian length and a body.
//   HELLO  (initiator) "LBP1" 1 app:4 initiator:8 responder:8 ephemeral:32
//   REPLY  (responder) "LBP1" 2 app:4 responder:8 ephemeral:32 signature:64
//   FINISH (initiator) "LBP1" 3 signature:64
//   then frames: AEAD(channel:1 payload) with a per-direction counter as nonce.
// Signatures cover both ids, the application and both ephemeral keys, so a reply or finish
// cannot be replayed into another handshake; the session keys come from the ephemeral keys.
// A responder answers every hello meant for it alike, whoever it names; whether the initiator is a
// friend is asked only of the finish, so that nobody learns the friend list by saying hello.
#pragma once
#include <sodium.h>

#include <cstdint>
#include <deque>
#include <functional>
#include <string>
#include <vector>

#include "steamworks/profile.h"

namespace steamlocal {

constexpr size_t kMaxP2PPacket = 262148;
constexpr size_t kMaxFrameBody = 1 + kMaxP2PPacket + crypto_aead_chacha20poly1305_ietf_ABYTES;
constexpr size_t kMaxHandshakeBody = 128;

struct Hello {
  AppId_t app = 0;
  uint64_t initiator = 0, responder = 0;
  unsigned char ephemeral[crypto_kx_PUBLICKEYBYTES] = {};
};
struct Reply {
  AppId_t app = 0;
  uint64_t responder = 0;
  unsigned char ephemeral[crypto_kx_PUBLICKEYBYTES] = {};
  unsigned char signature[crypto_sign_BYTES] = {};
};

std::string encodeHello(const Hello& hello);
bool parseHello(const unsigned char* body, size_t size, Hello& hello);
std::string encodeReply(const Reply& reply);
bool parseReply(const unsigned char* body, size_t size, Reply& reply);
std::string encodeFinish(const unsigned char* signature);
bool parseFinish(const unsigned char* body, size_t size, unsigned char* signature);

// Splits a byte stream into length-prefixed bodies. A body is handed out in place: it stays valid
// until the next feed(), and the buffer keeps its size between messages, so reading allocates
// nothing once warm.
class MessageReader {
 public:
  enum Status { kNeedMore, kMessage, kOversized };
  void feed(const unsigned char* data, size_t size);
  Status next(size_t maxBody, const unsigned char*& body, size_t& bodySize);

 private:
  std::string buffer_;
  size_t offset_ = 0;
};

struct ReceivedPacket {
  CSteamID from;
  uint8_t channel = 0;
  std::vector<unsigned char> data;
};

class PeerSession {
 public:
  using FriendKey = std::function<bool(CSteamID, unsigned char* publicKey)>;
  PeerSession(CSteamID self, const KeyPair& keys, AppId_t app, FriendKey friendKey);
  ~PeerSession();
  void startInitiator(CSteamID expectedPeer);
  void startResponder();
  // Feeds received bytes; then next() until it needs more. The handshake is answered inside;
  // each frame comes out as its channel and payload, valid until the next feed() or next().
  enum Step { kNeedMore, kPacket, kFailed };
  void feed(const unsigned char* data, size_t size) { reader_.feed(data, size); }
  Step next(uint8_t& channel, const unsigned char*& payload, size_t& size);
  // Both at once, into a list: false (with error()) when the connection must be closed.
  bool receive(const unsigned char* data, size_t size, std::deque<ReceivedPacket>& packets);
  // Appends a sealed frame to outgoing(); only once established.
  bool seal(uint8_t channel, const void* data, size_t size);
  bool established() const { return state_ == kEstablished; }
  // A responder that has not had a hello yet.
  bool awaitingHello() const { return state_ == kWaitHello; }
  CSteamID peer() const { return peer_; }
  AppId_t peerApp() const { return peerApp_; }
  std::string& outgoing() { return out_; }
  const std::string& error() const { return error_; }

 private:
  enum State { kIdle, kSentHello, kWaitHello, kWaitFinish, kEstablished, kBroken };
  bool fail(const std::string& why);
  Step onMessage(const unsigned char* body, size_t size, uint8_t& channel, const unsigned char*& payload,
                 size_t& payloadSize);
  void transcript(unsigned char role, unsigned char* out, size_t& size) const;
  void queueMessage(const std::string& body);

  CSteamID self_, peer_;
  KeyPair keys_;
  AppId_t app_, peerApp_ = 0;
  FriendKey friendKey_;
  State state_ = kIdle;
  bool initiator_ = false;
  unsigned char ephemeralPk_[crypto_kx_PUBLICKEYBYTES] = {}, ephemeralSk_[crypto_kx_SECRETKEYBYTES] = {};
  unsigned char peerEphemeral_[crypto_kx_PUBLICKEYBYTES] = {};
  unsigned char peerKey_[crypto_sign_PUBLICKEYBYTES] = {};
  unsigned char rx_[crypto_kx_SESSIONKEYBYTES] = {}, tx_[crypto_kx_SESSIONKEYBYTES] = {};
  uint64_t sendCounter_ = 0, receiveCounter_ = 0;
  MessageReader reader_;
  std::string out_, error_;
  std::vector<unsigned char> sealPlain_, openPlain_;
  std::string sealFrame_;
};

}  // namespace steamlocal
