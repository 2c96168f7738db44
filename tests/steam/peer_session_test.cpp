#include <gtest/gtest.h>

#include <cstring>
#include <map>

#include "steamworks/peer_session.h"

using namespace steamlocal;

namespace {
struct User {
  CSteamID id;
  KeyPair keys;
  std::map<uint64_t, const unsigned char*> friends;
  explicit User(AccountID_t account) : id(CSteamID::fromAccount(account)) {
    EXPECT_GE(sodium_init(), 0);
    crypto_sign_keypair(keys.publicKey, keys.secretKey);
  }
  void befriend(const User& other) { friends[other.id.ConvertToUint64()] = other.keys.publicKey; }
  // A session speaking as `claimed` (normally this user) with this user's keys.
  std::unique_ptr<PeerSession> session(CSteamID claimed = CSteamID()) {
    auto known = friends;
    return std::make_unique<PeerSession>(claimed.IsValid() ? claimed : id, keys, k_lumaAppId,
                                         [known](CSteamID who, unsigned char* pk) {
                                           auto it = known.find(who.ConvertToUint64());
                                           if (it == known.end()) return false;
                                           std::memcpy(pk, it->second, crypto_sign_PUBLICKEYBYTES);
                                           return true;
                                         });
  }
};

bool feed(PeerSession& to, const std::string& bytes, std::deque<ReceivedPacket>& packets) {
  return to.receive(reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size(), packets);
}

// Moves pending bytes both ways until neither side has anything to say.
bool shuttle(PeerSession& a, PeerSession& b, std::deque<ReceivedPacket>& toA, std::deque<ReceivedPacket>& toB) {
  for (int i = 0; i < 10; i++) {
    std::string ab = std::move(a.outgoing()), ba = std::move(b.outgoing());
    a.outgoing().clear();
    b.outgoing().clear();
    if (ab.empty() && ba.empty()) return true;
    if (!ab.empty() && !feed(b, ab, toB)) return false;
    if (!ba.empty() && !feed(a, ba, toA)) return false;
  }
  return true;
}

struct Sessions : ::testing::Test {
  User alice{11}, bob{22}, mallory{33};
  std::deque<ReceivedPacket> toA, toB;
  void SetUp() override {
    alice.befriend(bob);
    bob.befriend(alice);
    mallory.befriend(bob);  // mallory knows bob, bob never agreed
  }
};
}  // namespace

TEST_F(Sessions, FriendsProveThemselvesAndExchangeLargePacketsInOrder) {
  auto a = alice.session(), b = bob.session();
  ASSERT_TRUE(a->startInitiator(bob.id));
  b->startResponder();
  ASSERT_TRUE(shuttle(*a, *b, toA, toB));
  ASSERT_TRUE(a->established());
  ASSERT_TRUE(b->established()) << "the initiator's first frame confirms the keys";
  EXPECT_EQ(a->peer(), bob.id);
  EXPECT_EQ(b->peer(), alice.id);
  EXPECT_EQ(a->peerIncarnation() == 0, false);
  EXPECT_EQ(a->helloTime(), b->helloTime());

  std::string big(kMaxP2PPacket, '\0');
  for (size_t i = 0; i < big.size(); i++) big[i] = char(i * 31 + 7);
  ASSERT_TRUE(a->seal(0, big.data(), big.size()));
  ASSERT_TRUE(a->seal(0, "second", 6));
  EXPECT_FALSE(a->seal(0, big.data(), big.size() + 1));
  std::string wire = a->outgoing();
  EXPECT_EQ(wire.find("second"), std::string::npos) << "frames travel encrypted";
  ASSERT_TRUE(shuttle(*a, *b, toA, toB));
  ASSERT_EQ(toB.size(), 2u);
  EXPECT_EQ(std::string(toB[0].data.begin(), toB[0].data.end()), big);
  EXPECT_EQ(std::string(toB[1].data.begin(), toB[1].data.end()), "second");
  EXPECT_EQ(toB[0].from, alice.id);
  // The keep-alive that confirmed the keys, then the start of alice's numbered packets.
  EXPECT_EQ(b->controlFrames(), (std::deque<FrameType>{FrameType::kKeepAlive, FrameType::kStart}));

  ASSERT_TRUE(b->seal(3, "back", 4));
  ASSERT_TRUE(shuttle(*a, *b, toA, toB));
  ASSERT_EQ(toA.size(), 1u);
  EXPECT_EQ(toA[0].channel, 3);
  EXPECT_EQ(toA[0].from, bob.id);
}

