// Helpers of the engine's Steam service tests: a fresh tv_gaming on a fresh root, fatal errors
// that throw, tracked memory that must all come back, and a pump for the per-frame call.
#pragma once
#include <memory>

#include "engine/files/file.h"
#include "engine/memory/fatal_test_hook.h"
#include "engine/memory/memory.h"
#include "engine/steam/gaming.h"
#include "tests/steam/steam_test_support.h"

class SteamServicesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    installThrowingFatalHook();
    root = steamtest::freshRoot(::testing::UnitTest::GetInstance()->current_test_info()->name());
    liveBefore = memLiveCount();
    g = std::make_unique<tv_gaming>();
    g->waitMs = [](int) {};
  }
  void TearDown() override {
    SteamAPI_Shutdown();
    g.reset();
    EXPECT_EQ(memLiveCount(), liveBefore) << "tracked blocks leaked";
  }
  void startAs(const char* user) {
    SteamAPI_Shutdown();
    steamtest::useUser(user);
    ASSERT_TRUE(SteamAPI_Init()) << SteamAPI_LastInitError();
  }
  // Frames until the synchronisation reports finished; the number of times it said 6.
  int syncToEnd(const char* folder = "workshop") {
    g->startWorkshopSync(folder);
    int finished = 0;
    for (int frame = 0; frame < 2000 && g->workshop.syncState != 0; frame++) {
      g->runCallbacks();
      if (g->getSyncStatus() == 6) finished++;
    }
    return finished;
  }
  // Frames until the upload leaves its running state (the client's writer stores it meanwhile),
  // bounded for a hung client, not a slow one.
  int uploadToEnd() {
    int state = 1;
    for (int frame = 0; frame < 20000 && (state == 1 || state == 6); frame++) {
      g->runCallbacks();
      state = g->getUploadStatus();
      if (state == 1 || state == 6) usleep(1000);
    }
    return state;
  }
  std::string cloudText(const char* name) {
    tv_file file;
    if (!g->cloudRead(name, &file)) return "<missing>";
    std::string text(size_t(file.size()), '\0');
    file.read(text.data(), file.size());
    file.close();
    return text;
  }
  bool writeCloud(const char* name, const std::string& text) {
    return SteamRemoteStorage()->FileWrite(name, text.data(), int32_t(text.size()));
  }

  std::string root;
  int liveBefore = 0;
  std::unique_ptr<tv_gaming> g;
};
