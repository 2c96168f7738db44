#include <gtest/gtest.h>

#include <cstring>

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

// Moves pending bytes both ways until neither side has anything to say.
bool shuttle(PeerSession& a, PeerSession& b, std::deque<ReceivedPacket>& toA, std::deque<ReceivedPacket>& toB) {
  for (int i = 0; i < 10; i++) {
    std::string ab = std::move(a.outgoing()), ba = std::move(b.outgoing());
    a.outgoing().clear();
    b.outgoing().clear();
    if (ab.empty() && ba.empty()) return true;
    if (!ab.empty() && !b.receive(reinterpret_cast<const unsigned char*>(ab.data()), ab.size(), toB)) return false;
    if (!ba.empty() && !a.receive(reinterpret_cast<const unsigned char*>(ba.data()), ba.size(), toA)) return false;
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
  a->startInitiator(bob.id);
  b->startResponder();
  ASSERT_TRUE(shuttle(*a, *b, toA, toB));
  ASSERT_TRUE(a->established());
  ASSERT_TRUE(b->established());
  EXPECT_EQ(a->peer(), bob.id);
  EXPECT_EQ(b->peer(), alice.id);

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

  ASSERT_TRUE(b->seal(3, "back", 4));
  ASSERT_TRUE(shuttle(*a, *b, toA, toB));
  ASSERT_EQ(toA.size(), 1u);
  EXPECT_EQ(toA[0].channel, 3);
  EXPECT_EQ(toA[0].from, bob.id);
}

TEST_F(Sessions, StrangersAndImpostorsAreRefused) {
  struct Case {
    const char* what;
    std::unique_ptr<PeerSession> initiator, responder;
    CSteamID target;
    bool responderFails;  // otherwise the initiator fails
  };
  mallory.befriend(alice);
  std::vector<Case> cases;
  cases.push_back({"a stranger", mallory.session(), bob.session(), bob.id, true});
  cases.push_back({"mallory claiming to be alice", mallory.session(alice.id), bob.session(), bob.id, true});
  cases.push_back({"mallory answering as bob", alice.session(), mallory.session(bob.id), bob.id, false});
  cases.push_back({"a hello meant for someone else", alice.session(), mallory.session(), bob.id, true});
  for (Case& c : cases) {
    std::deque<ReceivedPacket> in, out;
    c.initiator->startInitiator(c.target);
    c.responder->startResponder();
    EXPECT_FALSE(shuttle(*c.initiator, *c.responder, in, out)) << c.what;
    EXPECT_FALSE(c.initiator->established() && c.responder->established()) << c.what;
    EXPECT_NE((c.responderFails ? c.responder : c.initiator)->error(), "") << c.what;
    EXPECT_TRUE(in.empty() && out.empty());
  }
}

// A stranger's hello naming a friend and one naming nobody the responder knows get the same
// answer: a signed reply of the same shape. Both are refused only at the finish.
TEST_F(Sessions, EveryHelloGetsTheSameAnswerAndStrangersFailAtTheFinish) {
  User carol{44};
  bob.befriend(carol);
  struct Case {
    const char* what;
    CSteamID named;
  } cases[] = {{"naming a friend", alice.id}, {"naming a stranger", mallory.id}, {"naming a friend too", carol.id}};
  std::vector<std::string> replies;
  for (const Case& c : cases) {
    auto responder = bob.session();
    responder->startResponder();
    auto initiator = mallory.session(c.named);
    initiator->startInitiator(bob.id);
    std::deque<ReceivedPacket> in;
    std::string hello = initiator->outgoing();
    ASSERT_TRUE(responder->receive(reinterpret_cast<const unsigned char*>(hello.data()), hello.size(), in)) << c.what;
    const std::string reply = responder->outgoing();
    ASSERT_GE(reply.size(), 9u) << c.what;
    Reply parsed;
    ASSERT_TRUE(parseReply(reinterpret_cast<const unsigned char*>(reply.data()) + 4, reply.size() - 4, parsed)) << c.what;
    EXPECT_EQ(parsed.responder, bob.id.ConvertToUint64());
    replies.push_back(reply.substr(0, 9));  // length, magic and type: what a stranger can compare
    // Mallory signs the finish with her own key, whoever she named: refused there.
    std::deque<ReceivedPacket> toMallory;
    responder->outgoing().clear();
    initiator->outgoing().clear();
    EXPECT_TRUE(initiator->receive(reinterpret_cast<const unsigned char*>(reply.data()), reply.size(), toMallory)) << c.what;
    std::string finish = initiator->outgoing();
    ASSERT_FALSE(finish.empty()) << c.what;
    EXPECT_FALSE(responder->receive(reinterpret_cast<const unsigned char*>(finish.data()), finish.size(), in)) << c.what;
    EXPECT_NE(responder->error(), "") << c.what;
    EXPECT_FALSE(responder->established()) << c.what;
  }
  EXPECT_EQ(replies[0], replies[1]);
  EXPECT_EQ(replies[1], replies[2]);
}

TEST_F(Sessions, TamperedOversizedOrReplayedFramesEndTheSession) {
  enum Damage { kFlipByte, kOversized, kReplay, kDataBeforeHandshake };
  for (Damage damage : {kFlipByte, kOversized, kReplay, kDataBeforeHandshake}) {
    auto a = alice.session(), b = bob.session();
    a->startInitiator(bob.id);
    b->startResponder();
    std::deque<ReceivedPacket> inA, inB;
    if (damage == kDataBeforeHandshake) {
      std::string junk = std::string("\x10\0\0\0", 4) + std::string(16, 'j');
      std::string hello = a->outgoing();
      ASSERT_TRUE(b->receive(reinterpret_cast<const unsigned char*>(hello.data()), hello.size(), inB));
      EXPECT_FALSE(b->receive(reinterpret_cast<const unsigned char*>(junk.data()), junk.size(), inB));
      continue;
    }
    ASSERT_TRUE(shuttle(*a, *b, inA, inB));
    ASSERT_TRUE(a->seal(0, "payload", 7));
    std::string frame = a->outgoing();
    a->outgoing().clear();
    if (damage == kFlipByte) frame[frame.size() - 3] ^= 0x40;
    if (damage == kOversized) {
      uint32_t huge = uint32_t(kMaxFrameBody + 1);
      std::memcpy(frame.data(), &huge, 4);
    }
    bool first = b->receive(reinterpret_cast<const unsigned char*>(frame.data()), frame.size(), inB);
    if (damage == kReplay) {
      ASSERT_TRUE(first);
      EXPECT_FALSE(b->receive(reinterpret_cast<const unsigned char*>(frame.data()), frame.size(), inB));
      EXPECT_EQ(inB.size(), 1u);
    } else {
      EXPECT_FALSE(first) << damage;
      EXPECT_TRUE(inB.empty());
    }
    EXPECT_FALSE(b->receive(reinterpret_cast<const unsigned char*>("x"), 1, inB)) << "a failed session stays failed";
  }
}

TEST(MessageReader, SplitsAStreamFedByteByByte) {
  MessageReader reader;
  std::string stream = std::string("\3\0\0\0abc", 7) + std::string("\0\0\0\0", 4) + std::string("\2\0\0\0z", 5);
  std::vector<std::string> bodies;
  const unsigned char* body = nullptr;
  size_t size = 0;
  for (char c : stream) {
    reader.feed(reinterpret_cast<const unsigned char*>(&c), 1);
    while (reader.next(10, body, size) == MessageReader::kMessage) bodies.emplace_back(reinterpret_cast<const char*>(body), size);
  }
  EXPECT_EQ(bodies, (std::vector<std::string>{"abc", ""}));
  EXPECT_EQ(reader.next(10, body, size), MessageReader::kNeedMore);
  // Fed all at once, each body is handed out in place and stays whole until the next feed.
  MessageReader whole;
  whole.feed(reinterpret_cast<const unsigned char*>(stream.data()), stream.size());
  std::vector<std::string> inPlace;
  std::vector<std::pair<const unsigned char*, size_t>> views;
  while (whole.next(10, body, size) == MessageReader::kMessage) views.emplace_back(body, size);
  for (auto [at, n] : views) inPlace.emplace_back(reinterpret_cast<const char*>(at), n);
  EXPECT_EQ(inPlace, (std::vector<std::string>{"abc", ""}));
  MessageReader big;
  big.feed(reinterpret_cast<const unsigned char*>("\x0b\0\0\0"), 4);
  EXPECT_EQ(big.next(10, body, size), MessageReader::kOversized);
}
