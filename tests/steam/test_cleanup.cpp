// After every test: the client is shut down and stray children are ended, so that one failed
// assertion cannot leak a running client or process into the next test.
#include "tests/steam/steam_test_support.h"

namespace {
struct Cleanup : ::testing::EmptyTestEventListener {
  void OnTestEnd(const ::testing::TestInfo&) override {
    SteamAPI_Shutdown();
    for (pid_t pid : std::vector<pid_t>(steamtest::liveChildren())) {
      kill(pid, SIGKILL);
      steamtest::waitChild(pid);
    }
  }
};

const bool g_registered = [] {
  ::testing::UnitTest::GetInstance()->listeners().Append(new Cleanup);
  return true;
}();
}  // namespace
