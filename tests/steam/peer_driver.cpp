// A small game stand-in for the two-host test: it runs one user's client and either sends
// full-size packets to a friend and waits for their acknowledgements, or receives and checks them.
//   steam_peer_driver send|receive FRIEND_STEAM_ID COUNT
// Root and user come from LUMA_STEAM_ROOT and LUMA_STEAM_USER. Exit code 0 means all went well.
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "steamworks/steam_api.h"

namespace {
constexpr uint32_t kPacket = 262148;
constexpr int kRounds = 60000;  // a hung peer ends the run, about a minute

void pattern(std::vector<unsigned char>& data, int index) {
  for (size_t i = 0; i < data.size(); i++) data[i] = (unsigned char)(i * 13 + size_t(index) * 7);
}

struct Acceptor {
  CCallback<Acceptor, P2PSessionRequest_t> callback;
  Acceptor() {
    callback.Bind(this, &Acceptor::on);
    callback.Register();
  }
  void on(P2PSessionRequest_t* r) {
    if (SteamFriends()->HasFriend(r->m_steamIDRemote, k_EFriendFlagImmediate))
      SteamNetworking()->AcceptP2PSessionWithUser(r->m_steamIDRemote);
  }
};
}  // namespace

int main(int argc, char** argv) {
  if (argc != 4) {
    std::fprintf(stderr, "usage: steam_peer_driver send|receive FRIEND_STEAM_ID COUNT\n");
    return 2;
  }
  std::string mode = argv[1];
  CSteamID peer(std::strtoull(argv[2], nullptr, 10));
  int count = std::atoi(argv[3]);
  Acceptor acceptor;
  if (!SteamAPI_Init()) {
    std::fprintf(stderr, "init failed: %s\n", SteamAPI_LastInitError());
    return 3;
  }
  std::vector<unsigned char> data(kPacket), buffer(kPacket);
  int done = 0;
  bool sawPlaying = false;
  if (mode == "send") {
    for (int i = 0; i < count; i++) {
      pattern(data, i);
      if (!SteamNetworking()->SendP2PPacket(peer, data.data(), kPacket, k_EP2PSendReliable, 0)) return 4;
    }
  }
  for (int round = 0; round < kRounds && done < count; round++) {
    SteamAPI_RunCallbacks();
    FriendGameInfo_t info;
    if (SteamFriends()->GetFriendGamePlayed(peer, &info) && info.m_gameID == k_lumaAppId) sawPlaying = true;
    uint32_t size = 0;
    CSteamID from;
    while (SteamNetworking()->ReadP2PPacket(buffer.data(), kPacket, &size, &from, 0)) {
      if (from != peer) return 5;
      if (mode == "send") {
        if (size == 3 && std::memcmp(buffer.data(), "ack", 3) == 0) done++;
      } else {
        pattern(data, done);
        if (size != kPacket || std::memcmp(buffer.data(), data.data(), kPacket) != 0) return 6;
        done++;
        SteamNetworking()->SendP2PPacket(peer, "ack", 3, k_EP2PSendReliable, 0);
      }
    }
    usleep(1000);
  }
  // Let the last acknowledgements leave before the connection closes.
  for (int round = 0; round < 300; round++) {
    SteamAPI_RunCallbacks();
    usleep(1000);
  }
  SteamAPI_Shutdown();
  std::printf("%s: %d of %d, friend seen playing: %s\n", mode.c_str(), done, count, sawPlaying ? "yes" : "no");
  return done == count && sawPlaying ? 0 : 7;
}
