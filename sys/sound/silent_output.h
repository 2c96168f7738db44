#pragma once
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

// Stands in for a sound card that is not there: pulls the mix at the device rate in real time
// and discards it, so that sounds start, play out and end as they would be heard.
class SilentOutput {
 public:
  using Pull = std::function<void(int16_t* out, uint32_t frames)>;
  ~SilentOutput();
  void start(Pull pull, int rate);
  void stop();

 private:
  void run(Pull pull, int rate);

  std::thread thread_;
  std::mutex mutex_;
  std::condition_variable wake_;
  bool stopping_ = false;
};
