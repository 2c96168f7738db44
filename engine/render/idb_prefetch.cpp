/*
 * Opens and walks image bank files on up to two worker threads, ahead of their use, with one Job
 * per requested name in a single process-wide Prefetch. Workers claim jobs in order under the lock
 * and run prepare, which opens the file, walks it and keeps any exception. takePrefetchedIdb finds
 * the first job of that name not yet taken, runs it on the calling thread if no worker has claimed
 * it, waits for it to be done and moves the result out. end stops and joins the workers and
 * releases every result left behind.
 */
#include "engine/render/idb_prefetch.h"

#include "engine/memory/memory.h"
#include "engine/render/idb_check.h"

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <system_error>
#include <thread>

// Blocks still held in `inflated` are ones nobody took over; a taker clears the vector after
// moving them out.
void PrefetchedIdb::release()
{
    if (file && opened)
        file->close();
    file.reset();
    opened = 0;
    for (unsigned char* block : inflated)
        memFree(block, 0);
    inflated.clear();
    checked = false;
}

namespace {

constexpr int prefetchWorkers = 2;

struct Job {
    std::string name;
    bool keepPixels = true;
    bool claimed = false, done = false, taken = false;
    PrefetchedIdb result;
};

struct Prefetch {
    std::vector<std::unique_ptr<Job>> jobs;
    size_t next = 0;
    std::vector<std::thread> workers;
    std::mutex lock;
    std::condition_variable finished;
    std::atomic<bool> stop{false};

    ~Prefetch() { end(); }

    void prepare(Job& job)
    {
        PrefetchedIdb& r = job.result;
        try {
            r.file = std::make_unique<tv_file>();
            r.opened = r.file->openForRead(job.name.c_str());
            if (r.opened)
                r.checked = walkIdbFile(*r.file, job.name.c_str(), r.inflated, r.failure, job.keepPixels);
        } catch (...) {
            r.thrown = std::current_exception();
        }
        // done is set under the lock, so a taker waiting on `finished` cannot miss the
        // notification between its check and its wait.
        std::lock_guard guard(lock);
        job.done = true;
        finished.notify_all();
    }

    void work()
    {
        for (;;) {
            Job* job = nullptr;
            {
                std::lock_guard guard(lock);
                // Jobs a taker claimed and ran itself are stepped over; stop makes a worker leave
                // before its next job, while one already in prepare finishes that job first.
                while (!stop && next < jobs.size() && !job) {
                    Job* j = jobs[next++].get();
                    if (!j->claimed) {
                        j->claimed = true;
                        job = j;
                    }
                }
            }
            if (!job)
                return;
            prepare(*job);
        }
    }

    void end()
    {
        stop = true;
        for (std::thread& t : workers) {
            // A fatal error raised on a worker ends the process from that thread.
            if (t.get_id() == std::this_thread::get_id())
                t.detach();
            else if (t.joinable())
                t.join();
        }
        workers.clear();
        for (auto& job : jobs)
            job->result.release();
        jobs.clear();
        next = 0;
    }
};

Prefetch prefetch;

} // namespace

void prefetchIdbFiles(const char* const* names, int count, const int* packedUntilDrawn)
{
    prefetch.end();
    prefetch.stop = false;
    for (int i = 0; i < count; i++) {
        auto job = std::make_unique<Job>();
        job->name = names[i] ? names[i] : "";
        // Without keepPixels the walk only checks the streams and keeps no pixels.
        job->keepPixels = !(packedUntilDrawn && packedUntilDrawn[i]);
        prefetch.jobs.push_back(std::move(job));
    }
    for (int i = 0; i < std::min(prefetchWorkers, count); i++) {
        try {
            prefetch.workers.emplace_back([] { prefetch.work(); });
        } catch (const std::system_error&) {
            break; // the main thread prepares what no worker claims
        }
    }
}

bool takePrefetchedIdb(const char* name, PrefetchedIdb& out)
{
    std::unique_lock guard(prefetch.lock);
    Job* job = nullptr;
    for (auto& j : prefetch.jobs)
        if (!j->taken && j->name == name) {
            job = j.get();
            break;
        }
    if (!job)
        return false;
    job->taken = true;
    if (!job->claimed) {
        job->claimed = true;
        guard.unlock();
        prefetch.prepare(*job);
        guard.lock();
    }
    // Waits for the job's done flag, whether a worker or this thread ran prepare.
    prefetch.finished.wait(guard, [job] { return job->done; });
    out.release();
    PrefetchedIdb& r = job->result;
    out.opened = r.opened;
    out.file = std::move(r.file);
    out.checked = r.checked;
    out.inflated = std::move(r.inflated);
    out.failure = std::move(r.failure);
    out.thrown = r.thrown;
    // Cleared after the move, so the job's own release in end has no file to close and nothing to
    // free.
    r.opened = 0;
    r.inflated.clear();
    return true;
}

void endIdbPrefetch() { prefetch.end(); }
