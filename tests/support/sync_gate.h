#pragma once
// A disk as slow as a test needs, through the Steam client's sync hook: the syncs of the files
// whose path holds a given part wait at a gate until the test opens it, or each take a set time.
// One gate at a time in a process; it is taken away (opened first) when it goes.
//
//   SyncGate gate("/stats/");              // closed
//   SteamUserStats()->StoreStats();        // returns; the writer waits at the gate
//   ASSERT_TRUE(gate.waitUntilHeld());
//   gate.open();
#include "steamworks/disk_files.h"

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <string>
#include <thread>

class SyncGate {
public:
    // The longest a sync waits at a closed gate: a call that wrongly waits for the gate then fails its
    // test instead of hanging it. Far longer than any right one takes.
    static constexpr std::chrono::seconds kLongestHold{60};

    explicit SyncGate(std::string pathPart, bool closed = true)
    {
        State& s = state();
        std::lock_guard<std::mutex> lock(s.mutex);
        s.part = std::move(pathPart);
        s.closed = closed;
        s.delay = std::chrono::milliseconds(0);
        s.held = s.passed = 0;
        steamlocal::setSyncHook(&SyncGate::atSync);
    }
    ~SyncGate()
    {
        open();
        steamlocal::setSyncHook(nullptr);
    }
    SyncGate(const SyncGate&) = delete;
    SyncGate& operator=(const SyncGate&) = delete;

    void open()
    {
        {
            std::lock_guard<std::mutex> lock(state().mutex);
            state().closed = false;
        }
        state().changed.notify_all();
    }
    void close()
    {
        std::lock_guard<std::mutex> lock(state().mutex);
        state().closed = true;
    }
    // Every sync that passes the gate takes this long first.
    void delayEach(std::chrono::milliseconds delay)
    {
        std::lock_guard<std::mutex> lock(state().mutex);
        state().delay = delay;
    }
    // Syncs waiting at the gate now, and those that went through it.
    int held() const { return counted(&State::held); }
    int passed() const { return counted(&State::passed); }
    // True once a sync waits at the gate; false after a deadline meant for a hang.
    bool waitUntilHeld() const
    {
        std::unique_lock<std::mutex> lock(state().mutex);
        return state().changed.wait_for(lock, kLongestHold, [] { return state().held > 0; });
    }

private:
    struct State {
        std::mutex mutex;
        std::condition_variable changed;
        std::string part;
        bool closed = false;
        std::chrono::milliseconds delay{0};
        int held = 0, passed = 0;
    };
    static State& state()
    {
        static State s;
        return s;
    }
    static int counted(int State::*field)
    {
        std::lock_guard<std::mutex> lock(state().mutex);
        return state().*field;
    }
    static void atSync(const std::string& path)
    {
        std::unique_lock<std::mutex> lock(state().mutex);
        if (path.find(state().part) == std::string::npos)
            return;
        state().held++;
        state().changed.notify_all();
        state().changed.wait_for(lock, kLongestHold, [] { return !state().closed; });
        state().held--;
        const auto delay = state().delay;
        lock.unlock();
        std::this_thread::sleep_for(delay);
        lock.lock();
        state().passed++;
        state().changed.notify_all();
    }
};
