// Shared helpers of the Steam client tests: a fresh root per test, child processes, and
// pumping callbacks until something happens (bounded by iterations, never asserted on time).
#pragma once
#include <gtest/gtest.h>
#include <poll.h>
#include <sys/wait.h>
#include <unistd.h>

#include <signal.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <functional>
#include <string>
#include <thread>

#include "steamworks/client.h"
#include "steamworks/disk_files.h"
#include "steamworks/profile.h"
#include "steamworks/steam_api.h"

namespace steamtest {

inline std::string freshRoot(const std::string& tag) {
  const char* base = std::getenv("LUMA_STEAM_ROOT");
  std::string root = std::string(base ? base : "/tmp/luma-steam-test") + "/" + tag + "-" + std::to_string(::getpid());
  steamlocal::removeTree(root);
  steamlocal::makeFolders(root);
  setenv("LUMA_STEAM_ROOT", root.c_str(), 1);
  return root;
}

inline void useUser(const std::string& name) { setenv("LUMA_STEAM_USER", name.c_str(), 1); }

// Children still running when a test ends (after a failed assertion) are killed then.
inline std::vector<pid_t>& liveChildren() {
  static std::vector<pid_t> pids;
  return pids;
}

// Runs body in a forked child as the given user; the child's exit code is body's result.
inline pid_t startChild(const std::string& user, const std::function<int()>& body) {
  fflush(nullptr);
  pid_t pid = fork();
  if (pid == 0) {
    steamlocal::dropInheritedClient();
    useUser(user);
    int code = 99;
    try {
      code = body();
    } catch (...) {
      code = 98;
    }
    _exit(code);
  }
  liveChildren().push_back(pid);
  return pid;
}

inline int waitChild(pid_t pid) {
  auto& live = liveChildren();
  live.erase(std::remove(live.begin(), live.end(), pid), live.end());
  int status = 0;
  if (waitpid(pid, &status, 0) != pid) return -1;
  return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

inline int runChild(const std::string& user, const std::function<int()>& body) {
  return waitChild(startChild(user, body));
}

// Pumps callbacks until done() holds; false after a generous bound (a hung peer, not a slow one).
inline bool pumpUntil(const std::function<bool()>& done, int maxRounds = 20000) {
  for (int i = 0; i < maxRounds; i++) {
    SteamAPI_RunCallbacks();
    if (done()) return true;
    usleep(1000);
  }
  return false;
}

// Counts the peer sessions the client reports failed.
struct FailureCounter {
  int count = 0;
  CCallback<FailureCounter, P2PSessionConnectFail_t> callback;
  FailureCounter() {
    callback.Bind(this, &FailureCounter::on);
    callback.Register();
  }
  ~FailureCounter() { callback.Unregister(); }
  void on(P2PSessionConnectFail_t*) { count++; }
};

inline std::string steamctlPath() {
  const char* build = std::getenv("LUMA_BUILD_DIR");
  return std::string(build ? build : ".") + "/apps/steamctl/steamctl";
}

// Runs a shell command line; returns its exit code and fills what it wrote to the pipe.
inline int shell(const std::string& command, std::string* output = nullptr) {
  FILE* p = popen(command.c_str(), "r");
  if (!p) return -1;
  std::string out;
  char buf[4096];
  size_t n;
  while ((n = fread(buf, 1, sizeof buf, p)) > 0) out.append(buf, n);
  int status = pclose(p);
  if (output) *output = out;
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// Runs steamctl with the current root; returns its exit code and fills its standard output and
// error, in the order written.
inline int steamctl(const std::string& arguments, std::string* output = nullptr) {
  return shell(steamctlPath() + " " + arguments + " 2>&1", output);
}

inline bool contains(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

// The profile of a user of the current root; a user that cannot be loaded fails the test.
inline steamlocal::Profile userProfile(const std::string& name) {
  steamlocal::Profile p;
  std::string error;
  EXPECT_TRUE(steamlocal::loadProfile(steamlocal::steamRoot(), name, p, error)) << error;
  return p;
}

// Waits for what another process does, with a deadline for a hung one, not a slow one.
inline bool waitFor(const std::function<bool()>& done) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
  while (!done()) {
    if (std::chrono::steady_clock::now() > deadline) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  return true;
}

}  // namespace steamtest

namespace steamtest {

// A one-way signal between a parent and a forked child.
struct Signal {
  int fds[2] = {-1, -1};
  Signal() { EXPECT_EQ(pipe(fds), 0); }
  ~Signal() {
    close(fds[0]);
    close(fds[1]);
  }
  void send() { EXPECT_EQ(write(fds[1], "x", 1), 1); }
  // False after a deadline meant for a hung or dead other side, not a slow one: a child that
  // exits early must fail the test, not hang it.
  bool wait(int seconds = 120) {
    pollfd ready{fds[0], POLLIN, 0};
    if (::poll(&ready, 1, seconds * 1000) != 1) return false;
    char c;
    return read(fds[0], &c, 1) == 1;
  }
  bool poll() {
    pollfd ready{fds[0], POLLIN, 0};
    if (::poll(&ready, 1, 0) != 1) return false;
    char c;
    return read(fds[0], &c, 1) == 1;
  }
};

}  // namespace steamtest
