// Shared helpers of the Steam client tests: a fresh root per test, child processes, and
// pumping callbacks until something happens (bounded by iterations, never asserted on time).
#pragma once
#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <functional>
#include <string>
#include <thread>

#include "steamworks/client.h"
#include "steamworks/disk_files.h"
#include "steamworks/profile.h"
#include "steamworks/steam_api.h"
#include "tests/support/child_process.h"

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

// Runs child body as the given Steam user to its end and returns its exit code (-1, and a failure
// naming the body, when it does not end within the deadline).
inline int runChild(const std::string& user, const ChildBody& body, const std::vector<ChildArg>& args = {},
                    const std::source_location& where = std::source_location::current()) {
  Child child;
  if (!child.start(body, {steamUser(user)}, args, where)) return -1;
  return child.wait(std::string(body.name) + " as " + user + " to end", kProcessDeadlineSeconds, where);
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

// Runs a shell command line; returns its exit code (-1 when it did not end within the deadline)
// and fills what it wrote to its standard output.
inline int shell(const std::string& command, std::string* output = nullptr,
                 const std::source_location& where = std::source_location::current()) {
  std::string out;
  const int code = runCapturingOutput({.program = "/bin/sh", .args = {"-c", command}}, out, "the end of: " + command,
                                      kProcessDeadlineSeconds, where);
  if (output) *output = out;
  return code;
}

// A small tmpfs mounted on a folder for a test's span, to fill up and so fail writes for want of
// room. Only root may mount one: mounted is false elsewhere. Unmounted (lazily) at its end.
struct SmallTmpfs {
  explicit SmallTmpfs(const std::string& folder)
      : folder(folder), mounted(shell("mount -t tmpfs -o size=256k tmpfs " + folder + " 2>/dev/null") == 0) {}
  ~SmallTmpfs() {
    if (mounted) shell("umount -l " + folder);
  }
  SmallTmpfs(const SmallTmpfs&) = delete;
  SmallTmpfs& operator=(const SmallTmpfs&) = delete;
  // Fills it with one file, up to the last block.
  void fill() const { shell("dd if=/dev/zero of=" + folder + "/filler bs=4k 2>/dev/null"); }
  // Removes what fill wrote.
  bool makeRoom() const { return steamlocal::removeFile(folder + "/filler"); }

  const std::string folder;
  const bool mounted;
};

// Runs steamctl with the current root; returns its exit code and fills its standard output and
// error, in the order written.
inline int steamctl(const std::string& arguments, std::string* output = nullptr,
                    const std::source_location& where = std::source_location::current()) {
  return shell(steamctlPath() + " " + arguments + " 2>&1", output, where);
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

// Waits for a count that another thread or process raises to reach target, with a deadline for a
// count that has stopped rising, not for one that rises slowly (a loaded machine, the sanitizers).
inline bool waitForCount(const std::function<long()>& count, long target) {
  constexpr auto kStalled = std::chrono::seconds(30);
  long seen = count();
  auto lastRise = std::chrono::steady_clock::now();
  while (seen < target) {
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
    const long now = count();
    if (now != seen) {
      seen = now;
      lastRise = std::chrono::steady_clock::now();
    } else if (std::chrono::steady_clock::now() - lastRise > kStalled) {
      return false;
    }
  }
  return true;
}

}  // namespace steamtest

