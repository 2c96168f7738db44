// The test driver program (steam_peer_driver) as another user's game, started as a Process (by
// exec; every wait for it has a deadline): its output into a log, its keep-alive setting and its
// open-file limit as given. Every driver mode ends by itself. No test framework inside: the bench
// uses it too.
#pragma once
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "tests/support/process.h"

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
  int openFiles = 0;                       // the open-file limit the game runs under, unless 0
};

// The driver as `user` of `root`; false (and the failure told) when it cannot start.
inline bool startDriver(Process& game, const std::string& root, const std::string& user,
                        const std::vector<std::string>& arguments, const std::string& log,
                        const DriverSettings& settings = {}) {
  ProcessSpec spec{.program = driverPath(),
                   .args = arguments,
                   .environment = {"LUMA_STEAM_ROOT=" + root, "LUMA_STEAM_USER=" + user},
                   .output = log,
                   .errors = log};
  if (settings.keepAliveMs) spec.environment.push_back("LUMA_STEAM_KEEPALIVE_MS=" + *settings.keepAliveMs);
  if (settings.openFiles > 0) {
    // The shell sets the limit, then becomes the driver.
    spec.args.insert(spec.args.begin(),
                     {"-c", "ulimit -n " + std::to_string(settings.openFiles) + " && exec \"$0\" \"$@\"", spec.program});
    spec.program = "sh";
  }
  return game.start(spec);
}

inline std::string readAll(const std::string& path) {
  std::ifstream in(path);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

}  // namespace steamtest
