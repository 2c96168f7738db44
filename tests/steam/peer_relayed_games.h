// Driver games on machines of their own (peer_machines.h), friends reaching bob through relays
// that stand for their paths (peer_relay.h), and the figures their logs give. No test framework
// inside: the bench uses it too.
#pragma once
#include <chrono>
#include <memory>
#include <regex>
#include <string>
#include <vector>

#include "tests/steam/peer_machines.h"
#include "tests/steam/peer_relay.h"
#include "tests/support/process.h"

namespace steamtest {

// Where alice reaches bob, for Machines: a relay to his port, made into `relay`, delaying each way
// by `delay` and with an onlooker copying hellos when asked.
inline auto throughRelay(std::unique_ptr<PeerRelay>& relay, std::chrono::milliseconds delay = std::chrono::milliseconds(0),
                         bool copyHellos = false) {
  return [&relay, delay, copyHellos](uint16_t bobPort) {
    relay = std::make_unique<PeerRelay>(bobPort, delay, copyHellos);
    return "127.0.0.1:" + std::to_string(relay->port());
  };
}

// One pair of games of a table of cases run side by side.
struct RelayedGames {
  std::string base;
  std::unique_ptr<PeerRelay> relay;
  std::unique_ptr<Machines> machines;
  Process alice, bob;
};

// Bob listening on his machine, and friends each on a machine of his own reaching him through a
// relay of his own, which delays the friend's path by his delay each way and comes from the
// loopback address of his host (loopbackHost). Bob knows each at an address that refuses every
// connection, so that every connection between them is the friend's.
struct FarFriends {
  struct Friend {
    int delayMs = 0;
    MachineUser user;
    std::unique_ptr<PeerRelay> relay;
    Process game;
    std::string log;
  };
  std::string error;
  MachineUser bob;
  uint16_t bobPort = 0;
  RefusingLoopbackPort nobody;
  std::vector<Friend> friends;

  // `base` must be a fresh folder; a friend for each delay, from the host of the same place.
  FarFriends(const std::string& base, const std::vector<int>& delaysMs, const std::vector<int>& fromHosts)
      : friends(delaysMs.size()) {
    HeldLoopbackPort port;
    bobPort = uint16_t(port.port());
    if (!makeUser(base + "/bob", "bob", port.address(), bob, error)) return;
    for (size_t i = 0; i < friends.size(); i++) {
      Friend& f = friends[i];
      const std::string name = "far" + std::to_string(delaysMs[i]);
      f.delayMs = delaysMs[i];
      f.log = base + "/" + name + ".log";
      f.relay = std::make_unique<PeerRelay>(bobPort, std::chrono::milliseconds(f.delayMs), false, fromHosts[i]);
      if (!makeUser(base + "/" + name, name, "", f.user, error) ||
          !recordFriend(f.user, bob, "bob", "127.0.0.1:" + std::to_string(f.relay->port()), error) ||
          !recordFriend(bob, f.user, name, nobody.address(), error))
        return;
    }
    made_ = true;
  }
  bool ok() const { return made_; }
  bool bobRunning() const { return steamlocal::readPresence(bob.root, "bob").running; }

 private:
  bool made_ = false;
};

// The number `pattern` captures first in a game's log; -1 when it says none.
inline double number(const std::string& text, const std::string& pattern) {
  std::smatch m;
  return std::regex_search(text, m, std::regex(pattern)) ? std::stod(m[1]) : -1;
}

}  // namespace steamtest