// Whoever a hello comes from or names, unless it is the friend it names, the responder fails it
// at once and has not a byte to answer: a stranger learns nothing, and costs no key exchange.
TEST_F(Sessions, AHelloFromAnyoneButTheFriendItNamesGetsNoAnswer) {
  User carol{44};
  bob.befriend(carol);
  mallory.befriend(alice);
  struct Case {
    const char* what;
    std::unique_ptr<PeerSession> initiator;
    std::unique_ptr<PeerSession> responder;
    CSteamID target;
  };
  std::vector<Case> cases;
  cases.push_back({"a stranger in his own name", mallory.session(), bob.session(), bob.id});
  cases.push_back({"a stranger naming a friend", mallory.session(alice.id), bob.session(), bob.id});
  cases.push_back({"a stranger naming another friend", mallory.session(carol.id), bob.session(), bob.id});
  cases.push_back({"a friend's hello meant for someone else", alice.session(), mallory.session(), bob.id});
  cases.push_back({"a friend's hello to an impostor of its target", alice.session(), mallory.session(bob.id), bob.id});
  for (Case& c : cases) {
    ASSERT_TRUE(c.initiator->startInitiator(c.target)) << c.what;
    c.responder->startResponder();
    std::deque<ReceivedPacket> in;
    EXPECT_FALSE(feed(*c.responder, c.initiator->outgoing(), in)) << c.what;
    EXPECT_NE(c.responder->error(), "") << c.what;
    EXPECT_TRUE(c.responder->outgoing().empty()) << c.what << ": answered";
    EXPECT_FALSE(c.responder->established()) << c.what;
  }
  // A hello with one byte changed anywhere fails its mac.
  auto a = alice.session();
  ASSERT_TRUE(a->startInitiator(bob.id));
  const std::string hello = a->outgoing();
  for (size_t at = 4; at < hello.size(); at += 7) {
    std::string damaged = hello;
    damaged[at] ^= 0x20;
    auto b = bob.session();
    b->startResponder();
    std::deque<ReceivedPacket> in;
    EXPECT_FALSE(feed(*b, damaged, in)) << "byte " << at;
    EXPECT_TRUE(b->outgoing().empty()) << "byte " << at;
  }
  auto b = bob.session();
  b->startResponder();
  std::deque<ReceivedPacket> in;
  EXPECT_TRUE(feed(*b, hello, in)) << "the undamaged hello passes";
  EXPECT_FALSE(b->outgoing().empty());
  // One who has no key for bob can still say hello, as a stranger does: it never passes.
  User nobody{55};
  auto stranger = nobody.session();
  EXPECT_FALSE(stranger->startInitiator(bob.id));
  EXPECT_FALSE(stranger->outgoing().empty());
  auto again = bob.session();
  again->startResponder();
  EXPECT_FALSE(feed(*again, stranger->outgoing(), in));
  EXPECT_TRUE(again->outgoing().empty());
}

// A reply from anyone but the friend asked fails at the initiator.
TEST_F(Sessions, AReplyFromAnyoneButTheFriendAskedFails) {
  auto a = alice.session(), b = bob.session();
  ASSERT_TRUE(a->startInitiator(bob.id));
  b->startResponder();
  ASSERT_TRUE(feed(*b, a->outgoing(), toB));
  std::string reply = b->outgoing();
  for (size_t at : {size_t(9), size_t(20), size_t(40), reply.size() - 1}) {
    std::string damaged = reply;
    damaged[at] ^= 0x01;
    auto again = alice.session();
    ASSERT_TRUE(again->startInitiator(bob.id));
    EXPECT_FALSE(feed(*again, damaged, toA)) << "byte " << at << ": a reply to another hello, or damaged";
    EXPECT_FALSE(again->established());
  }
  EXPECT_TRUE(toA.empty() && toB.empty());
}

