#pragma once
// Another program holding a file's flock, as a player's tools would: flock(1), started by exec.
// With -F it runs its command in its own process, so that ending it (Process::kill) lets go of the
// lock and leaves nothing behind; the holder named in the system's lock table is its pid.

#include "tests/support/process.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <chrono>
#include <string>
#include <thread>

// True when some process holds an exclusive flock on the file.
inline bool fileIsLocked(const std::string& path)
{
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
    if (fd < 0)
        return false;
    const bool locked = ::flock(fd, LOCK_SH | LOCK_NB) != 0;
    ::close(fd);
    return locked;
}

// The name the system gives a process now ("sleep"), or "" once it is gone.
inline std::string processName(pid_t pid)
{
    std::string name;
    const int fd = ::open(("/proc/" + std::to_string(pid) + "/comm").c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return name;
    char text[64];
    const ssize_t n = ::read(fd, text, sizeof text);
    ::close(fd);
    if (n > 0)
        name.assign(text, size_t(n));
    while (!name.empty() && name.back() == '\n')
        name.pop_back();
    return name;
}

// Starts flock holding path until it is killed, or for the seconds given; true once it holds it and
// runs its command, so that whoever names the holder names it alike (a failure is told else). A bound
// lets a call that wrongly waits for it return, to fail its test.
inline bool holdLock(Process& holder, const std::string& path, int seconds = 3600,
                     const std::source_location& where = std::source_location::current())
{
    if (!holder.start({.program = "flock", .args = {"-F", "-x", path, "sleep", std::to_string(seconds)}}, where))
        return false;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::duration<double>(kProcessDeadlineSeconds);
    while (!fileIsLocked(path) || processName(holder.pid()) != "sleep") {
        if (!holder.running() || std::chrono::steady_clock::now() > deadline) {
            reportProcessFailure("flock did not take " + path, where);
            holder.kill();
            return false;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    return true;
}
