// The test driver program (steam_peer_driver) as another user's game: started by posix_spawn, never
// forked from a test whose threads run, its output into a log, waited for with a deadline. Every
// driver mode ends by itself. No test framework inside: the bench uses it too.
#pragma once
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

extern char** environ;

namespace steamtest {

// In the build tree: LUMA_BUILD_DIR's, as tests have it, or beside a program two folders down
// (bench/steam/...).
inline std::string driverPath() {
  if (const char* build = std::getenv("LUMA_BUILD_DIR")) return std::string(build) + "/tests/steam/steam_peer_driver";
  char self[4096];
  const ssize_t n = readlink("/proc/self/exe", self, sizeof self - 1);
  std::string path(self, size_t(n > 0 ? n : 0));
  return path.substr(0, path.rfind('/')) + "/../../tests/steam/steam_peer_driver";
}

struct DriverSettings {
  std::optional<std::string> keepAliveMs;  // LUMA_STEAM_KEEPALIVE_MS, when given
  int openFiles = 0;        // the open-file limit the game runs under, unless 0
};

// The driver as `user` of `root`; -1 when it cannot start.
inline pid_t spawnDriver(const std::string& root, const std::string& user, const std::vector<std::string>& arguments,
                         const std::string& log, const DriverSettings& settings = {}) {
  std::vector<std::string> args = {"env", "LUMA_STEAM_ROOT=" + root, "LUMA_STEAM_USER=" + user};
  if (settings.keepAliveMs) args.push_back("LUMA_STEAM_KEEPALIVE_MS=" + *settings.keepAliveMs);
  const std::string limit = settings.openFiles > 0 ? "ulimit -n " + std::to_string(settings.openFiles) + " && " : "";
  args.insert(args.end(), {"sh", "-c", limit + "exec \"$0\" \"$@\" >" + log + " 2>&1", driverPath()});
  args.insert(args.end(), arguments.begin(), arguments.end());
  std::vector<char*> argv;
  for (std::string& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  pid_t pid = -1;
  if (posix_spawnp(&pid, "env", nullptr, nullptr, argv.data(), environ) != 0) return -1;
  return pid;
}

// The driver's exit code; one still running after `limit` is killed, and -2 returned.
inline int waitDriver(pid_t pid, std::chrono::seconds limit) {
  const auto until = std::chrono::steady_clock::now() + limit;
  int status = 0;
  pid_t done = 0;
  while ((done = waitpid(pid, &status, WNOHANG)) == 0 && std::chrono::steady_clock::now() < until)
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  if (done == 0) {
    kill(pid, SIGKILL);
    waitpid(pid, &status, 0);
  }
  if (done != pid) return -2;
  return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

inline std::string readAll(const std::string& path) {
  std::ifstream in(path);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

}  // namespace steamtest
