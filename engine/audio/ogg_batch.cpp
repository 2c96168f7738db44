/*
 * Runs a batch of Ogg decodes in parallel. start() records one job per path, orders the jobs
 * largest file first and launches worker threads, which claim jobs in that order under lock_.
 * take() hands a job's result to the caller, decoding it on the calling thread when no worker has
 * claimed it. finish() sets stop_, joins the workers and frees the results nobody took. The
 * claimed, done and taken flags of a job change only while lock_ is held, and finished_ wakes
 * take() whenever a decode completes.
 */
#include "engine/audio/ogg_batch.h"

#include <sys/stat.h>

#include <algorithm>
#include <system_error>

void OggBatch::start(const char* const* paths, int count, int workers) {
  // Workers of an earlier batch are joined before its jobs are cleared and replaced; this also
  // resets nextInOrder_.
  finish();
  // finish() leaves stop_ true, so it must be cleared before new workers can claim anything.
  stop_ = false;
  for (int i = 0; i < count; ++i) {
    auto job = std::make_unique<Job>();
    job->path = paths[i] ? paths[i] : "";
    struct stat info;
    // A path that cannot be stat'ed keeps fileBytes 0 and sorts among the last.
    if (stat(job->path.c_str(), &info) == 0) job->fileBytes = static_cast<long>(info.st_size);
    order_.push_back(job.get());
    jobs_.push_back(std::move(job));
  }
  // Equal sizes keep list order: sizes 3, 9, 3 give the order 9, then the first 3, then the third.
  std::stable_sort(order_.begin(), order_.end(), [](const Job* a, const Job* b) { return a->fileBytes > b->fileBytes; });
  // No more threads than jobs; a count of zero or a negative workers value starts none.
  workers = std::min(workers, count);
  for (int i = 0; i < workers; ++i) {
    try {
      workers_.emplace_back([this] { work(); });
    } catch (const std::system_error&) {
      break;  // fewer helpers: take() decodes what no worker claims
    }
  }
}

// nextInOrder_ only moves forward, so each entry is looked at once; jobs that take() claimed are
// skipped, and nullptr means every job is claimed.
OggBatch::Job* OggBatch::claimNext() {
  while (nextInOrder_ < order_.size()) {
    Job* job = order_[nextInOrder_++];
    if (!job->claimed) {
      job->claimed = true;
      return job;
    }
  }
  return nullptr;
}

void OggBatch::decode(Job& job) {
  DecodedOgg result;
  // Decoding runs outside the lock, so several files decode at once, and stop_ lets finish() cut a
  // long decode short.
  decodeOggFile(job.path.c_str(), result, &stop_);
  // The result and done are published together under lock_, so take()'s wait predicate sees both.
  std::lock_guard guard(lock_);
  job.result = result;
  job.done = true;
  finished_.notify_all();
}

void OggBatch::work() {
  for (;;) {
    Job* job;
    {
      std::lock_guard guard(lock_);
      // Once stop_ is set no new job is claimed, so finish() waits only for decodes already
      // running.
      job = stop_ ? nullptr : claimNext();
    }
    if (!job) return;
    decode(*job);
  }
}

bool OggBatch::take(const char* path, DecodedOgg& out) {
  std::unique_lock guard(lock_);
  Job* job = nullptr;
  // The first untaken match is used, so a path listed twice is served twice, in list order.
  for (auto& j : jobs_)
    if (!j->taken && j->path == path) {
      job = j.get();
      break;
    }
  if (!job) return false;
  job->taken = true;
  // An unclaimed job is decoded right here, with the lock released so that workers can keep
  // claiming.
  if (!job->claimed) {
    job->claimed = true;
    guard.unlock();
    decode(*job);
    guard.lock();
  }
  // Waits for a worker's decode; after a local decode done is already true and this returns at
  // once.
  finished_.wait(guard, [job] { return job->done; });
  out = job->result;
  // The samples block now belongs to out; emptying the job's record keeps finish() from freeing
  // it.
  job->result = DecodedOgg{};
  return true;
}

void OggBatch::finish() {
  stop_ = true;
  for (std::thread& t : workers_) {
    // A fatal error raised on a worker ends the process from that thread; it cannot wait for
    // itself.
    if (t.get_id() == std::this_thread::get_id())
      t.detach();
    else if (t.joinable())
      t.join();
  }
  workers_.clear();
  // Results that were taken were emptied by take(), so only the untaken ones are freed here.
  for (auto& job : jobs_) job->result.release();
  jobs_.clear();
  order_.clear();
  nextInOrder_ = 0;
}
