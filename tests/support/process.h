#pragma once
// A program that a test or a benchmark starts and waits for: started by exec (posix_spawn), never
// a fork that keeps running this program's code, since the caller's threads may hold locks the
// copy would wait on for ever. Every wait has a deadline meant for a hung program, not a slow one;
// past it the program is killed and the failure is told through the reporter below, naming the
// test (or program) that waited, the program and what was awaited.

#include <sys/types.h>

#include <chrono>
#include <functional>
#include <source_location>
#include <string>
#include <utility>
#include <vector>

// How long a wait for another process lasts before it counts as hung: generous on a slow, loaded
// machine under the sanitizers, and well inside the test runner's own limit.
constexpr double kProcessDeadlineSeconds = 60;

// A deadline for a hung process that holds off while the process gets on: it passes once nothing
// new has been seen for its span, however long the whole wait has lasted.
class StallDeadline {
public:
    using Clock = std::chrono::steady_clock;
    explicit StallDeadline(double seconds = kProcessDeadlineSeconds);
    // Something new was seen: the span starts again.
    void progressed() { last_ = Clock::now(); }
    bool passed() const;
    // The milliseconds left of the span, at least 0.
    int millisecondsLeft() const;
    // How long the wait lasted, for a failure: "nothing within 60 s", or "nothing new for 60 s
    // (waited 250 s in all)" once something was seen.
    std::string told() const;

private:
    double seconds_;
    Clock::time_point start_ = Clock::now(), last_ = start_;
};

// Where failures go: a test program adds them to the running test, a benchmark prints them.
using FailureReporter = void (*)(const std::string& message, const std::source_location& where);
// Who is waiting: the running test's name in a test program, the program's name elsewhere.
using CallerName = std::string (*)();
void setProcessFailureReporter(FailureReporter reporter);
void setProcessCallerName(CallerName name);
void reportProcessFailure(const std::string& message, const std::source_location& where);

// "NAME=value" entries laid over this process's environment; a bare "NAME" leaves NAME out.
using Environment = std::vector<std::string>;

// What to start: set by name (ProcessSpec{.program = ..., .output = ...}); what is not set stays
// as this process has it.
struct ProcessSpec {
    std::string program = {};             // a path, or a name looked up in PATH
    std::vector<std::string> args = {};   // after the program's own name
    Environment environment = {};         // over this process's
    std::string folder = {};              // where it runs; empty: here
    std::string output = {}, errors = {};  // files for its standard output and error (the same file:
                                           // both into it, in the order written); empty: this one's
    std::vector<std::pair<int, int>> descriptors = {};  // (ours, its number) handed over; all others closed
};

class Process {
public:
    Process() = default;
    Process(const Process&) = delete;
    Process& operator=(const Process&) = delete;
    Process(Process&& other) noexcept;
    Process& operator=(Process&& other) noexcept;
    ~Process() { kill(); }

    // False (and a failure told) when it could not be started.
    bool start(const ProcessSpec& spec, const std::source_location& where = std::source_location::current());
    // True once start() succeeded, also after the process ended.
    bool started() const { return started_; }
    pid_t pid() const { return pid_; }
    // True until it has ended (it is reaped then).
    bool running();
    // Its exit code once it ends by itself (128 + the signal that ended it); -1 when it did not
    // end within the deadline: it is killed then and the failure told, naming what was awaited.
    int wait(const std::string& what, double seconds = kProcessDeadlineSeconds,
             const std::source_location& where = std::source_location::current());
    // As wait, for a long run that shows its progress: meanwhile() is called over and over until the
    // process ends (it does the caller's work of the moment, and sleeps if it wants pauses) and
    // returns true when it saw the process get on. The process counts as hung only once nothing
    // new was seen for `seconds`.
    int waitWhileProgressing(const std::string& what, const std::function<bool()>& meanwhile,
                             double seconds = kProcessDeadlineSeconds,
                             const std::source_location& where = std::source_location::current());
    // Ends it at once (SIGKILL) and returns its exit code; -1 when it was never started.
    int kill();
    // Sends it a signal; false (and nothing sent) once it has ended.
    bool signal(int number);
    // How it ended, as waitpid tells it, once it has.
    int status() const { return status_; }
    // The way failures name it: its program and arguments, and its pid.
    std::string describe() const;

protected:
    // Tells a failure in a wait for what: the caller's name, the program, what was awaited, how long
    // it was awaited and how it stands, then kills it.
    void failWaiting(const std::string& what, const StallDeadline& deadline, const std::source_location& where);
    // Reaps it if it has ended; true then.
    bool reap(bool block);
    static int exitCode(int status);

    std::string name_;
    pid_t pid_ = -1;
    int status_ = 0;
    bool started_ = false;
};

// Runs the program to its end and returns its exit code, what it writes to its standard output read
// through a pipe into output; -1 (and the failure told, naming what) when it does not end within
// the deadline, then it is killed.
int runCapturingOutput(ProcessSpec spec, std::string& output, const std::string& what,
                       double seconds = kProcessDeadlineSeconds,
                       const std::source_location& where = std::source_location::current());
// As runCapturingOutput, for a long run that writes as it gets on: it counts as hung only once it
// has written nothing for `seconds`.
int runWhileItWrites(ProcessSpec spec, std::string& output, const std::string& what,
                     double seconds = kProcessDeadlineSeconds,
                     const std::source_location& where = std::source_location::current());

// The words of a line split at spaces, as arguments (ProcessSpec::args): no quoting, no shell.
std::vector<std::string> words(const std::string& line);

// This process's environment with the given entries laid over it.
std::vector<std::string> environmentWith(const Environment& over);
