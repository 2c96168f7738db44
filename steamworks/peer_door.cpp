#include "steamworks/peer_door.h"

#include <netinet/in.h>
#include <poll.h>
#include <pthread.h>
#include <sched.h>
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

void PeerDoor::take(std::vector<Passed>& into, size_t most) {
  into.clear();
  std::lock_guard guard(lock_);
  const size_t count = std::min(most, passed_.size());
  for (size_t i = 0; i < count; i++) into.push_back(std::move(passed_[i]));
  passed_.erase(passed_.begin(), passed_.begin() + long(count));
}

void PeerDoor::lookAtHandOver() {
  handedOver_.clear();
  std::lock_guard guard(lock_);
  for (const Passed& p : passed_) handedOver_.push_back(p.session->peer().ConvertToUint64());
}

bool PeerDoor::mayHandOver(const Pending& p) const {
  const uint64_t id = p.session->peer().ConvertToUint64();
  return handedOver_.size() < kMaxHandedOver &&
         std::find(handedOver_.begin(), handedOver_.end(), id) == handedOver_.end();
}

// A friend's proven connections go over in the order they were proven: the game counts his
// connections as they come and closes the one past his share, which must be the last he made.
void PeerDoor::handOverWaiting() {
  for (;;) {
    Pending* earliest = nullptr;
    for (Pending& p : pending_)
      if (!p.done && p.stage == Stage::kProven && mayHandOver(p) && (!earliest || p.since < earliest->since))
        earliest = &p;
    if (!earliest) return;
    handOver(*earliest);
  }
}

void PeerDoor::run() {
  // Strangers knocking as fast as they can cost this thread, never the game's. It runs as a batch
  // job: it has its share of a core, since held to less on a busy machine it would leave the
  // kernel's queue of connections, and a friend in it, waiting; but the game's thread, waking for
  // its frame, never waits for it.
  pthread_setname_np(pthread_self(), kThreadName);
  const sched_param batch{};
  sched_setscheduler(0, SCHED_BATCH, &batch);
  std::vector<pollfd> fds;
  for (;;) {
    bool queued = false;
    fds.clear();
    fds.push_back({stopFd_, POLLIN, 0});
    fds.push_back({listenFd_, POLLIN, 0});
    for (const Pending& p : pending_) {
      queued = queued || p.stage == Stage::kQueued;
      // A proven one is not read again: what comes after the proof is the game's.
      fds.push_back({p.fd, short(p.stage == Stage::kProven ? POLLRDHUP : POLLIN | POLLRDHUP), 0});
    }
    const int wait = queued ? 0 : pending_.empty() ? -1 : kLookMilliseconds;
    const int ready = ::poll(fds.data(), fds.size(), wait);
    if (ready < 0 && errno != EINTR) return;
    if (fds[0].revents) return;
    std::lock_guard gate(forkGate);
    const Clock::time_point now = Clock::now();
    lookAtHandOver();
    const size_t before = pending_.size();
    for (size_t i = 0; i < before; i++)
      if (!pending_[i].done && fds[i + 2].revents) judge(pending_[i], now);
    if (fds[1].revents & POLLIN) acceptSome(now);
    answerQueued(now);
    handOverWaiting();
    closeExpired(now);
    pending_.erase(std::remove_if(pending_.begin(), pending_.end(), [](const Pending& p) { return p.done; }),
                   pending_.end());
    answers_.erase(std::remove_if(answers_.begin(), answers_.end(),
                                  [now](const Answered& a) { return now - a.made > kHandshakeTime; }),
                   answers_.end());
    waiting_ = pending_.size();
  }
}

// What the kernel has queued, a round's worth: most hellos are in by the time they are taken, and
// are judged at once. Past capacity, each one taken in makes room by closing one.
void PeerDoor::acceptSome(Clock::time_point now) {
  for (size_t taken = 0; taken < kAcceptsPerRound; taken++) {
    sockaddr_in from{};
    socklen_t length = sizeof from;
    const int fd = ::accept4(listenFd_, reinterpret_cast<sockaddr*>(&from), &length, SOCK_CLOEXEC | SOCK_NONBLOCK);
    if (fd < 0) return;  // none waiting, or out of descriptors: the rest wait in the backlog
    Pending& p = pending_.emplace_back();
    p.fd = fd;
    p.address = from.sin_family == AF_INET ? from.sin_addr.s_addr : 0;
    p.session = makeSession_();
    p.opened = p.since = now;
    p.share = &unproven_[p.address];
    ++*p.share;
    alive_++;
    judge(p, now);
    if (alive_ > capacity_) drop(*victim(now));
  }
}

