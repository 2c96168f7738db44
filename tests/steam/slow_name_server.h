// A machine whose name server is slow, for a game whose friend goes by a host name: a program
// re-run by unshare in mount and network namespaces of its own, where /etc/resolv.conf names
// 127.0.0.1, and there a name server on UDP port 53 that holds each question as long as it is
// told to (or until released) before it answers. No test framework inside: the bench uses it too.
#pragma once
#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <strings.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "tests/support/process.h"
#include "tests/steam/script_thread.h"

namespace steamtest {

// Set in the program run inside the namespaces.
constexpr const char* kInsideNameNamespace = "LUMA_SLOW_NAME_SERVER";

inline bool insideNameNamespace() { return std::getenv(kInsideNameNamespace) != nullptr; }

// A resolv.conf naming the local name server alone: `attempts` tries of `timeoutSeconds` each.
inline bool writeResolvConf(const std::string& path, int timeoutSeconds, int attempts = 1) {
  std::ofstream out(path);
  out << "nameserver 127.0.0.1\noptions timeout:" << timeoutSeconds << " attempts:" << attempts << "\n";
  return bool(out.flush());
}

// `program args` inside new mount and network namespaces (a user namespace too, unless root)
// where `resolvConf` stands for /etc/resolv.conf and loopback is up.
inline ProcessSpec inNameNamespace(const std::string& resolvConf, const std::string& program,
                                   const std::vector<std::string>& args) {
  ProcessSpec spec{.program = "unshare", .environment = {std::string(kInsideNameNamespace) + "=1"}};
  spec.args = {"--mount", "--net"};
  if (geteuid() != 0) spec.args.insert(spec.args.end(), {"--user", "--map-root-user"});
  spec.args.insert(spec.args.end(), {"sh", "-c", "mount --bind \"$1\" /etc/resolv.conf && ip link set lo up && shift && exec \"$@\"",
                                     "sh", resolvConf, program});
  spec.args.insert(spec.args.end(), args.begin(), args.end());
  return spec;
}

// Whether this machine lets such namespaces be made (containers and hardened kernels may refuse).
inline bool nameNamespaceAllowed(const std::string& resolvConf) {
  ProcessSpec spec = inNameNamespace(resolvConf, "true", {});
  spec.output = spec.errors = "/dev/null";
  Process probe;
  return probe.start(spec) && probe.wait("a trial of unshare --mount --net", 30) == 0;
}

// The path of the running program, to run it again inside.
inline std::string thisProgram() {
  char self[4096];
  const ssize_t n = readlink("/proc/self/exe", self, sizeof self - 1);
  return std::string(self, size_t(n > 0 ? n : 0));
}

// Answers `name`'s A question with 127.0.0.1 (any other question: no such name), each answer held
// `delay` after the question came, or until released when the delay is negative.
class SlowNameServer {
 public:
  explicit SlowNameServer(std::string name) : name_(std::move(name)) {}
  ~SlowNameServer() { stop(); }
  // False when port 53 cannot be had (outside a namespace of our own, say).
  bool start() {
    fd_ = socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    sockaddr_in at{};
    at.sin_family = AF_INET;
    at.sin_port = htons(53);
    at.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (fd_ < 0 || bind(fd_, reinterpret_cast<sockaddr*>(&at), sizeof at) != 0) return false;
    loop_.start([this] { run(); });
    return true;
  }
  void stop() {
    loop_.stop();
    if (fd_ >= 0) close(fd_);
    fd_ = -1;
  }
  void holdFor(std::chrono::milliseconds delay) { delayMs_ = long(delay.count()); }
  void holdUntilReleased() { delayMs_ = -1; }
  // Questions held so far are answered now; later ones as holdFor says.
  void release(std::chrono::milliseconds delay = {}) {
    delayMs_ = long(delay.count());
    releaseAll_ = true;
  }
  std::atomic<long> questions{0}, addressesGiven{0};

 private:
  struct Held {
    std::vector<unsigned char> question;
    sockaddr_in from{};
    bool forever = false;
    std::chrono::steady_clock::time_point due;
  };
  void run() {
    std::vector<Held> held;
    unsigned char buf[512];
    while (loop_.running()) {
      pollfd p{fd_, POLLIN, 0};
      if (::poll(&p, 1, 5) > 0) {
        Held h;
        socklen_t length = sizeof h.from;
        const ssize_t n = recvfrom(fd_, buf, sizeof buf, 0, reinterpret_cast<sockaddr*>(&h.from), &length);
        if (n >= 12) {
          questions++;
          h.question.assign(buf, buf + n);
          const long delay = delayMs_;
          h.forever = delay < 0;
          h.due = std::chrono::steady_clock::now() + std::chrono::milliseconds(delay < 0 ? 0 : delay);
          held.push_back(std::move(h));
        }
      }
      const bool all = releaseAll_.exchange(false);
      const auto now = std::chrono::steady_clock::now();
      for (size_t i = 0; i < held.size();) {
        if (all || (!held[i].forever && now >= held[i].due)) {
          answer(held[i]);
          held.erase(held.begin() + long(i));
        } else {
          i++;
        }
      }
    }
  }
  // The question's name, dotted, and where its type begins; empty when it is malformed.
  static std::string questionName(const std::vector<unsigned char>& q, size_t& end) {
    std::string name;
    size_t at = 12;
    while (at < q.size() && q[at] != 0) {
      const size_t label = q[at];
      if (label > 63 || at + 1 + label > q.size()) return {};
      if (!name.empty()) name += '.';
      name.append(reinterpret_cast<const char*>(&q[at + 1]), label);
      at += 1 + label;
    }
    end = at + 1;
    return end + 4 <= q.size() ? name : std::string();
  }
  void answer(const Held& h) {
    size_t end = 0;
    const std::string name = questionName(h.question, end);
    if (name.empty()) return;
    const bool a = h.question[end] == 0 && h.question[end + 1] == 1;
    const bool ours = strcasecmp(name.c_str(), name_.c_str()) == 0;
    std::vector<unsigned char> reply(h.question.begin(), h.question.begin() + long(end + 4));
    reply[2] = 0x81;                        // an answer to a recursive question
    reply[3] = ours ? 0x80 : 0x83;          // recursion available; no such name unless ours
    reply[4] = 0, reply[5] = 1;             // one question
    reply[6] = 0, reply[7] = ours && a;     // its answer, for an A question about our name
    reply[8] = reply[9] = reply[10] = reply[11] = 0;
    if (ours && a) {
      const unsigned char record[] = {0xc0, 0x0c, 0, 1, 0, 1, 0, 0, 0, 0, 0, 4, 127, 0, 0, 1};
      reply.insert(reply.end(), record, record + sizeof record);
    }
    sendto(fd_, reply.data(), reply.size(), 0, reinterpret_cast<const sockaddr*>(&h.from), sizeof h.from);
    addressesGiven += ours && a;
  }

  std::string name_;
  int fd_ = -1;
  std::atomic<long> delayMs_{0};
  std::atomic<bool> releaseAll_{false};
  ScriptThread loop_;
};

}  // namespace steamtest
