#pragma once
#include <atomic>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "engine/audio/ogg_decode.h"

// Decodes a list of Ogg files on worker threads, so that loading a set of sounds takes about the
// time of the largest rather than of all of them. The slots are still filled one by one, in their
// order, on the main thread: take() hands each file's result over, waiting for it when a worker
// is still on it, or decoding it right there when none has begun it.
class OggBatch {
 public:
  OggBatch() = default;
  ~OggBatch() { finish(); }
  OggBatch(const OggBatch&) = delete;
  OggBatch& operator=(const OggBatch&) = delete;

  // Ends any earlier batch, then starts decoding these files (the paths are copied).
  void start(const char* const* paths, int count, int workers);
  // The result for the first untaken entry of this path, moved into `out`; false when the batch
  // has no such entry (the caller then decodes the file itself).
  bool take(const char* path, DecodedOgg& out);
  // Stops the workers and gives back every result that was not taken.
  void finish();
  bool active() const { return !jobs_.empty(); }

 private:
  struct Job {
    std::string path;
    long fileBytes = 0;
    bool claimed = false;
    bool done = false;
    bool taken = false;
    DecodedOgg result;
  };
  void work();
  void decode(Job& job);
  Job* claimNext();  // under lock_

  std::vector<std::unique_ptr<Job>> jobs_;
  std::vector<Job*> order_;  // largest files first, so the last one to finish is a small one
  size_t nextInOrder_ = 0;
  std::vector<std::thread> workers_;
  std::mutex lock_;
  std::condition_variable finished_;
  std::atomic<bool> stop_{false};
};
