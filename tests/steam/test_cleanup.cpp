// After every test the client is shut down, so that one failed assertion cannot leak a running
// client into the next test (the children a test started end with it, killed as their Child goes).
#include "tests/steam/steam_test_support.h"

namespace {
struct Cleanup : ::testing::EmptyTestEventListener {
  void OnTestEnd(const ::testing::TestInfo&) override { SteamAPI_Shutdown(); }
};

const bool g_registered = [] {
  ::testing::UnitTest::GetInstance()->listeners().Append(new Cleanup);
  return true;
}();
}  // namespace