TEST_F(Sessions, TamperedOversizedOrReplayedFramesEndTheSession) {
  enum Damage { kFlipByte, kFlipSequence, kOversized, kReplay, kDataBeforeConfirm };
  for (Damage damage : {kFlipByte, kFlipSequence, kOversized, kReplay, kDataBeforeConfirm}) {
    auto a = alice.session(), b = bob.session();
    ASSERT_TRUE(a->startInitiator(bob.id));
    b->startResponder();
    std::deque<ReceivedPacket> inA, inB;
    if (damage == kDataBeforeConfirm) {
      std::string junk = std::string("\x10\0\0\0", 4) + std::string(16, 'j');
      ASSERT_TRUE(feed(*b, a->outgoing(), inB));
      EXPECT_FALSE(feed(*b, junk, inB));
      continue;
    }
    ASSERT_TRUE(shuttle(*a, *b, inA, inB));
    ASSERT_TRUE(a->seal(0, "payload", 7));
    std::string frames = a->outgoing();  // a start frame, then the packet
    a->outgoing().clear();
    const size_t start = 4 + kFrameHeaderBytes + crypto_aead_chacha20poly1305_ietf_ABYTES;
    std::string frame = frames.substr(start);
    ASSERT_TRUE(feed(*b, frames.substr(0, start), inB));
    if (damage == kFlipByte) frame[frame.size() - 3] ^= 0x40;
    if (damage == kFlipSequence) frame[5] ^= 0x01;
    if (damage == kOversized) {
      uint32_t huge = uint32_t(kMaxFrameBody + 1);
      std::memcpy(frame.data(), &huge, 4);
    }
    bool first = feed(*b, frame, inB);
    if (damage == kReplay) {
      ASSERT_TRUE(first);
      EXPECT_FALSE(feed(*b, frame, inB));
      EXPECT_EQ(inB.size(), 1u);
    } else {
      EXPECT_FALSE(first) << damage;
      EXPECT_TRUE(inB.empty());
    }
    EXPECT_FALSE(b->receive(reinterpret_cast<const unsigned char*>("x"), 1, inB)) << "a failed session stays failed";
  }
}

// A hello copied off the wire and sent on other connections is answered on each, with the same
// key exchange and a challenge of each connection's own. Only its maker completes a handshake, on
// his own connection: the copier cannot read the reply, and the maker's confirming frame, copied
// onto another connection, fails there. A hello kept and answered later (a restarted listener)
// completes nothing either.
TEST_F(Sessions, ACopiedHelloIsAnsweredButOnlyItsMakerCompletesIt) {
  auto a = alice.session();
  ASSERT_TRUE(a->startInitiator(bob.id));
  const std::string hello = a->outgoing();
  a->outgoing().clear();
  std::deque<ReceivedPacket> in;
  std::vector<std::unique_ptr<PeerSession>> copies;
  HelloAnswer shared;
  for (int i = 0; i < 3; i++) {
    auto b = bob.session();
    b->startResponder();
    ASSERT_EQ(b->reader().feed(reinterpret_cast<const unsigned char*>(hello.data()), hello.size()), hello.size());
    FrameType type;
    uint64_t sequence = 0;
    ASSERT_EQ(b->peek(type, sequence), PeerSession::kHello);
    ASSERT_EQ(b->peer(), alice.id);
    if (i == 0) {
      ASSERT_TRUE(b->prepareAnswer(shared));
    }
    ASSERT_TRUE(b->answerHello(shared));
    copies.push_back(std::move(b));
  }
  EXPECT_NE(copies[0]->outgoing(), copies[1]->outgoing()) << "each connection has a challenge of its own";
  // The last connection is the maker's own: only there does his answer come back.
  ASSERT_TRUE(feed(*a, copies[2]->outgoing(), in));
  ASSERT_TRUE(a->established());
  const std::string confirm = a->outgoing();
  for (int i = 0; i < 3; i++) {
    FrameType type;
    uint64_t sequence = 0;
    ASSERT_EQ(copies[size_t(i)]->reader().feed(reinterpret_cast<const unsigned char*>(confirm.data()), confirm.size()),
              confirm.size());
    ASSERT_EQ(copies[size_t(i)]->peek(type, sequence), PeerSession::kFrame);
    unsigned char plain[16];
    size_t size = 0;
    EXPECT_EQ(copies[size_t(i)]->open(plain, size), i == 2) << "connection " << i;
    EXPECT_EQ(copies[size_t(i)]->established(), i == 2) << "connection " << i;
  }
  // The same hello answered by a listener that restarted: a new exchange, and nobody can confirm it
  // but the maker, whose session is long done.
  auto later = bob.session();
  later->startResponder();
  ASSERT_EQ(later->reader().feed(reinterpret_cast<const unsigned char*>(hello.data()), hello.size()), hello.size());
  FrameType type;
  uint64_t sequence = 0;
  ASSERT_EQ(later->peek(type, sequence), PeerSession::kHello);
  ASSERT_TRUE(later->answerHello());
  ASSERT_EQ(later->reader().feed(reinterpret_cast<const unsigned char*>(confirm.data()), confirm.size()), confirm.size());
  ASSERT_EQ(later->peek(type, sequence), PeerSession::kFrame);
  unsigned char plain[16];
  size_t size = 0;
  EXPECT_FALSE(later->open(plain, size));
  EXPECT_FALSE(later->established());
}

