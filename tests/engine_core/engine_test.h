#pragma once

#include <gtest/gtest.h>

#include "engine/files/file.h"
#include "engine/memory/fatal_test_hook.h"
#include "engine/memory/memory.h"

// Fatal errors throw instead of ending the test program, and every test must give back all the
// tracked blocks it took.
class EngineTest : public ::testing::Test {
 protected:
  void SetUp() override {
    installThrowingFatalHook();
    tv_fileHard::initAppDataPath();  // kept for the run: not a leak of the test's
    liveBefore_ = memLiveCount();
  }
  void TearDown() override {
    tv_fileHard::setWritableProbe(nullptr);
    EXPECT_EQ(memLiveCount(), liveBefore_) << "tracked blocks leaked";
  }

 private:
  int liveBefore_ = 0;
};
