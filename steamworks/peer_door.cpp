#include "steamworks/peer_door.h"

#include <netinet/in.h>
#include <poll.h>
#include <pthread.h>
#include <sys/eventfd.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

namespace steamlocal {

namespace {
// How often waiting connections are looked at for their deadlines when nothing happens.
constexpr int kLookMilliseconds = 100;
constexpr int kNiceness = 10;

// The door allocates as it takes connections in. A fork() in the middle of that (the message
// box's process) would hand the child an allocator locked by a thread it does not have (under the
// sanitizers' allocators at least), so a fork waits for the door's round to end.
std::mutex forkGate;

void holdRoundsAcrossForks() {
  static std::once_flag registered;
  std::call_once(registered, [] {
    pthread_atfork([] { forkGate.lock(); }, [] { forkGate.unlock(); }, [] { forkGate.unlock(); });
  });
}

size_t doorCapacity() {
  rlimit files{};
  if (getrlimit(RLIMIT_NOFILE, &files) != 0 || files.rlim_cur == RLIM_INFINITY) return kMaxDoorConnections;
  return std::clamp<size_t>(size_t(files.rlim_cur) / kDoorShareOfDescriptors, 1, kMaxDoorConnections);
}
}  // namespace

PeerDoor::PeerDoor(int listenFd, SessionMaker makeSession)
    : listenFd_(listenFd), capacity_(doorCapacity()), makeSession_(std::move(makeSession)) {
  stopFd_ = eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC);
  holdRoundsAcrossForks();
  thread_ = std::thread([this] { run(); });
}

PeerDoor::~PeerDoor() {
  const uint64_t one = 1;
  if (stopFd_ >= 0 && write(stopFd_, &one, sizeof one) != sizeof one) {
    // An eventfd write fails only at its counter's limit, which one stop never reaches.
  }
  if (thread_.joinable()) thread_.join();
  for (Pending& p : pending_)
    if (!p.done) ::close(p.fd);
  for (Passed& p : passed_) ::close(p.fd);
  if (stopFd_ >= 0) ::close(stopFd_);
}

void PeerDoor::take(std::vector<Passed>& into) {
  into.clear();
  std::lock_guard guard(lock_);
  into.swap(passed_);
}

bool PeerDoor::handOverFull() {
  std::lock_guard guard(lock_);
  return passed_.size() >= kMaxHandedOver;
}

void PeerDoor::run() {
  // Strangers knocking as fast as they can cost this thread, never the game's: where both want a
  // core, the game's thread wins.
  pthread_setname_np(pthread_self(), kThreadName);
  setpriority(PRIO_PROCESS, pid_t(gettid()), kNiceness);
  std::vector<pollfd> fds;
  for (;;) {
    // Past the hand-over limit, proofs wait unread until the game's thread takes what it has.
    const bool full = handOverFull();
    bool queued = false;
    fds.clear();
    fds.push_back({stopFd_, POLLIN, 0});
    fds.push_back({listenFd_, POLLIN, 0});
    for (const Pending& p : pending_) {
      queued = queued || p.stage == Stage::kQueued;
      fds.push_back({p.fd, short(p.stage == Stage::kConfirm && full ? POLLRDHUP : POLLIN | POLLRDHUP), 0});
    }
    const int wait = queued ? 0 : pending_.empty() ? -1 : kLookMilliseconds;
    const int ready = ::poll(fds.data(), fds.size(), wait);
    if (ready < 0 && errno != EINTR) return;
    if (fds[0].revents) return;
    std::lock_guard gate(forkGate);
    const Clock::time_point now = Clock::now();
    const size_t before = pending_.size();
    for (size_t i = 0; i < before; i++)
      if (!pending_[i].done && fds[i + 2].revents) judge(pending_[i], now);
    if (fds[1].revents & POLLIN) acceptSome(now);
    answerQueued(now);
    trim(now);
    pending_.erase(std::remove_if(pending_.begin(), pending_.end(), [](const Pending& p) { return p.done; }),
                   pending_.end());
    answers_.erase(std::remove_if(answers_.begin(), answers_.end(),
                                  [now](const Answered& a) { return now - a.made > kHandshakeTime; }),
                   answers_.end());
    waiting_ = pending_.size();
  }
}

