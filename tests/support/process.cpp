/*
 * Starts child programs with posix_spawn and waits on them against a stall deadline, one that
 * restarts whenever the caller reports progress. Process::start builds argv and envp, maps
 * descriptors and output files, and then spawns the child. running, wait, kill and failWaiting all
 * learn the child's fate through reap, which stores the wait status and sets pid_ to -1 once the
 * child is collected. Failures go through a replaceable reporter, prefixed with a replaceable
 * caller name. runReadingOutput pipes a child's standard output into a string while waiting on
 * that same deadline.
 */
#include "tests/support/process.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <thread>

extern char** environ;

namespace {

// The glibc short invocation name; it is the default prefix of every failure message.
std::string programName() { return program_invocation_short_name; }

void printFailure(const std::string& message, const std::source_location& where)
{
    // Printed as "file:line: message" on standard error.
    std::fprintf(stderr, "%s:%u: %s\n", where.file_name(), unsigned(where.line()), message.c_str());
}

// These defaults come back whenever setProcessFailureReporter or setProcessCallerName is given
// null.
FailureReporter g_reporter = printFailure;
CallerName g_caller = programName;

std::string secondsText(double seconds)
{
    char text[32];
    // Three significant digits: 12.3456 gives "12.3 s" and 0.5 gives "0.5 s".
    std::snprintf(text, sizeof text, "%.3g s", seconds);
    return text;
}

double secondsSince(StallDeadline::Clock::time_point then)
{
    return std::chrono::duration<double>(StallDeadline::Clock::now() - then).count();
}

} // namespace

StallDeadline::StallDeadline(double seconds) : seconds_(seconds) {}

// Measured from last_ rather than from the start, so the limit bounds time without progress, not
// the whole wait.
bool StallDeadline::passed() const { return secondsSince(last_) > seconds_; }

int StallDeadline::millisecondsLeft() const
{
    // Clamped at zero: a 2 s deadline after 2.5 s gives 0, not -500.
    return std::max(0, int((seconds_ - secondsSince(last_)) * 1000));
}

std::string StallDeadline::told() const
{
    // last_ equal to start_ is taken as no progress at all, so only the limit is told; otherwise
    // the total wait is told too.
    if (last_ == start_)
        return "nothing within " + secondsText(seconds_);
    return "nothing new for " + secondsText(seconds_) + " (waited " + secondsText(secondsSince(start_)) + " in all)";
}

void setProcessFailureReporter(FailureReporter reporter) { g_reporter = reporter ? reporter : printFailure; }
void setProcessCallerName(CallerName name) { g_caller = name ? name : programName; }
void reportProcessFailure(const std::string& message, const std::source_location& where)
{
    g_reporter(g_caller() + ": " + message, where);
}

// Splits on single spaces, and runs of spaces give no empty words: for "a  b ", "a" is taken, the
// gap at 2 is skipped, "b" is taken, and the trailing space ends the loop.
std::vector<std::string> words(const std::string& line)
{
    std::vector<std::string> out;
    for (size_t pos = 0; pos < line.size();) {
        const size_t end = std::min(line.find(' ', pos), line.size());
        if (end > pos)
            out.push_back(line.substr(pos, end - pos));
        pos = end + 1;
    }
    return out;
}

// Inherited variables come first, minus any named in over; then each entry of over that has an '='
// is appended. A bare name such as "LANG" therefore removes that variable, while "LANG=C" replaces
// it.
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

// The moved-from object is left with pid -1 and not started, so calling kill on it does nothing.
Process::Process(Process&& other) noexcept
    : name_(std::move(other.name_)), pid_(std::exchange(other.pid_, -1)), status_(other.status_),
      started_(std::exchange(other.started_, false))
{
}

