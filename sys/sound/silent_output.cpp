/*
 * A background thread stands in for a sound card: it calls the pull callback against the steady
 * clock, taking exactly as many frames as the rate says have elapsed. start replaces any running
 * thread, stop sets stopping_ under the mutex, wakes the thread and joins it, and the destructor
 * stops.
 */
#include "sys/sound/silent_output.h"

#include <algorithm>
#include <chrono>

SilentOutput::~SilentOutput() { stop(); }

void SilentOutput::start(Pull pull, int rate) {
  stop();
  stopping_ = false;
  thread_ = std::thread([this, pull = std::move(pull), rate] { run(pull, rate); });
}

void SilentOutput::stop() {
  if (!thread_.joinable()) return;
  {
    std::lock_guard guard(mutex_);
    stopping_ = true;
  }
  wake_.notify_all();
  thread_.join();
}

void SilentOutput::run(Pull pull, int rate) {
  using Clock = std::chrono::steady_clock;
  constexpr uint32_t kChunk = 1024;
  std::vector<int16_t> scratch(kChunk * 2);
  const auto begin = Clock::now();
  uint64_t consumed = 0;
  std::unique_lock guard(mutex_);
  while (!stopping_) {
    // Wakes every 10 ms, or at once when stop notifies.
    wake_.wait_for(guard, std::chrono::milliseconds(10));
    if (stopping_) break;
    // The pull runs with the mutex released, so stop never waits on mixing to set stopping_.
    guard.unlock();
    auto elapsed = std::chrono::duration_cast<std::chrono::microseconds>(Clock::now() - begin);
    // Counted from begin rather than per wake, so rounding never accumulates. For example, 10,000
    // µs at 44,100 Hz gives 441 frames due.
    uint64_t due = static_cast<uint64_t>(elapsed.count()) * rate / 1000000;
    while (consumed < due) {
      // At most kChunk frames per pull, because scratch holds kChunk stereo frames (two samples
      // each).
      uint32_t frames = static_cast<uint32_t>(std::min<uint64_t>(kChunk, due - consumed));
      pull(scratch.data(), frames);
      consumed += frames;
    }
    guard.lock();
  }
}
