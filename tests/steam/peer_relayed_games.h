// Two driver games on machines of their own (peer_machines.h), alice reaching bob through a relay
// that stands for her path (peer_relay.h), and the figures their logs give. No test framework
// inside: the bench uses it too.
#pragma once
#include <chrono>
#include <memory>
#include <regex>
#include <string>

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

// The number `pattern` captures first in a game's log; -1 when it says none.
inline double number(const std::string& text, const std::string& pattern) {
  std::smatch m;
  return std::regex_search(text, m, std::regex(pattern)) ? std::stod(m[1]) : -1;
}

}  // namespace steamtest
