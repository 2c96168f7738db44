// Bytes from the network: handshake messages and frames, fed to both ends of a session.
#include <cstring>

#include "steamworks/peer_session.h"

using namespace steamlocal;

namespace {
struct Fixture {
  CSteamID a = CSteamID::fromAccount(1), b = CSteamID::fromAccount(2);
  KeyPair ka, kb;
  Fixture() {
    if (sodium_init() < 0) __builtin_trap();
    unsigned char seed[crypto_sign_SEEDBYTES] = {1};
    crypto_sign_seed_keypair(ka.publicKey, ka.secretKey, seed);
    seed[0] = 2;
    crypto_sign_seed_keypair(kb.publicKey, kb.secretKey, seed);
  }
  PeerSession::FriendKey knows(const KeyPair& k, CSteamID who) const {
    std::vector<unsigned char> pk(k.publicKey, k.publicKey + sizeof k.publicKey);
    return [pk, who](CSteamID id, unsigned char* out) {
      if (id != who) return false;
      std::memcpy(out, pk.data(), pk.size());
      return true;
    };
  }
};
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static Fixture f;
  Hello h;
  Reply r;
  parseHello(data, size, h);
  parseReply(data, size, r);

  std::deque<ReceivedPacket> packets;
  // A stranger's first bytes, split in two reads, at both ends of a fresh connection: a responder
  // never answers them (only a friend can make a hello's mac), and an initiator takes no reply.
  size_t split = size ? data[0] % (size + 1) : 0;
  PeerSession responder(f.b, f.kb, k_lumaAppId, f.knows(f.ka, f.a));
  responder.startResponder();
  if (responder.receive(data, split, packets)) responder.receive(data + split, size - split, packets);
  // An answer only to a hello that names a, which only a's key can make.
  const size_t first = size >= 4 ? size_t(data[0]) | size_t(data[1]) << 8 | size_t(data[2]) << 16 | size_t(data[3]) << 24 : 0;
  const bool fromA = size >= 4 && first <= size - 4 && parseHello(data + 4, first, h) && h.initiator == f.a.ConvertToUint64();
  if ((!responder.outgoing().empty() && !fromA) || responder.established()) __builtin_trap();
  PeerSession initiator(f.a, f.ka, k_lumaAppId, f.knows(f.kb, f.b));
  initiator.startInitiator(f.b);
  initiator.receive(data, size, packets);
  if (initiator.established()) __builtin_trap();

  // The same bytes arriving after a completed handshake, at either end.
  PeerSession x(f.a, f.ka, k_lumaAppId, f.knows(f.kb, f.b)), y(f.b, f.kb, k_lumaAppId, f.knows(f.ka, f.a));
  x.startInitiator(f.b);
  y.startResponder();
  for (int i = 0; i < 3; i++) {
    std::string xy = std::move(x.outgoing()), yx = std::move(y.outgoing());
    x.outgoing().clear();
    y.outgoing().clear();
    y.receive(reinterpret_cast<const unsigned char*>(xy.data()), xy.size(), packets);
    x.receive(reinterpret_cast<const unsigned char*>(yx.data()), yx.size(), packets);
  }
  if (!x.established() || !y.established()) __builtin_trap();
  y.receive(data, size, packets);
  x.receive(data, size, packets);
  if (!packets.empty()) __builtin_trap();  // nothing unauthenticated gets through
  return 0;
}
