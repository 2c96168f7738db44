/*
 * Looks up friends' host names on one worker thread and hands the IPv4 answers back to the
 * caller's thread. request() records the friend in pending_ and queues his name in Shared::names,
 * starting the worker the first time. work() takes one name at a time, drops the lock during
 * getaddrinfo() and appends the result to answers. collect() swaps the answers out under the lock
 * and clears each friend from pending_. The destructor sets stop and waits briefly for finished
 * before joining or detaching the worker.
 */
#include "steamworks/peer_name_lookup.h"

#include <netdb.h>
#include <sys/socket.h>

#include <algorithm>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <system_error>

namespace steamlocal {

struct PeerNameLookup::Shared {
  std::mutex lock;
  std::condition_variable asked, ended;
  std::deque<Answer> names;  // asked, not yet looked up
  std::vector<Answer> answers;
  bool stop = false, finished = false;
};

namespace {

void lookUp(PeerNameLookup::Answer& a) {
  addrinfo hints{}, *found = nullptr;
  hints.ai_family = AF_INET;
  hints.ai_socktype = SOCK_STREAM;
  // A lookup counts as found only if getaddrinfo() returns 0 with a non-null list, and only the
  // first entry's address is kept.
  a.found = getaddrinfo(a.host.c_str(), nullptr, &hints, &found) == 0 && found;
  if (a.found) a.address = reinterpret_cast<sockaddr_in*>(found->ai_addr)->sin_addr;
  if (found) freeaddrinfo(found);
}

}  // namespace

// The worker touches only `shared`, which it owns a share of: the network may be gone by the time
// a lookup ends.
void PeerNameLookup::work(const std::shared_ptr<Shared>& shared) {
  auto& s = *shared;
  std::unique_lock guard(s.lock);
  while (!s.stop) {
    if (s.names.empty()) {
      s.asked.wait(guard);
      continue;
    }
    Answer a = std::move(s.names.front());
    s.names.pop_front();
    // The lock is released for the lookup, so request() and collect() never wait behind a slow
    // name server.
    guard.unlock();
    lookUp(a);
    guard.lock();
    s.answers.push_back(std::move(a));
  }
  s.finished = true;
  s.ended.notify_all();
}

PeerNameLookup::~PeerNameLookup() {
  if (!worker_) return;
  bool ended = false;
  {
    std::unique_lock guard(shared_->lock);
    shared_->stop = true;
    shared_->asked.notify_one();
    // A worker still inside getaddrinfo() after kWorkerEndWait is detached, and its own copy of
    // the shared_ptr keeps Shared alive.
    ended = shared_->ended.wait_for(guard, kWorkerEndWait, [&] { return shared_->finished; });
  }
  if (ended)
    worker_->join();
  else
    worker_->detach();
}

void PeerNameLookup::request(uint64_t friendId, const std::string& host) {
  if (pending(friendId)) return;
  pending_.push_back(friendId);
  if (!shared_) shared_ = std::make_shared<Shared>();
  {
    std::lock_guard guard(shared_->lock);
    shared_->names.push_back(Answer{friendId, host, false, {}});
  }
  if (!worker_) {
    try {
      // The thread owns a share of what it touches.
      worker_ = std::make_unique<std::thread>([shared = shared_] { work(shared); });
    } catch (const std::system_error&) {
      // No thread to be had: the name goes unanswered, as a lookup that failed.
      std::lock_guard guard(shared_->lock);
      // Each moved Answer still has found set to false from its construction, so collect() reports
      // it as a failed lookup.
      for (Answer& a : shared_->names) shared_->answers.push_back(std::move(a));
      shared_->names.clear();
      return;
    }
  }
  shared_->asked.notify_one();
}

bool PeerNameLookup::pending(uint64_t friendId) const {
  return std::find(pending_.begin(), pending_.end(), friendId) != pending_.end();
}

void PeerNameLookup::collect(const std::function<void(const Answer&)>& use) {
  // shared_ is created only in request(), after a friend is added to pending_, so a non-empty
  // pending_ means shared_ exists.
  if (pending_.empty()) return;
  {
    std::lock_guard guard(shared_->lock);
    taken_.swap(shared_->answers);
  }
  for (const Answer& a : taken_) {
    pending_.erase(std::find(pending_.begin(), pending_.end(), a.friendId));
    use(a);
  }
  taken_.clear();
}

}  // namespace steamlocal
