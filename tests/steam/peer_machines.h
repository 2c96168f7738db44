// Users each on a "machine" of his own (a Steam root of his own and a listening address), friends
// by their records as an accepted invitation leaves them. Machines: alice and bob; bob listens at
// a loopback port of his own, and alice knows him at the address the caller gives (a relay's,
// say). Bob knows alice at her own listening address, or at one that refuses every connection, so
// that every connection between them is hers. No test framework inside: the bench uses it too.
#pragma once
#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstring>
#include <functional>
#include <string>

#include "steamworks/friends_store.h"
#include "steamworks/profile.h"
#include "tests/support/held_port.h"

namespace steamtest {

// A loopback port held (bound) and never listened on: a connection to it is refused at once, so an
// attempt to reach a friend recorded there ends at once, holding nothing.
class RefusingLoopbackPort {
 public:
  RefusingLoopbackPort() {
    fd_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof addr;
    if (fd_ >= 0 && ::bind(fd_, reinterpret_cast<sockaddr*>(&addr), sizeof addr) == 0 &&
        ::getsockname(fd_, reinterpret_cast<sockaddr*>(&addr), &length) == 0)
      port_ = ntohs(addr.sin_port);
  }
  ~RefusingLoopbackPort() {
    if (fd_ >= 0) ::close(fd_);
  }
  RefusingLoopbackPort(const RefusingLoopbackPort&) = delete;
  RefusingLoopbackPort& operator=(const RefusingLoopbackPort&) = delete;
  std::string address() const { return "127.0.0.1:" + std::to_string(port_); }

 private:
  int fd_ = -1;
  int port_ = 0;
};

struct MachineUser {
  std::string root;
  steamlocal::Profile profile;
  steamlocal::KeyPair keys;
  std::string id() const { return std::to_string(profile.steamId().ConvertToUint64()); }
};

// `name` alone on `root`, listening at `listen` unless it is empty; false (with `error`) when he
// cannot be made.
inline bool makeUser(const std::string& root, const std::string& name, const std::string& listen, MachineUser& user,
                     std::string& error) {
  user.root = root;
  if (!steamlocal::openProfile(root, name, user.profile, error) || !steamlocal::loadKeys(user.profile, user.keys, error))
    return false;
  if (listen.empty()) return true;
  user.profile.listen = listen;
  return steamlocal::saveProfile(user.profile, error);
}

// `holder` knows `other` as his friend `persona`, reached at `address`.
inline bool recordFriend(const MachineUser& holder, const MachineUser& other, const std::string& persona,
                         const std::string& address, std::string& error) {
  steamlocal::FriendRecord record;
  record.id = other.profile.steamId();
  record.persona = persona;
  std::memcpy(record.publicKey, other.keys.publicKey, sizeof record.publicKey);
  record.address = address;
  return steamlocal::saveFriend(holder.profile, record, error);
}

struct Machines {
  std::string rootA, rootB, error;
  steamlocal::Profile alice, bob;
  steamlocal::KeyPair aliceKeys, bobKeys;
  uint16_t bobPort = 0, alicePort = 0;
  RefusingLoopbackPort nobody;  // alice's address in bob's record, unless she listens

  // `base` must be a fresh folder; bobAddress(bob's port) is where alice reaches him. ok() says
  // whether all was made.
  Machines(const std::string& base, const std::function<std::string(uint16_t)>& bobAddress, bool aliceListens = false)
      : rootA(base + "/a"), rootB(base + "/b") {
    HeldLoopbackPort portA, portB;
    bobPort = uint16_t(portB.port());
    alicePort = uint16_t(portA.port());
    const std::string aliceAddress = aliceListens ? portA.address() : nobody.address();
    MachineUser a, b;
    if (!makeUser(rootA, "alice", aliceListens ? aliceAddress : "", a, error) ||
        !makeUser(rootB, "bob", portB.address(), b, error))
      return;
    alice = a.profile;
    aliceKeys = a.keys;
    bob = b.profile;
    bobKeys = b.keys;
    made_ = recordFriend(a, b, "bob", bobAddress(bobPort), error) && recordFriend(b, a, "alice", aliceAddress, error);
  }
  bool ok() const { return made_; }
  std::string aliceId() const { return std::to_string(alice.steamId().ConvertToUint64()); }
  std::string bobId() const { return std::to_string(bob.steamId().ConvertToUint64()); }
  bool bobRunning() const { return steamlocal::readPresence(rootB, "bob").running; }

 private:
  bool made_ = false;
};

}  // namespace steamtest