// Reset, not closed (peer_door.h).
void PeerDoor::drop(Pending& p) {
  const linger now{1, 0};
  setsockopt(p.fd, SOL_SOCKET, SO_LINGER, &now, sizeof now);
  ::close(p.fd);
  settle(p);
}

void PeerDoor::settle(Pending& p) {
  p.done = true;
  alive_--;
  if (--*p.share > 0) return;
  if (p.stage == Stage::kHello) unproven_.erase(p.address);
  else vouched_.erase(p.session->peer().ConvertToUint64());
}

void PeerDoor::judge(Pending& p, Clock::time_point now) {
  // Proven, and looked at only for its end: it ended or failed.
  if (p.stage == Stage::kProven) return drop(p);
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
    if (p.session->open(plain, size)) return prove(p, now);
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
  if (--*p.share == 0) unproven_.erase(p.address);
  const CSteamID id = p.session->peer();
  p.share = &vouched_[id.ConvertToUint64()];
  ++*p.share;
  p.stage = Stage::kQueued;
  if (*p.share > kVouchedPerFriend) {
    // Copies of his hellos, or his own handshakes in a loop, hold no more than their share.
    Pending* first = nullptr;
    for (Pending& q : pending_)
      if (!q.done && q.stage != Stage::kHello && q.session->peer() == id && (!first || goesBefore(q, *first, now)))
        first = &q;
    drop(*first);
    if (p.done) return;
  }
  if (const HelloAnswer* answer = answerFor(*p.session)) return reply(p, *answer, now);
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

// Proofs of one round share its time: among them, pending_'s order is the order they were judged.
void PeerDoor::prove(Pending& p, Clock::time_point now) {
  p.stage = Stage::kProven;
  p.since = now;
}

void PeerDoor::handOver(Pending& p) {
  // A friend who closed behind his proof (one who loops his handshakes, it may be) has nothing
  // left for the game.
  char next = 0;
  if (::recv(p.fd, &next, 1, MSG_PEEK | MSG_DONTWAIT) == 0) return drop(p);
  if (!p.session->reader().grow()) return drop(p);
  handedOver_.push_back(p.session->peer().ConvertToUint64());
  settle(p);
  std::lock_guard guard(lock_);
  passed_.push_back({p.fd, p.address, std::move(p.session), p.opened});
}

// Which of two connections goes first when room is needed (the order is told in peer_door.h):
// those without a hello passed by their address's count, then by age, oldest first in a crowd and
// newest first among a friend's few attempts; then those with one by their friend's count, the
// earliest-made hello, the longest without a step.
bool PeerDoor::goesBefore(const Pending& a, const Pending& b, Clock::time_point now) {
  auto rank = [now](const Pending& p) {
    if (p.stage == Stage::kHello) {
      const Clock::duration age = now - p.opened;
      return std::tuple(true, *p.share, uint64_t(0), *p.share > kMaxConnectionsPerPeer ? age : -age);
    }
    return std::tuple(false, *p.share, ~p.session->helloTime(), now - p.since);
  };
  return rank(a) > rank(b);
}

// Looked for at each connection taken in past capacity: a pass over the door's connections that
// looks nothing up.
PeerDoor::Pending* PeerDoor::victim(Clock::time_point now) {
  Pending* best = nullptr;
  for (Pending& p : pending_)
    if (!p.done && (!best || goesBefore(p, *best, now))) best = &p;
  return best;
}

// A proven connection has finished its handshake: it waits for its friend's turn, however long the
// game's thread takes.
void PeerDoor::closeExpired(Clock::time_point now) {
  for (Pending& p : pending_)
    if (!p.done && p.stage != Stage::kProven && now - p.opened > kHandshakeTime) drop(p);
}

}  // namespace steamlocal