Process& Process::operator=(Process&& other) noexcept
{
    if (this != &other) {
        // Any child this object still holds is killed and reaped before another's is taken over.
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
    // A name with no slash is left for posix_spawnp to search on PATH.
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
    // At least 2, so standard input, output and error survive the closefrom below.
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
    // When both streams go to one file, descriptor 2 duplicates 1, so they share one file offset
    // and interleave instead of overwriting each other.
    if (!errors.empty() && errors == output)
        posix_spawn_file_actions_adddup2(&actions, 1, 2);
    else if (!errors.empty())
        posix_spawn_file_actions_addopen(&actions, 2, errors.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    posix_spawnattr_t attributes;
    posix_spawnattr_init(&attributes);
    sigset_t none;
    sigemptyset(&none);
    // An empty mask, so the child does not inherit signals blocked in this process.
    posix_spawnattr_setsigmask(&attributes, &none);
    posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGMASK);

    // Flushed first, so text this process has buffered appears before anything the child writes to
    // the same descriptors.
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

// Returns true once the child is gone, blocking only when asked; a waitpid result of 0 means it
// still runs, and a failure other than EINTR counts as ended with status 0.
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

// A death by signal maps to 128 plus the signal number, as shells do: SIGKILL (9) gives 137.
int Process::exitCode(int status) { return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status); }

int Process::wait(const std::string& what, double seconds, const std::source_location& where)
{
    // It never reports progress, so the deadline is a plain timeout checked about every 2 ms.
    return waitWhileProgressing(
        what,
        [] {
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
            return false;
        },
        seconds, where);
}

int Process::waitWhileProgressing(const std::string& what, const std::function<bool()>& meanwhile, double seconds,
                                  const std::source_location& where)
{
    // An already reaped child gives its stored code again; one never started gives -1.
    if (pid_ <= 0)
        return started_ ? exitCode(status_) : -1;
    StallDeadline deadline(seconds);
    while (!reap(false)) {
        if (deadline.passed()) {
            failWaiting(what, deadline, where);
            return -1;
        }
        // Progress from meanwhile restarts the stall deadline.
        if (meanwhile())
            deadline.progressed();
    }
    return exitCode(status_);
}

int Process::kill()
{
    if (pid_ <= 0)
        return started_ ? exitCode(status_) : -1;
    ::kill(pid_, SIGKILL);
    // The blocking reap leaves no zombie, and it stores the signal status that exitCode turns into
    // 128 + 9.
    reap(true);
    return exitCode(status_);
}

bool Process::signal(int number) { return running() && ::kill(pid_, number) == 0; }

std::string Process::describe() const
{
    return "'" + name_ + "'" + (pid_ > 0 ? " (pid " + std::to_string(pid_) + ")" : "");
}

void Process::failWaiting(const std::string& what, const StallDeadline& deadline, const std::source_location& where)
{
    const std::string who = describe();
    std::string how;
    // Checked again, since the child may have ended just as the deadline passed; it is then not
    // reported as hung.
    if (reap(false))
        how = "it ended first, exit code " + std::to_string(exitCode(status_));
    else {
        kill();
        how = deadline.told() + ", and it was still running: killed now";
    }
    reportProcessFailure("waiting for " + what + " from " + who + ": " + how, where);
}

namespace {

// Runs the program to its end, its output read into output; with renewedByOutput, each read holds
// the deadline off.
int runReadingOutput(ProcessSpec spec, std::string& output, const std::string& what, double seconds,
                     bool renewedByOutput, const std::source_location& where)
{
    output.clear();
    int pipe[2];
    // Both ends are close-on-exec; the write end reaches the child only as its descriptor 1,
    // through dup2, and that copy does not inherit the flag.
    if (::pipe2(pipe, O_CLOEXEC) != 0) {
        reportProcessFailure("cannot make a pipe for " + what + ": " + std::strerror(errno), where);
        return -1;
    }
    // Cleared so that no file opened on descriptor 1 replaces the pipe.
    spec.output.clear();
    spec.descriptors.emplace_back(pipe[1], 1);
    Process process;
    const bool started = process.start(spec, where);
    ::close(pipe[1]);
    if (!started) {
        ::close(pipe[0]);
        return -1;
    }
    // Read until the program closes its end (it ends, as a rule), then wait for its end; both on the
    // one deadline, so that a failure tells the whole wait.
    bool open = true;
    char buffer[4096];
    const int code = process.waitWhileProgressing(
        what,
        [&] {
            if (!open) {
                std::this_thread::sleep_for(std::chrono::milliseconds(2));
                return false;
            }
            pollfd p{pipe[0], POLLIN, 0};
            // A short poll keeps the deadline checked every 20 ms or so while the child writes
            // nothing.
            if (::poll(&p, 1, 20) == 0)
                return false;
            const ssize_t n = ::read(pipe[0], buffer, sizeof buffer);
            if (n < 0 && errno == EINTR)
                return false;
            // A read of 0 is end-of-file; an error other than EINTR also ends reading.
            open = n > 0;
            if (open)
                output.append(buffer, size_t(n));
            // Only runWhileItWrites counts output as progress; for runCapturingOutput the deadline
            // stays fixed.
            return open && renewedByOutput;
        },
        seconds, where);
    // What it wrote before it ended, once it ended first; never a wait for a process it left
    // behind that holds the pipe.
    while (open) {
        pollfd p{pipe[0], POLLIN, 0};
        // A zero-timeout poll, so the drain stops at the first empty moment rather than waiting on
        // a descendant that still holds the pipe.
        const ssize_t n = ::poll(&p, 1, 0) == 1 ? ::read(pipe[0], buffer, sizeof buffer) : 0;
        if (n > 0)
            output.append(buffer, size_t(n));
        open = n > 0 || (n < 0 && errno == EINTR);
    }
    ::close(pipe[0]);
    return code;
}

} // namespace

int runCapturingOutput(ProcessSpec spec, std::string& output, const std::string& what, double seconds,
                       const std::source_location& where)
{
    return runReadingOutput(std::move(spec), output, what, seconds, false, where);
}

int runWhileItWrites(ProcessSpec spec, std::string& output, const std::string& what, double seconds,
                     const std::source_location& where)
{
    return runReadingOutput(std::move(spec), output, what, seconds, true, where);
}