TEST(PairKeys, BothFriendsMakeTheSameKeyAndNobodyElseDoes) {
  ASSERT_GE(sodium_init(), 0);
  KeyPair a, b, m;
  crypto_sign_keypair(a.publicKey, a.secretKey);
  crypto_sign_keypair(b.publicKey, b.secretKey);
  crypto_sign_keypair(m.publicKey, m.secretKey);
  CSteamID ida = CSteamID::fromAccount(1), idb = CSteamID::fromAccount(2);
  unsigned char ca[32], cb[32], cm[32], ab[kPairKeyBytes], ba[kPairKeyBytes], mb[kPairKeyBytes];
  ASSERT_TRUE(curveSecretKey(a, ca) && curveSecretKey(b, cb) && curveSecretKey(m, cm));
  ASSERT_TRUE(makePairKey(ca, ida, idb, b.publicKey, ab));
  ASSERT_TRUE(makePairKey(cb, idb, ida, a.publicKey, ba));
  ASSERT_TRUE(makePairKey(cm, ida, idb, b.publicKey, mb));
  EXPECT_EQ(std::memcmp(ab, ba, kPairKeyBytes), 0);
  EXPECT_NE(std::memcmp(ab, mb, kPairKeyBytes), 0) << "claiming alice's id does not make her key";
  unsigned char zero[crypto_sign_PUBLICKEYBYTES] = {};
  EXPECT_FALSE(makePairKey(ca, ida, idb, zero, ab)) << "a key that is no point refuses";
  const uint64_t first = nextHelloTime();
  EXPECT_LT(first, nextHelloTime()) << "a hello's time never repeats";
}

TEST(MessageReader, SplitsAStreamFedByteByByte) {
  MessageReader reader;
  std::string stream = std::string("\3\0\0\0abc", 7) + std::string("\0\0\0\0", 4) + std::string("\2\0\0\0z", 5);
  std::vector<std::string> bodies;
  const unsigned char* body = nullptr;
  size_t size = 0;
  for (char c : stream) {
    EXPECT_EQ(reader.feed(reinterpret_cast<const unsigned char*>(&c), 1), 1u);
    while (reader.peek(10, body, size) == MessageReader::kMessage) {
      bodies.emplace_back(reinterpret_cast<const char*>(body), size);
      reader.skip();
    }
  }
  EXPECT_EQ(bodies, (std::vector<std::string>{"abc", ""}));
  EXPECT_EQ(reader.peek(10, body, size), MessageReader::kNeedMore);
  EXPECT_TRUE(reader.partial()) << "one byte of the third message";
  // Fed all at once, each body is shown in place and stays whole until the next feed.
  MessageReader whole;
  ASSERT_EQ(whole.feed(reinterpret_cast<const unsigned char*>(stream.data()), stream.size()), stream.size());
  std::vector<std::pair<const unsigned char*, size_t>> views;
  while (whole.peek(10, body, size) == MessageReader::kMessage) {
    views.emplace_back(body, size);
    whole.skip();
  }
  std::vector<std::string> inPlace;
  for (auto [at, n] : views) inPlace.emplace_back(reinterpret_cast<const char*>(at), n);
  EXPECT_EQ(inPlace, (std::vector<std::string>{"abc", ""}));
  MessageReader big;
  big.feed(reinterpret_cast<const unsigned char*>("\x0b\0\0\0"), 4);
  EXPECT_EQ(big.peek(10, body, size), MessageReader::kOversized);
  // Until it grows, the reader takes no more than a handshake needs.
  MessageReader small;
  std::string lots(4096, 'x');
  EXPECT_EQ(small.feed(reinterpret_cast<const unsigned char*>(lots.data()), lots.size()), MessageReader::kSmallBytes);
  ASSERT_TRUE(small.grow());
  EXPECT_GT(small.feed(reinterpret_cast<const unsigned char*>(lots.data()), lots.size()), 0u);
}
