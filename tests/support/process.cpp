#include "tests/support/process.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <thread>

extern char** environ;

namespace {

std::string programName() { return program_invocation_short_name; }

void printFailure(const std::string& message, const std::source_location& where)
{
    std::fprintf(stderr, "%s:%u: %s\n", where.file_name(), unsigned(where.line()), message.c_str());
}

FailureReporter g_reporter = printFailure;
CallerName g_caller = programName;

std::string secondsText(double seconds)
{
    char text[32];
    std::snprintf(text, sizeof text, "%g s", seconds);
    return text;
}

} // namespace

void setProcessFailureReporter(FailureReporter reporter) { g_reporter = reporter ? reporter : printFailure; }
void setProcessCallerName(CallerName name) { g_caller = name ? name : programName; }
void reportProcessFailure(const std::string& message, const std::source_location& where)
{
    g_reporter(g_caller() + ": " + message, where);
}

std::vector<std::string> environmentWith(const Environment& over)
{
    std::vector<std::string> out;
    auto nameOf = [](const std::string& entry) { return entry.substr(0, entry.find('=')); };
    for (char** e = environ; *e; e++) {
        const std::string entry = *e;
        bool replaced = false;
        for (const std::string& o : over)
            replaced = replaced || nameOf(o) == nameOf(entry);
        if (!replaced)
            out.push_back(entry);
    }
    for (const std::string& o : over)
        if (o.find('=') != std::string::npos)
            out.push_back(o);
    return out;
}

Process::Process(Process&& other) noexcept
    : name_(std::move(other.name_)), pid_(std::exchange(other.pid_, -1)), status_(other.status_),
      started_(std::exchange(other.started_, false))
{
}

Process& Process::operator=(Process&& other) noexcept
{
    if (this != &other) {
        kill();
        name_ = std::move(other.name_);
        pid_ = std::exchange(other.pid_, -1);
        status_ = other.status_;
        started_ = std::exchange(other.started_, false);
    }
    return *this;
}

bool Process::start(const ProcessSpec& spec, const std::source_location& where)
{
    kill();
    started_ = false;
    name_ = spec.program;
    for (const std::string& a : spec.args)
        name_ += " " + a;
    // A program named by a relative path is found from here, whatever folder it runs in.
    std::string program = spec.program;
    const bool searched = program.find('/') == std::string::npos;
    if (!searched)
        program = std::filesystem::absolute(program).string();

    std::vector<std::string> words{program};
    words.insert(words.end(), spec.args.begin(), spec.args.end());
    std::vector<char*> argv;
    for (std::string& w : words)
        argv.push_back(w.data());
    argv.push_back(nullptr);
    std::vector<std::string> entries = environmentWith(spec.environment);
    std::vector<char*> envp;
    for (std::string& e : entries)
        envp.push_back(e.data());
    envp.push_back(nullptr);

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    for (const auto& [ours, its] : spec.descriptors)
        posix_spawn_file_actions_adddup2(&actions, ours, its);
    int highest = 2;
    for (const auto& d : spec.descriptors)
        highest = std::max(highest, d.second);
    // Nothing else of ours leaks into it: not a client's sockets, not a user's lock.
    posix_spawn_file_actions_addclosefrom_np(&actions, highest + 1);
    if (!spec.folder.empty())
        posix_spawn_file_actions_addchdir_np(&actions, spec.folder.c_str());
    const std::string output = spec.output.empty() ? "" : std::filesystem::absolute(spec.output).string();
    const std::string errors = spec.errors.empty() ? "" : std::filesystem::absolute(spec.errors).string();
    if (!output.empty())
        posix_spawn_file_actions_addopen(&actions, 1, output.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (!errors.empty() && errors == output)
        posix_spawn_file_actions_adddup2(&actions, 1, 2);
    else if (!errors.empty())
        posix_spawn_file_actions_addopen(&actions, 2, errors.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    posix_spawnattr_t attributes;
    posix_spawnattr_init(&attributes);
    sigset_t none;
    sigemptyset(&none);
    posix_spawnattr_setsigmask(&attributes, &none);
    posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGMASK);

    std::fflush(nullptr);
    pid_t pid = -1;
    const int error = searched ? posix_spawnp(&pid, program.c_str(), &actions, &attributes, argv.data(), envp.data())
                               : posix_spawn(&pid, program.c_str(), &actions, &attributes, argv.data(), envp.data());
    posix_spawn_file_actions_destroy(&actions);
    posix_spawnattr_destroy(&attributes);
    if (error != 0) {
        reportProcessFailure("cannot start " + name_ + ": " + std::strerror(error), where);
        return false;
    }
    pid_ = pid;
    status_ = 0;
    started_ = true;
    return true;
}

bool Process::running() { return pid_ > 0 && !reap(false); }

bool Process::reap(bool block)
{
    if (pid_ <= 0)
        return true;
    int status = 0;
    pid_t done;
    do
        done = waitpid(pid_, &status, block ? 0 : WNOHANG);
    while (done < 0 && errno == EINTR);
    if (done == 0)
        return false;
    status_ = done == pid_ ? status : 0;
    pid_ = -1;
    return true;
}

int Process::exitCode(int status) { return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status); }

int Process::wait(const std::string& what, double seconds, const std::source_location& where)
{
    if (pid_ <= 0)
        return started_ ? exitCode(status_) : -1;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
    while (!reap(false)) {
        if (std::chrono::steady_clock::now() > deadline) {
            failWaiting(what, seconds, where);
            return -1;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    return exitCode(status_);
}

int Process::kill()
{
    if (pid_ <= 0)
        return started_ ? exitCode(status_) : -1;
    ::kill(pid_, SIGKILL);
    reap(true);
    return exitCode(status_);
}

bool Process::signal(int number) { return running() && ::kill(pid_, number) == 0; }

std::string Process::describe() const
{
    return "'" + name_ + "'" + (pid_ > 0 ? " (pid " + std::to_string(pid_) + ")" : "");
}

void Process::failWaiting(const std::string& what, double seconds, const std::source_location& where)
{
    const std::string who = describe();
    std::string how;
    if (reap(false))
        how = "it ended first, exit code " + std::to_string(exitCode(status_));
    else {
        kill();
        how = "nothing within " + secondsText(seconds) + ", and it was still running: killed now";
    }
    reportProcessFailure("waiting for " + what + " from " + who + ": " + how, where);
}

int runCapturingOutput(ProcessSpec spec, std::string& output, const std::string& what, double seconds,
                       const std::source_location& where)
{
    output.clear();
    int pipe[2];
    if (::pipe2(pipe, O_CLOEXEC) != 0) {
        reportProcessFailure("cannot make a pipe for " + what + ": " + std::strerror(errno), where);
        return -1;
    }
    spec.output.clear();
    spec.descriptors.emplace_back(pipe[1], 1);
    Process process;
    const bool started = process.start(spec, where);
    ::close(pipe[1]);
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
    char buffer[4096];
    while (started) {
        const auto left =
            std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
        pollfd p{pipe[0], POLLIN, 0};
        if (left.count() <= 0 || ::poll(&p, 1, int(left.count())) == 0)
            break;  // the wait below tells it
        const ssize_t n = ::read(pipe[0], buffer, sizeof buffer);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            break;
        output.append(buffer, size_t(n));
    }
    ::close(pipe[0]);
    if (!started)
        return -1;
    const double left = std::chrono::duration<double>(deadline - std::chrono::steady_clock::now()).count();
    return process.wait(what, std::max(left, 0.0), where);
}
