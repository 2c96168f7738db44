#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>

#include <cstring>
#include <fstream>
#include <sstream>

#include "steamworks/friends_store.h"
#include "steamworks/peer_network.h"
#include "steamworks/peer_session.h"
#include "tests/steam/raw_peer.h"
#include "tests/steam/steam_test_support.h"

using namespace steamtest;
using namespace steamlocal;

namespace {
std::string digest(const void* data, size_t size) {
  unsigned char hash[16];
  crypto_generichash(hash, sizeof hash, static_cast<const unsigned char*>(data), size, nullptr, 0);
  return hexEncode(hash, sizeof hash);
}

// The game's way with session requests: accept immediate friends only.
struct Acceptor {
  std::vector<CSteamID> requests;
  bool acceptFriends = true;
  CCallback<Acceptor, P2PSessionRequest_t> callback;
  Acceptor() {
    callback.Bind(this, &Acceptor::onRequest);
    callback.Register();
  }
  ~Acceptor() { callback.Unregister(); }
  void onRequest(P2PSessionRequest_t* r) {
    requests.push_back(r->m_steamIDRemote);
    if (acceptFriends && SteamFriends()->HasFriend(r->m_steamIDRemote, k_EFriendFlagImmediate))
      SteamNetworking()->AcceptP2PSessionWithUser(r->m_steamIDRemote);
  }
};

// A receiving game: logs every packet as "<sender account> <size> <digest>" into the log file (its
// argument) until told to quit, answering each packet "ack" to its sender. Reports 'r' once up.
LUMA_CHILD(receiver) {
  const std::string log = child.arg(0);
  if (!SteamAPI_Init()) return 1;
  Acceptor acceptor;
  child.report('r');
  std::ostringstream out;
  std::vector<unsigned char> buffer(kMaxP2PPacket);
  while (child.poll() != 'q') {
    SteamAPI_RunCallbacks();
    uint32_t size = 0;
    while (SteamNetworking()->IsP2PPacketAvailable(&size, 0)) {
      CSteamID from;
      uint32_t got = 0;
      SteamNetworking()->ReadP2PPacket(buffer.data(), uint32_t(buffer.size()), &got, &from, 0);
      out << from.GetAccountID() << " " << got << " " << digest(buffer.data(), got) << "\n";
      SteamNetworking()->SendP2PPacket(from, "ack", 3, k_EP2PSendReliable, 0);
    }
    usleep(500);
  }
  for (const CSteamID& id : acceptor.requests) out << "request " << id.GetAccountID() << "\n";
  std::ofstream(log) << out.str();
  SteamAPI_Shutdown();
  return 0;
}

std::string readLog(const std::string& path) {
  std::ifstream in(path);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

bool befriend(const std::string& root, const char* a, const char* b) {
  bool made = false;
  std::string error;
  return addLocalFriend(root, a, b, made, error) && addLocalFriend(root, b, a, made, error) && made;
}

// Alice and bob, friends of each other.
bool openFriends(const std::string& root, Profile& alice, Profile& bob) {
  std::string error;
  return openProfile(root, "alice", alice, error) && openProfile(root, "bob", bob, error) &&
         befriend(root, "alice", "bob");
}

int acksFrom(CSteamID peer, int wanted) {
  int acks = 0;
  pumpUntil([&] {
    uint32_t size;
    CSteamID from;
    char buf[16];
    while (SteamNetworking()->IsP2PPacketAvailable(&size, 0)) {
      SteamNetworking()->ReadP2PPacket(buf, sizeof buf, &size, &from, 0);
      if (from == peer && size == 3 && std::memcmp(buf, "ack", 3) == 0) acks++;
    }
    return acks >= wanted;
  });
  return acks;
}

// Alice's game, up before bob's (reports 'r'): once bob is up ('u') sends him five packets, and
// quits when told ('q').
LUMA_CHILD(sendFiveOnceBobIsUp) {
  const CSteamID bob(uint64_t(child.integer(0)));
  if (!SteamAPI_Init()) return 1;
  child.report('r');
  if (!child.waitFor('u')) return 2;
  for (int i = 0; i < 5; i++) SteamNetworking()->SendP2PPacket(bob, &i, sizeof i, k_EP2PSendReliable, 0);
  pumpUntil([&] { return child.poll() == 'q'; });
  SteamAPI_Shutdown();
  return 0;
}

// Mallory's game, a friend of bob's on her side only: her send to bob is refused.
LUMA_CHILD(halfFriendSends) {
  const CSteamID bob(uint64_t(child.integer(0)));
  if (!SteamAPI_Init()) return 1;
  if (SteamNetworking()->SendP2PPacket(bob, "LBK\x0bhi", 6, k_EP2PSendReliable, 0)) return 2;
  for (int i = 0; i < 300; i++) {
    SteamAPI_RunCallbacks();
    usleep(1000);
  }
  SteamAPI_Shutdown();
  return 0;
}

// Bob's game up, taking alice's session before she asks; reports 'r'. False when the client did not
// start.
bool upAcceptingFrom(const ChildContext& child, CSteamID alice) {
  if (!SteamAPI_Init()) return false;
  SteamNetworking()->AcceptP2PSessionWithUser(alice);
  child.report('r');
  return true;
}

// Packets numbered by their first int from 0, as alice's floods send them: how many came, and
// whether each came in its turn and as sent.
struct NumberedPackets {
  std::vector<unsigned char> buffer = std::vector<unsigned char>(kMaxP2PPacket);
  int got = 0;
  bool inOrder = true;
  // Reads every packet waiting; asSent(packet, size, number) tells one that came as sent.
  template <typename AsSent> void readWaiting(const AsSent& asSent) {
    uint32_t size;
    CSteamID from;
    while (SteamNetworking()->ReadP2PPacket(buffer.data(), uint32_t(buffer.size()), &size, &from, 0)) {
      int index;
      std::memcpy(&index, buffer.data(), sizeof index);
      inOrder = inOrder && index == got && asSent(buffer, size, index);
      got++;
    }
  }
};

// Bob's game reading nothing from alice (arguments: her Steam id, the log file) until she has hung
// up and her connection is gone: reports 'r' once up and 'f' once her packets fill its quota; 'h'
// tells it she hung up. Logs whether she was seen gone and what had arrived.
LUMA_CHILD(readOnlyOnceAliceIsGone) {
  const CSteamID alice(uint64_t(child.integer(0)));
  const std::string log = child.arg(1);
  if (!upAcceptingFrom(child, alice)) return 1;
  PeerNetwork& net = *client()->network;
  if (!pumpUntil([&] { return net.queuedFrom(alice).bytes + kMaxP2PPacket > kMaxQueuedBytesPerPeer; }, 60000))
    return 2;
  child.report('f');
  bool hungUp = false;
  bool gone = pumpUntil([&] {
    hungUp = hungUp || child.poll() == 'h';
    return hungUp && net.establishedWith(alice) == 0 && net.connectionCount() == 0;
  }, 120000);
  NumberedPackets packets;
  packets.readWaiting([](const std::vector<unsigned char>&, uint32_t size, int) { return size == kMaxP2PPacket; });
  std::ofstream(log) << (gone ? "gone " : "still there ") << packets.got
                     << (packets.inOrder ? " in order" : " out of order");
  SteamAPI_Shutdown();
  return 0;
}

constexpr int kQuotaPackets = 1000;
constexpr size_t kQuotaPacketSize = 16384;

// Bob's game reading nothing from alice (arguments: her Steam id, the log file) until she has sent
// all ('s'), then every packet: logs how many came, in order or not, and whether her client was
// held at his quota. Reports 'r' once up, 'd' once done.
LUMA_CHILD(readOnceAliceHasSentAll) {
  const CSteamID alice(uint64_t(child.integer(0)));
  const std::string log = child.arg(1);
  if (!upAcceptingFrom(child, alice)) return 1;
  PeerNetwork& net = *client()->network;
  if (!pumpUntil([&] { return child.poll() == 's'; }, 120000)) return 2;
  // Alice's client holds what did not fit: bob's queue is at its quota, no further.
  pumpUntil([&] { return net.queuedFrom(alice).bytes + kQuotaPacketSize > kMaxQueuedBytesPerPeer; }, 20000);
  const PeerNetwork::Queued held = net.queuedFrom(alice);
  NumberedPackets packets;
  pumpUntil([&] {
    packets.readWaiting([](const std::vector<unsigned char>& packet, uint32_t size, int index) {
      return size == kQuotaPacketSize && packet[kQuotaPacketSize - 1] == (unsigned char)index;
    });
    return packets.got >= kQuotaPackets;
  }, 120000);
  std::ofstream(log) << packets.got << (packets.inOrder ? " in order" : " out of order") << ", held at "
                     << (held.bytes <= kMaxQueuedBytesPerPeer ? "the quota" : "more than the quota");
  child.report('d');
  pumpUntil([] { return false; }, 200);
  SteamAPI_Shutdown();
  return 0;
}

}  // namespace

TEST(PeerToPeer, FriendsExchangeFullSizePacketsInOrder) {
  std::string root = freshRoot("p2p");
  Profile alice, bob;
  ASSERT_TRUE(openFriends(root, alice, bob));
  std::string log = root + "/bob.log";
  Child bobGame;
  ASSERT_TRUE(bobGame.start(receiver, {steamUser("bob")}, {log}));
  ASSERT_TRUE(bobGame.expect('r', "bob's game to start"));

  useUser("alice");
  ASSERT_TRUE(SteamAPI_Init());
  std::string big(kMaxP2PPacket, '\0');
  for (size_t i = 0; i < big.size(); i++) big[i] = char((i * 131) >> 3);
  ISteamNetworking* net = SteamNetworking();
  EXPECT_FALSE(net->SendP2PPacket(bob.steamId(), big.data(), uint32_t(big.size() + 1), k_EP2PSendReliable, 0));
  EXPECT_FALSE(net->SendP2PPacket(bob.steamId(), "", 0, k_EP2PSendReliable, 0));
  std::string expected;
  for (int i = 0; i < 3; i++) {
    big[0] = char('a' + i);
    ASSERT_TRUE(net->SendP2PPacket(bob.steamId(), big.data(), uint32_t(big.size()), k_EP2PSendReliable, 0));
    expected += std::to_string(alice.account) + " " + std::to_string(big.size()) + " " + digest(big.data(), big.size()) + "\n";
  }
  ASSERT_TRUE(net->SendP2PPacket(bob.steamId(), "LBK\x02", 4, k_EP2PSendReliable, 0));
  expected += std::to_string(alice.account) + " 4 " + digest("LBK\x02", 4) + "\n";
  EXPECT_EQ(acksFrom(bob.steamId(), 4), 4);
  FriendGameInfo_t info;
  EXPECT_TRUE(pumpUntil([&] { return SteamFriends()->GetFriendGamePlayed(bob.steamId(), &info); }));
  EXPECT_EQ(bobGame.finish(), 0);
  SteamAPI_Shutdown();
  EXPECT_EQ(readLog(log), expected + "request " + std::to_string(alice.account) + "\n");
}

TEST(PeerToPeer, PacketsWaitForTheSessionToBeAccepted) {
  std::string root = freshRoot("p2phold");
  Profile alice, bob;
  ASSERT_TRUE(openFriends(root, alice, bob));
  Child aliceGame;
  ASSERT_TRUE(aliceGame.start(sendFiveOnceBobIsUp, {steamUser("alice")}, {bob.steamId().ConvertToUint64()}));
  ASSERT_TRUE(aliceGame.expect('r', "alice's game to start"));
  useUser("bob");
  ASSERT_TRUE(SteamAPI_Init());
  Acceptor acceptor;
  acceptor.acceptFriends = false;
  aliceGame.send('u');
  ASSERT_TRUE(pumpUntil([&] { return !acceptor.requests.empty(); }));
  EXPECT_EQ(acceptor.requests[0], alice.steamId());
  uint32_t size = 0;
  EXPECT_FALSE(SteamNetworking()->IsP2PPacketAvailable(&size, 0)) << "held until accepted";
  ASSERT_TRUE(SteamNetworking()->AcceptP2PSessionWithUser(alice.steamId()));
  int got = 0;
  ASSERT_TRUE(pumpUntil([&] {
    int value;
    CSteamID from;
    while (SteamNetworking()->ReadP2PPacket(&value, sizeof value, &size, &from, 0)) {
      EXPECT_EQ(value, got) << "in order";
      EXPECT_EQ(from, alice.steamId());
      got++;
    }
    return got == 5;
  }));
  EXPECT_EQ(acceptor.requests.size(), 1u);
  EXPECT_EQ(aliceGame.finish(), 0);
  SteamAPI_Shutdown();
}

TEST(PeerToPeer, StrangersImpostorsAndDamagedFramesReachNothing) {
  std::string root = freshRoot("p2pbad");
  Profile alice, bob, carol, mallory;
  std::string error;
  for (auto [p, name] : {std::pair{&alice, "alice"}, {&bob, "bob"}, {&carol, "carol"}, {&mallory, "mallory"}})
    ASSERT_TRUE(openProfile(root, name, *p, error));
  ASSERT_TRUE(befriend(root, "alice", "bob"));
  ASSERT_TRUE(befriend(root, "carol", "bob"));
  KeyPair aliceKeys, bobKeys, malloryKeys;
  ASSERT_TRUE(loadKeys(alice, aliceKeys, error));
  ASSERT_TRUE(loadKeys(bob, bobKeys, error));
  ASSERT_TRUE(loadKeys(mallory, malloryKeys, error));
  // Mallory records bob as a friend on her side only.
  FriendRecord bobForMallory;
  bobForMallory.id = bob.steamId();
  bobForMallory.persona = "bob";
  bobForMallory.localUser = "bob";
  std::memcpy(bobForMallory.publicKey, bobKeys.publicKey, sizeof bobKeys.publicKey);
  ASSERT_TRUE(saveFriend(mallory, bobForMallory, error));

  std::string log = root + "/bob.log";
  Child bobChild;
  ASSERT_TRUE(bobChild.start(receiver, {steamUser("bob")}, {log}));
  ASSERT_TRUE(bobChild.expect('r', "bob's game to start"));
  Presence bobGame = readPresence(root, "bob");
  ASSERT_TRUE(bobGame.running);

  // Alice's real keys: a good packet, then a tampered frame that ends only that connection.
  {
    RawPeer raw(bobGame.port, alice.steamId(), aliceKeys, bob.steamId(), bobKeys.publicKey);
    ASSERT_TRUE(raw.handshake());
    ASSERT_TRUE(raw.session->seal(0, "good", 4));
    raw.flush();
    ASSERT_TRUE(raw.session->seal(0, "evil", 4));
    std::string frame = raw.session->outgoing();
    raw.session->outgoing().clear();
    frame[6] ^= 1;
    raw.sendRaw(frame);
    EXPECT_TRUE(raw.closedByPeer());
  }
  {
    RawPeer raw(bobGame.port, alice.steamId(), aliceKeys, bob.steamId(), bobKeys.publicKey);
    ASSERT_TRUE(raw.handshake());
    raw.sendRaw(std::string("\xff\xff\xff\x7f", 4) + std::string(64, 'x'));
    EXPECT_TRUE(raw.closedByPeer()) << "an oversized frame closes the connection";
  }
  {
    RawPeer raw(bobGame.port, alice.steamId(), malloryKeys, bob.steamId(), bobKeys.publicKey);
    EXPECT_FALSE(raw.handshake() && !raw.closedByPeer()) << "mallory cannot pass for alice";
  }
  {
    RawPeer raw(bobGame.port, mallory.steamId(), malloryKeys, bob.steamId(), bobKeys.publicKey);
    EXPECT_FALSE(raw.handshake() && !raw.closedByPeer()) << "bob does not count mallory as a friend";
  }
  // Mallory through the client: half a friendship is none on her side either, and bob never
  // lets her in.
  EXPECT_EQ(runChild("mallory", halfFriendSends, {bob.steamId().ConvertToUint64()}), 0);

  // Carol, a friend on an untouched connection, still gets through.
  useUser("carol");
  ASSERT_TRUE(SteamAPI_Init());
  ASSERT_TRUE(SteamNetworking()->SendP2PPacket(bob.steamId(), "carol", 5, k_EP2PSendReliable, 0));
  EXPECT_EQ(acksFrom(bob.steamId(), 1), 1);
  EXPECT_EQ(bobChild.finish(), 0);
  SteamAPI_Shutdown();
  std::string expected = std::to_string(alice.account) + " 4 " + digest("good", 4) + "\n" +
                         std::to_string(carol.account) + " 5 " + digest("carol", 5) + "\n" +
                         "request " + std::to_string(alice.account) + "\n" +
                         "request " + std::to_string(carol.account) + "\n";
  EXPECT_EQ(readLog(log), expected);
}

// A game that does not read keeps a friend's packets up to its quota and then holds him back: his
// sends wait in his own client until it refuses more, and his hang-up is still seen at once.
TEST(PeerToPeer, AReceiverThatDoesNotReadHoldsTheSenderBackAndSeesHimHangUp) {
  std::string root = freshRoot("p2pcap");
  Profile alice, bob;
  ASSERT_TRUE(openFriends(root, alice, bob));
  std::string log = root + "/bob.log";
  Child bobGame;
  ASSERT_TRUE(bobGame.start(readOnlyOnceAliceIsGone, {steamUser("bob")}, {alice.steamId().ConvertToUint64(), log}));
  ASSERT_TRUE(bobGame.expect('r', "bob's game to start"));
  useUser("alice");
  ASSERT_TRUE(SteamAPI_Init());
  // Full-size packets as fast as her client takes them, until bob's quota is full and her own
  // client holds all it may: then it refuses.
  std::vector<unsigned char> packet(kMaxP2PPacket, 1);
  int accepted = 0;
  bool bobFull = false;
  auto offer = [&] {
    std::memcpy(packet.data(), &accepted, sizeof accepted);
    if (!SteamNetworking()->SendP2PPacket(bob.steamId(), packet.data(), uint32_t(packet.size()), k_EP2PSendReliable, 0))
      return false;
    accepted++;
    return true;
  };
  ASSERT_TRUE(pumpUntil([&] {
    while (offer()) {}
    bobFull = bobFull || bobGame.poll() == 'f';
    return bobFull;
  }, 60000));
  ASSERT_TRUE(pumpUntil([&] {
    return !offer() && client()->network->unsentTo(bob.steamId()) + kMaxP2PPacket > kMaxUnsentBytesPerPeer;
  }, 60000)) << "alice's client refuses once it holds all it may";
  const int kept = int(kMaxQueuedBytesPerPeer / kMaxP2PPacket);
  EXPECT_GE(accepted, kept + int(kMaxUnsentBytesPerPeer / kMaxP2PPacket) - 1);
  SteamAPI_Shutdown();
  bobGame.send('h');
  EXPECT_EQ(bobGame.wait("bob's game to see alice gone and log what came"), 0);
  EXPECT_EQ(readLog(log), "gone " + std::to_string(kept) + " in order");
}

// Past the receiver's quota the sender is held back, not dropped: every packet the sender's
// client accepted reaches the game, in order, once it reads; no failure is reported.
TEST(PeerToPeer, ASenderPastTheQuotaIsHeldBackAndEveryPacketArrives) {
  std::string root = freshRoot("p2pquota");
  Profile alice, bob;
  ASSERT_TRUE(openFriends(root, alice, bob));
  std::string log = root + "/bob.log";
  Child bobGame;
  ASSERT_TRUE(bobGame.start(readOnceAliceHasSentAll, {steamUser("bob")}, {alice.steamId().ConvertToUint64(), log}));
  ASSERT_TRUE(bobGame.expect('r', "bob's game to start"));
  useUser("alice");
  ASSERT_TRUE(SteamAPI_Init());
  FailureCounter failures;
  constexpr size_t kSize = kQuotaPacketSize;
  std::vector<unsigned char> packet(kSize);
  for (int i = 0; i < kQuotaPackets; i++) {
    std::memcpy(packet.data(), &i, sizeof i);
    packet[kSize - 1] = (unsigned char)i;
    ASSERT_TRUE(SteamNetworking()->SendP2PPacket(bob.steamId(), packet.data(), uint32_t(kSize), k_EP2PSendReliable, 0)) << i;
  }
  pumpUntil([&] { return SteamNetworking() && client()->network->unsentTo(bob.steamId()) < 2 * kSize; }, 2000);
  EXPECT_GT(client()->network->unsentTo(bob.steamId()), 0u) << "bob's client held alice back";
  bobGame.send('s');
  EXPECT_TRUE(bobGame.expectWhile('d', "bob's game to read every packet", [] { SteamAPI_RunCallbacks(); }, 120));
  EXPECT_EQ(bobGame.wait("bob's game to quit"), 0);
  EXPECT_EQ(failures.count, 0);
  SteamAPI_Shutdown();
  EXPECT_EQ(readLog(log), std::to_string(kQuotaPackets) + " in order, held at the quota");
}

// One friend floods a channel the game never reads, then opens more connections than his share and
// drops them: the game keeps reading that friend's channel 0, another friend still gets in,
// and once the connections are gone the first friend gets in again.
TEST(PeerToPeer, AFriendFloodingAnUnreadChannelAndHoardingConnectionsLocksNobodyOut) {
  std::string root = freshRoot("p2plock");
  Profile alice, bob, carol;
  std::string error;
  for (auto [p, name] : {std::pair{&alice, "alice"}, {&bob, "bob"}, {&carol, "carol"}})
    ASSERT_TRUE(openProfile(root, name, *p, error));
  ASSERT_TRUE(befriend(root, "alice", "bob"));
  ASSERT_TRUE(befriend(root, "carol", "bob"));
  KeyPair aliceKeys, bobKeys;
  ASSERT_TRUE(loadKeys(alice, aliceKeys, error));
  ASSERT_TRUE(loadKeys(bob, bobKeys, error));
  std::string log = root + "/bob.log";
  Child bobChild;
  ASSERT_TRUE(bobChild.start(receiver, {steamUser("bob")}, {log}));
  ASSERT_TRUE(bobChild.expect('r', "bob's game to start"));
  Presence bobGame = readPresence(root, "bob");
  ASSERT_TRUE(bobGame.running);
  auto connectAlice = [&] { return std::make_unique<RawPeer>(bobGame.port, alice.steamId(), aliceKeys, bob.steamId(), bobKeys.publicKey); };

  auto flood = connectAlice();
  ASSERT_TRUE(flood->handshake());
  for (int i = 0; i < 300; i++) ASSERT_TRUE(flood->session->seal(1, &i, sizeof i));
  ASSERT_TRUE(flood->session->seal(0, "after", 5));
  flood->flush();
  std::string answer;
  ASSERT_TRUE(flood->nextPacket(0, answer)) << "channel 0 is still read after the flood on channel 1";
  EXPECT_EQ(answer, "ack");

  // Then one game of hers opens more than her share: past it, a connection is closed as soon as
  // its handshake is done, and the flood's connection, another game of hers, is closed as gone
  // once the new one has proved itself.
  const uint64_t game = 0x5eed;
  std::vector<std::unique_ptr<RawPeer>> hoard;
  for (size_t i = 0; i < kMaxConnectionsPerPeer + 6; i++) {
    hoard.push_back(std::make_unique<RawPeer>(bobGame.port, alice.steamId(), aliceKeys, bob.steamId(), bobKeys.publicKey, game));
    if (i < kMaxConnectionsPerPeer)
      ASSERT_TRUE(hoard.back()->handshake()) << i;
    else
      EXPECT_TRUE(!hoard.back()->handshake() || hoard.back()->closedByPeer()) << i << " is past her share";
  }
  EXPECT_TRUE(flood->closedByPeer()) << "her earlier game's connection is gone";

  // Carol, while alice's connections are still open.
  useUser("carol");
  ASSERT_TRUE(SteamAPI_Init());
  ASSERT_TRUE(SteamNetworking()->SendP2PPacket(bob.steamId(), "carol", 5, k_EP2PSendReliable, 0));
  EXPECT_EQ(acksFrom(bob.steamId(), 1), 1);

  // Alice hangs up everything with her queue on channel 1 still full; her slots come free.
  hoard.clear();
  flood.reset();
  bool again = false;
  for (int attempt = 0; attempt < 50 && !again; attempt++) {
    auto raw = connectAlice();
    again = raw->handshake() && raw->session->seal(0, "again", 5);
    if (again) {
      raw->flush();
      again = raw->nextPacket(0, answer) && answer == "ack";
    }
    if (!again) usleep(100000);  // an old connection not seen closed yet: try anew
  }
  EXPECT_TRUE(again) << "alice is let in again after closing her connections";
  ASSERT_TRUE(SteamNetworking()->SendP2PPacket(bob.steamId(), "carol", 5, k_EP2PSendReliable, 0));
  EXPECT_EQ(acksFrom(bob.steamId(), 1), 1);
  EXPECT_EQ(bobChild.finish(), 0);
  SteamAPI_Shutdown();
  std::string a = std::to_string(alice.account), c = std::to_string(carol.account);
  std::string expected = a + " 5 " + digest("after", 5) + "\n" + c + " 5 " + digest("carol", 5) + "\n";
  std::string logged = readLog(log);
  EXPECT_EQ(logged.rfind(expected, 0), 0u) << logged;
  EXPECT_NE(logged.find(a + " 5 " + digest("again", 5) + "\n"), std::string::npos) << logged;
}
