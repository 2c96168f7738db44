// fatalError routed to the desktop's message box: with no display the text reaches stderr once.
#include <gtest/gtest.h>

#include <cstdlib>

#include "engine/memory/fatal.h"
#include "engine/platform/message_box.h"

namespace {

TEST(FatalMessageBox, WithoutADisplayTheTextIsWrittenOnceAndTheProcessEnds) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(
      {
        unsetenv("DISPLAY");
        installFatalMessageBox();
        fatalError("Excediendo el m\xE1ximo");
      },
      ::testing::ExitedWithCode(255), "^App error: Excediendo el m\xC3\xA1ximo\n$");
}

}  // namespace