// What the kernel has queued, a round's worth: most hellos are in by the time they are taken, and
// are judged at once. At capacity, each one taken in makes room by closing another.
void PeerDoor::acceptSome(Clock::time_point now) {
  for (size_t taken = 0; taken < kAcceptsPerRound; taken++) {
    // Full: room is made first, or the rest wait in the kernel's queue.
    if (alive_ >= capacity_) {
      Pending* v = victim(now);
      if (!v) return;
      drop(*v);
    }
    sockaddr_in from{};
    socklen_t length = sizeof from;
    const int fd = ::accept4(listenFd_, reinterpret_cast<sockaddr*>(&from), &length, SOCK_CLOEXEC | SOCK_NONBLOCK);
    if (fd < 0) return;  // none waiting, or out of descriptors: the rest wait in the backlog
    Pending& p = pending_.emplace_back();
    p.fd = fd;
    p.address = from.sin_family == AF_INET ? from.sin_addr.s_addr : 0;
    p.session = makeSession_();
    p.opened = p.since = now;
    p.held = &held_[p.address];
    ++*p.held;
    alive_++;
    judge(p, now);
  }
}

void PeerDoor::drop(Pending& p) {
  ::close(p.fd);
  settle(p);
}

void PeerDoor::settle(Pending& p) {
  p.done = true;
  alive_--;
  if (--*p.held == 0) held_.erase(p.address);
}

void PeerDoor::judge(Pending& p, Clock::time_point now) {
  size_t room = 0;
  unsigned char* at = p.session->reader().space(room);
  const ssize_t n = room ? ::recv(p.fd, at, room, 0) : 0;
  if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR)) return;
  // Closed, failed, or anything before the answer: no answer, not a byte more.
  if (n <= 0 || p.stage == Stage::kQueued) return drop(p);
  p.session->reader().commit(size_t(n));
  FrameType type = FrameType::kKeepAlive;
  uint64_t sequence = 0;
  const PeerSession::Step step = p.session->peek(type, sequence);
  if (step == PeerSession::kNeedMore) return;
  if (p.stage == Stage::kHello && step == PeerSession::kHello) return onHello(p, now);
  if (p.stage == Stage::kConfirm && step == PeerSession::kFrame && type == FrameType::kKeepAlive) {
    unsigned char plain[16];
    size_t size = 0;
    if (p.session->open(plain, size)) return handOver(p);
  }
  drop(p);
}

const HelloAnswer* PeerDoor::answerFor(const PeerSession& session) const {
  const uint64_t initiator = session.peer().ConvertToUint64();
  for (const Answered& a : answers_)
    if (a.initiator == initiator && std::memcmp(a.hello, session.helloEphemeral(), sizeof a.hello) == 0)
      return &a.answer;
  return nullptr;
}

// A hello that passed its mac: a copy of one already answered is answered at once; another waits
// its friend's turn, his earliest-made hellos closed past his share.
void PeerDoor::onHello(Pending& p, Clock::time_point now) {
  p.since = now;
  if (const HelloAnswer* answer = answerFor(*p.session)) return reply(p, *answer, now);
  p.stage = Stage::kQueued;
  const CSteamID id = p.session->peer();
  for (;;) {
    size_t distinct = 0;
    Pending* earliest = nullptr;
    for (size_t i = 0; i < pending_.size(); i++) {
      Pending& q = pending_[i];
      if (q.done || q.stage != Stage::kQueued || q.session->peer() != id) continue;
      bool seen = false;
      for (size_t j = 0; j < i && !seen; j++) {
        const Pending& r = pending_[j];
        seen = !r.done && r.stage == Stage::kQueued && r.session->peer() == id &&
               std::memcmp(r.session->helloEphemeral(), q.session->helloEphemeral(), crypto_scalarmult_BYTES) == 0;
      }
      if (seen) continue;
      distinct++;
      if (!earliest || q.session->helloTime() < earliest->session->helloTime()) earliest = &q;
    }
    if (distinct <= kHellosQueuedPerFriend || !earliest) return;
    const std::string gone(reinterpret_cast<const char*>(earliest->session->helloEphemeral()), crypto_scalarmult_BYTES);
    for (Pending& q : pending_)
      if (!q.done && q.stage == Stage::kQueued && q.session->peer() == id &&
          std::memcmp(q.session->helloEphemeral(), gone.data(), gone.size()) == 0)
        drop(q);
  }
}

