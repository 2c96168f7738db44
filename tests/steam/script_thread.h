#pragma once
// The thread a test script (a flood, a crowd, a name server) runs on: started with the script's
// loop, which goes on while running(); stopped and joined before the script goes.

#include <atomic>
#include <thread>
#include <utility>

namespace steamtest {

class ScriptThread {
 public:
  ScriptThread() = default;
  ScriptThread(const ScriptThread&) = delete;
  ScriptThread& operator=(const ScriptThread&) = delete;
  ~ScriptThread() { stop(); }
  template <class Loop>
  void start(Loop loop) {
    running_ = true;
    thread_ = std::thread(std::move(loop));
  }
  void stop() {
    running_ = false;
    if (thread_.joinable()) thread_.join();
  }
  bool running() const { return running_; }

 private:
  std::atomic<bool> running_{false};
  std::thread thread_;
};

}  // namespace steamtest
