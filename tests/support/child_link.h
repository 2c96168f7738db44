#pragma once
// A forked process running as one Steam user, steered over two pipes: the parent sends one-byte
// commands, the child answers with fixed-size records. Free of the test framework, so that the
// benchmarks drive the same processes as the tests.

#include "steamworks/client.h"

#include <poll.h>
#include <sys/wait.h>
#include <unistd.h>

#include <signal.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <string>

class ChildLink {
public:
    // The child's side: what the parent asked, and the way back.
    struct Control {
        int commands = -1, reports = -1;
        // The next command, or 0 when none is waiting.
        char poll() const
        {
            pollfd p{commands, POLLIN, 0};
            char c = 0;
            if (::poll(&p, 1, 0) == 1 && ::read(commands, &c, 1) != 1)
                return 'q';  // the parent is gone
            return c;
        }
        template <typename T> void report(const T& value) const
        {
            if (::write(reports, &value, sizeof value) != ssize_t(sizeof value))
                _exit(97);
        }
    };

    ChildLink() = default;
    ChildLink(const ChildLink&) = delete;
    ChildLink& operator=(const ChildLink&) = delete;
    ~ChildLink() { stop(); }

    // Runs body in a forked child as the given user; its result is the child's exit code.
    bool start(const std::string& user, const std::function<int(const Control&)>& body)
    {
        int down[2], up[2];
        if (pipe(down) != 0 || pipe(up) != 0)
            return false;
        std::fflush(nullptr);
        pid_ = fork();
        if (pid_ == 0) {
            ::close(down[1]);
            ::close(up[0]);
            steamlocal::dropInheritedClient();
            setenv("LUMA_STEAM_USER", user.c_str(), 1);
            int code = 99;
            try {
                code = body(Control{down[0], up[1]});
            } catch (...) {
                code = 98;
            }
            _exit(code);
        }
        ::close(down[0]);
        ::close(up[1]);
        commands_ = down[1];
        reports_ = up[0];
        return pid_ > 0;
    }
    bool send(char command) const { return ::write(commands_, &command, 1) == 1; }
    // The child's next record; false when it ended first or stayed silent past the deadline.
    template <typename T> bool receive(T& value, double seconds = 120) const
    {
        char* out = reinterpret_cast<char*>(&value);
        size_t got = 0;
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
        while (got < sizeof value) {
            const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
            pollfd p{reports_, POLLIN, 0};
            if (left.count() <= 0 || ::poll(&p, 1, int(left.count())) != 1)
                return false;
            const ssize_t n = ::read(reports_, out + got, sizeof value - got);
            if (n <= 0)
                return false;
            got += size_t(n);
        }
        return true;
    }
    // Asks the child to end and returns its exit code (killed after the deadline: 128 + signal).
    int finish(double seconds = 60)
    {
        if (pid_ <= 0)
            return -1;
        send('q');
        int status = 0;
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
        while (waitpid(pid_, &status, WNOHANG) == 0) {
            if (std::chrono::steady_clock::now() > deadline) {
                kill(pid_, SIGKILL);
                waitpid(pid_, &status, 0);
                break;
            }
            usleep(2000);
        }
        pid_ = -1;
        closePipes();
        return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    }
    // The child's exit code once it ends by itself; -1 past the deadline (it is then killed).
    int exitCode(double seconds)
    {
        int status = 0;
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
        while (pid_ > 0 && waitpid(pid_, &status, WNOHANG) == 0) {
            if (std::chrono::steady_clock::now() > deadline) {
                stop();
                return -1;
            }
            usleep(2000);
        }
        pid_ = -1;
        closePipes();
        return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    }
    void stop()
    {
        if (pid_ > 0) {
            kill(pid_, SIGKILL);
            waitpid(pid_, nullptr, 0);
            pid_ = -1;
        }
        closePipes();
    }

private:
    void closePipes()
    {
        if (commands_ >= 0)
            ::close(commands_);
        if (reports_ >= 0)
            ::close(reports_);
        commands_ = reports_ = -1;
    }
    pid_t pid_ = -1;
    int commands_ = -1, reports_ = -1;
};
