// ISteamNetworking: reliable packets between friends' running games.
#include "steamworks/client.h"
#include "steamworks/peer_network.h"
#include "steamworks/steam_api.h"

using namespace steamlocal;

namespace {
// Null when there is no client or it has no network; each call below then returns false.
PeerNetwork* net() {
  Client* c = client();
  return c ? c->network.get() : nullptr;
}
}  // namespace

bool ISteamNetworking::SendP2PPacket(CSteamID remote, const void* data, uint32_t size, EP2PSend, int channel) {
  PeerNetwork* n = net();
  return n && n->send(remote, data, size, channel);
}

bool ISteamNetworking::IsP2PPacketAvailable(uint32_t* size, int channel) {
  PeerNetwork* n = net();
  uint32_t s = 0;
  // The size is written even on failure, as 0.
  bool ok = n && n->available(s, channel);
  if (size) *size = s;
  return ok;
}

bool ISteamNetworking::ReadP2PPacket(void* dest, uint32_t destSize, uint32_t* msgSize, CSteamID* remote, int channel) {
  PeerNetwork* n = net();
  uint32_t s = 0;
  CSteamID from;
  // The message size and sender are written even on failure: 0 and a default CSteamID.
  bool ok = n && n->read(dest, destSize, s, from, channel);
  if (msgSize) *msgSize = s;
  if (remote) *remote = from;
  return ok;
}

bool ISteamNetworking::AcceptP2PSessionWithUser(CSteamID remote) {
  PeerNetwork* n = net();
  return n && n->accept(remote);
}

bool ISteamNetworking::CloseP2PSessionWithUser(CSteamID remote) {
  PeerNetwork* n = net();
  return n && n->close(remote);
}
