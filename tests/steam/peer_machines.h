// Two users, alice and bob, each on a "machine" of his own (a Steam root of his own and a
// listening address), friends by their records as an accepted invitation leaves them. Bob listens
// at a loopback port of his own; alice knows him at the address the caller gives (a relay's, say).
// Bob knows alice at her own listening address, or at one where nobody answers, so that every
// connection between them is hers. No test framework inside: the bench uses it too.
#pragma once
#include <cstring>
#include <functional>
#include <string>

#include "steamworks/friends_store.h"
#include "steamworks/profile.h"
#include "tests/support/held_port.h"

namespace steamtest {

struct Machines {
  std::string rootA, rootB, error;
  steamlocal::Profile alice, bob;
  steamlocal::KeyPair aliceKeys, bobKeys;
  uint16_t bobPort = 0, alicePort = 0;
  HeldLoopbackPort nobody;  // alice's address in bob's record, unless she listens: held, never answered

  // `base` must be a fresh folder; bobAddress(bob's port) is where alice reaches him. ok() says
  // whether all was made.
  Machines(const std::string& base, const std::function<std::string(uint16_t)>& bobAddress, bool aliceListens = false)
      : rootA(base + "/a"), rootB(base + "/b") {
    HeldLoopbackPort portA, portB;
    bobPort = uint16_t(portB.port());
    alicePort = uint16_t(portA.port());
    if (!steamlocal::openProfile(rootA, "alice", alice, error) || !steamlocal::loadKeys(alice, aliceKeys, error) ||
        !steamlocal::openProfile(rootB, "bob", bob, error) || !steamlocal::loadKeys(bob, bobKeys, error))
      return;
    bob.listen = portB.address();
    alice.listen = portA.address();
    if (!steamlocal::saveProfile(bob, error) || (aliceListens && !steamlocal::saveProfile(alice, error))) return;
    steamlocal::FriendRecord ofBob, ofAlice;
    ofBob.id = bob.steamId();
    ofBob.persona = "bob";
    std::memcpy(ofBob.publicKey, bobKeys.publicKey, sizeof ofBob.publicKey);
    ofBob.address = bobAddress(bobPort);
    ofAlice.id = alice.steamId();
    ofAlice.persona = "alice";
    std::memcpy(ofAlice.publicKey, aliceKeys.publicKey, sizeof ofAlice.publicKey);
    ofAlice.address = aliceListens ? portA.address() : nobody.address();
    if (!steamlocal::saveFriend(alice, ofBob, error) || !steamlocal::saveFriend(bob, ofAlice, error)) return;
    made_ = true;
  }
  bool ok() const { return made_; }
  std::string aliceId() const { return std::to_string(alice.steamId().ConvertToUint64()); }
  std::string bobId() const { return std::to_string(bob.steamId().ConvertToUint64()); }
  bool bobRunning() const { return steamlocal::readPresence(rootB, "bob").running; }

 private:
  bool made_ = false;
};

}  // namespace steamtest
