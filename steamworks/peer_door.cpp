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

namespace steamlocal {

namespace {
// How often waiting connections are looked at for their deadlines when nothing happens.
constexpr int kLookMilliseconds = 100;
// Connections taken in a round at most: strangers who come faster than the door takes them in
// must not keep it from judging those already in, nor from its clocks.
constexpr size_t kAcceptsPerRound = 64;
constexpr int kNiceness = 10;

// The door allocates as it takes connections in. A fork() in the middle of that would hand the
// child an allocator locked by a thread it does not have (under the sanitizers' allocators at
// least), so a fork waits for the door's round to end.
std::mutex forkGate;

void holdRoundsAcrossForks() {
  static std::once_flag registered;
  std::call_once(registered, [] {
    pthread_atfork([] { forkGate.lock(); }, [] { forkGate.unlock(); }, [] { forkGate.unlock(); });
  });
}
}  // namespace

PeerDoor::PeerDoor(int listenFd, SessionMaker makeSession) : listenFd_(listenFd), makeSession_(std::move(makeSession)) {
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
  for (Pending& p : pending_) ::close(p.fd);
  for (Passed& p : passed_) ::close(p.fd);
  if (stopFd_ >= 0) ::close(stopFd_);
}

void PeerDoor::take(std::vector<Passed>& into) {
  into.clear();
  std::lock_guard guard(lock_);
  into.swap(passed_);
}

void PeerDoor::run() {
  // Strangers knocking as fast as they can cost this thread, never the game's: where both want a
  // core, the game's thread wins.
  pthread_setname_np(pthread_self(), kThreadName);
  setpriority(PRIO_PROCESS, pid_t(gettid()), kNiceness);
  std::vector<pollfd> fds;
  for (;;) {
    fds.clear();
    fds.push_back({stopFd_, POLLIN, 0});
    // With no room the rest wait in the kernel's queue, unwatched till room is made.
    fds.push_back({pending_.size() < kMaxWaiting ? listenFd_ : -1, POLLIN, 0});
    for (const Pending& p : pending_) fds.push_back({p.fd, POLLIN, 0});
    const int ready = ::poll(fds.data(), fds.size(), pending_.empty() ? -1 : kLookMilliseconds);
    if (ready < 0 && errno != EINTR) return;
    if (fds[0].revents) return;
    std::lock_guard gate(forkGate);
    for (size_t i = 0; i < pending_.size(); i++)
      if (fds[i + 2].revents) judge(pending_[i]);
    if (fds[1].revents & POLLIN) acceptSome();
    trim(Clock::now());
    pending_.erase(std::remove_if(pending_.begin(), pending_.end(), [](const Pending& p) { return p.done; }),
                   pending_.end());
    waiting_ = pending_.size();
  }
}

// What the kernel has queued, a round's worth while there is room: most hellos are in by the
// time they are taken, and are judged at once.
void PeerDoor::acceptSome() {
  for (size_t taken = 0; taken < kAcceptsPerRound && pending_.size() < kMaxWaiting; taken++) {
    sockaddr_in from{};
    socklen_t length = sizeof from;
    const int fd = ::accept4(listenFd_, reinterpret_cast<sockaddr*>(&from), &length, SOCK_CLOEXEC | SOCK_NONBLOCK);
    if (fd < 0) return;  // none waiting, or out of descriptors: the rest wait in the backlog
    Pending p;
    p.fd = fd;
    p.address = from.sin_family == AF_INET ? from.sin_addr.s_addr : 0;
    p.session = makeSession_();
    p.opened = Clock::now();
    if (!judge(p)) pending_.push_back(std::move(p));
  }
}

bool PeerDoor::judge(Pending& p) {
  size_t room = 0;
  unsigned char* at = p.session->reader().space(room);
  const ssize_t n = room ? ::recv(p.fd, at, room, 0) : 0;
  if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR)) return false;
  if (n > 0) {
    p.session->reader().commit(size_t(n));
    FrameType type;
    uint64_t sequence = 0;
    const PeerSession::Step step = p.session->peek(type, sequence);
    if (step == PeerSession::kNeedMore) return false;
    if (step == PeerSession::kHello) {
      std::lock_guard guard(lock_);
      passed_.push_back({p.fd, p.address, std::move(p.session), p.opened});
      p.done = true;
      return true;
    }
  }
  // Closed, failed, or anything but a hello that passed: no answer, not a byte.
  ::close(p.fd);
  p.done = true;
  return true;
}

void PeerDoor::trim(Clock::time_point now) {
  for (Pending& p : pending_)
    if (!p.done && now - p.opened > kHandshakeTime) {
      ::close(p.fd);
      p.done = true;
    }
  // Over a limit, the oldest of the fullest address goes, among those that had time to speak.
  std::vector<Pending*> alive;
  for (Pending& p : pending_)
    if (!p.done) alive.push_back(&p);
  if (alive.size() <= kMaxHandshakesPerAddress) return;
  std::sort(alive.begin(), alive.end(), [](const Pending* a, const Pending* b) {
    return a->address != b->address ? a->address < b->address : a->opened < b->opened;
  });
  size_t total = alive.size();
  for (;;) {
    size_t bestCount = 0;
    Pending* oldest = nullptr;
    for (size_t start = 0; start < alive.size();) {
      size_t end = start, count = 0;
      Pending* first = nullptr;
      for (; end < alive.size() && alive[end]->address == alive[start]->address; end++) {
        if (alive[end]->done) continue;
        count++;
        if (!first && now - alive[end]->opened >= kFirstWordTime) first = alive[end];
      }
      if (first && count > bestCount) {
        bestCount = count;
        oldest = first;
      }
      start = end;
    }
    if (!oldest || (bestCount <= kMaxHandshakesPerAddress && total <= kMaxHandshakes)) return;
    ::close(oldest->fd);
    oldest->done = true;
    total--;
  }
}

}  // namespace steamlocal