void PeerDoor::reply(Pending& p, const HelloAnswer& answer, Clock::time_point now) {
  if (!p.session->answerHello(answer)) return drop(p);
  std::string& out = p.session->outgoing();
  // A fresh connection's buffer always takes the few bytes of a reply.
  const ssize_t n = ::send(p.fd, out.data(), out.size(), MSG_NOSIGNAL | MSG_DONTWAIT);
  if (n != ssize_t(out.size())) return drop(p);
  out.clear();
  p.stage = Stage::kConfirm;
  p.since = now;
}

// The costly step, a few a round: friends in turn, each one's latest hello, answered on every
// connection that carries it.
void PeerDoor::answerQueued(Clock::time_point now) {
  for (size_t answered = 0; answered < kAnswersPerRound; answered++) {
    // The friend after the one answered last, or the first from the start.
    bool any = false, later = false;
    uint64_t next = 0;
    for (const Pending& q : pending_) {
      if (q.done || q.stage != Stage::kQueued) continue;
      const uint64_t id = q.session->peer().ConvertToUint64();
      const bool after = id > lastAnswered_;
      if (!any || (after && !later) || (after == later && id < next)) {
        next = id;
        later = after;
      }
      any = true;
    }
    if (!any) return;
    Pending* best = nullptr;
    for (Pending& q : pending_)
      if (!q.done && q.stage == Stage::kQueued && q.session->peer().ConvertToUint64() == next &&
          (!best || q.session->helloTime() > best->session->helloTime()))
        best = &q;
    lastAnswered_ = next;
    Answered& made = answers_.emplace_back();
    made.initiator = next;
    std::memcpy(made.hello, best->session->helloEphemeral(), sizeof made.hello);
    made.made = now;
    // Copies come within a round trip of their hello: the latest answers are enough to know them.
    if (answers_.size() > capacity_) answers_.erase(answers_.begin());
    Answered& kept = answers_.back();
    if (!best->session->prepareAnswer(kept.answer)) {
      answers_.pop_back();
      drop(*best);
      continue;
    }
    const HelloAnswer answer = kept.answer;
    for (Pending& q : pending_)
      if (!q.done && q.stage == Stage::kQueued && q.session->peer().ConvertToUint64() == next &&
          std::memcmp(q.session->helloEphemeral(), kept.hello, sizeof kept.hello) == 0)
        reply(q, answer, now);
  }
}

void PeerDoor::handOver(Pending& p) {
  if (!p.session->reader().grow()) return drop(p);
  std::lock_guard guard(lock_);
  passed_.push_back({p.fd, p.address, std::move(p.session), p.opened});
  settle(p);
}

// Looked for at each connection taken in while full: a pass over the door's connections that
// looks nothing up.
PeerDoor::Pending* PeerDoor::victim(Clock::time_point now) {
  auto rank = [&](const Pending& p) {
    return std::tuple(now - p.since >= kFirstWordTime, p.stage == Stage::kHello, *p.held, now - p.opened);
  };
  Pending* best = nullptr;
  decltype(rank(pending_.front())) bestRank{};
  for (Pending& p : pending_) {
    if (p.done) continue;
    const auto r = rank(p);
    if (!best || r > bestRank) {
      best = &p;
      bestRank = r;
    }
  }
  // One that has not had time to speak goes only from an address within its share: from a crowded
  // one (a friend's own, it may be) the rest wait in the kernel's queue until some had their time.
  if (best && now - best->since < kFirstWordTime && *best->held > kMaxHandshakesPerAddress) return nullptr;
  return best;
}

void PeerDoor::trim(Clock::time_point now) {
  for (Pending& p : pending_)
    if (!p.done && now - p.opened > kHandshakeTime) drop(p);
  // An address over its share loses those that had time to speak, the oldest first.
  crowded_.clear();
  for (const auto& [address, count] : held_)
    if (count > kMaxHandshakesPerAddress) crowded_.push_back(address);
  for (const uint32_t address : crowded_) {
    for (size_t count = held_[address]; count > kMaxHandshakesPerAddress; count--) {
      Pending* oldest = nullptr;
      for (Pending& p : pending_)
        if (!p.done && p.address == address && now - p.since >= kFirstWordTime && (!oldest || p.opened < oldest->opened))
          oldest = &p;
      if (!oldest) break;
      drop(*oldest);
    }
  }
}

}  // namespace steamlocal
