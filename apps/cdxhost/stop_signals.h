// A run stopped from the terminal or told to end (SIGINT, SIGTERM, SIGHUP) leaves only what was
// there before: the temporary file it is writing is removed, then it ends as the signal ends it.
#pragma once

#include <signal.h>

#include <string>

namespace stopsignals {

// From now on until keepOnStop, a stop removes the file at path.
void removeOnStop(const std::string& path);
void keepOnStop();

// Holds the stop signals back while it lives (a file made and not yet marked for removal), and
// lets them come after.
class HeldBack {
 public:
  HeldBack();
  ~HeldBack();
  HeldBack(const HeldBack&) = delete;
  HeldBack& operator=(const HeldBack&) = delete;

 private:
  sigset_t before_;
};

}  // namespace stopsignals
