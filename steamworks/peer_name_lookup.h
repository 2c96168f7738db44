// Friends' host names looked up off the game's thread. A name server that is slow or gone holds
// getaddrinfo() for seconds (its timeout, for each attempt and each server), and the game's frame
// must never wait for it. One worker thread, started with the first name asked, looks the names
// up in turn; the network takes the answers in its poll without waiting. The lock the two share
// guards only the lists of names and answers, never a lookup.
#pragma once
#include <netinet/in.h>

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace steamlocal {

class PeerNameLookup {
 public:
  struct Answer {
    uint64_t friendId = 0;
    std::string host;
    bool found = false;
    in_addr address{};
  };

  PeerNameLookup() = default;
  PeerNameLookup(const PeerNameLookup&) = delete;
  PeerNameLookup& operator=(const PeerNameLookup&) = delete;
  // Waits kWorkerEndWait at most: a worker caught in a lookup is left to end by itself; it holds
  // nothing but what it shares with this object, kept alive by it.
  ~PeerNameLookup();

  // Asks for `host`'s IPv4 address on behalf of a friend; while one is under way for him, nothing
  // more is asked.
  void request(uint64_t friendId, const std::string& host);
  bool pending(uint64_t friendId) const;
  // Hands over the answers that arrived since the last call, without waiting for any.
  void collect(const std::function<void(const Answer&)>& use);

  static constexpr std::chrono::milliseconds kWorkerEndWait{100};

 private:
  struct Shared;
  static void work(const std::shared_ptr<Shared>& shared);
  std::shared_ptr<Shared> shared_;
  std::unique_ptr<std::thread> worker_;
  std::vector<uint64_t> pending_;  // friends asked for and not yet answered (the game's thread only)
  std::vector<Answer> taken_;
};

}  // namespace steamlocal
