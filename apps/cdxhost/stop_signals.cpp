#include "apps/cdxhost/stop_signals.h"

#include <unistd.h>

#include <atomic>
#include <climits>
#include <csignal>
#include <cstring>

namespace stopsignals {

namespace {

constexpr int kStopSignals[] = {SIGINT, SIGTERM, SIGHUP};

char gPath[PATH_MAX];
volatile sig_atomic_t gArmed = 0;

sigset_t stopSet() {
  sigset_t set;
  sigemptyset(&set);
  for (const int number : kStopSignals) sigaddset(&set, number);
  return set;
}

void onStop(int number) {
  if (gArmed != 0) unlink(gPath);
  // Ends as the signal would have ended it, so that whoever waits sees the signal.
  std::signal(number, SIG_DFL);
  raise(number);
}

void install() {
  static bool installed = false;
  if (installed) return;
  installed = true;
  for (const int number : kStopSignals) {
    struct sigaction now{};
    // A run told to ignore a signal (nohup) goes on ignoring it.
    if (sigaction(number, nullptr, &now) != 0 || now.sa_handler == SIG_IGN) continue;
    struct sigaction handler{};
    handler.sa_handler = onStop;
    handler.sa_mask = stopSet();
    sigaction(number, &handler, nullptr);
  }
}

}  // namespace

void removeOnStop(const std::string& path) {
  install();
  gArmed = 0;
  std::atomic_signal_fence(std::memory_order_seq_cst);
  if (path.size() >= sizeof gPath) return;
  std::memcpy(gPath, path.c_str(), path.size() + 1);
  std::atomic_signal_fence(std::memory_order_seq_cst);
  gArmed = 1;
}

void keepOnStop() { gArmed = 0; }

HeldBack::HeldBack() {
  const sigset_t stops = stopSet();
  sigprocmask(SIG_BLOCK, &stops, &before_);
}

HeldBack::~HeldBack() { sigprocmask(SIG_SETMASK, &before_, nullptr); }

}  // namespace stopsignals
