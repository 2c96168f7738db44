/*
 * Runs a named child body when the program is started again with --child, and lets a parent start
 * such a run and steer it. ChildBody constructors fill one registry keyed by name. runChildIfAsked
 * looks the name up, checks the parent's pid, and wraps the remaining arguments and descriptor 3
 * in a ChildContext. It then ends the process with the body's result. Child::start makes a socket
 * pair, hands one end to the new run as descriptor 3 and keeps the other; commands go down one
 * byte at a time, records come back through receiveBytes, and finish sends 'q' before waiting.
 */
#include "tests/support/child_process.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <map>
#include <utility>

namespace {

// The child's end of its socket, as the child finds it.
constexpr int kChildSocket = 3;

std::map<std::string, ChildMain>& bodies()
{
    // A function-local static, so bodies registered from other files' static initializers find the
    // map built whatever the order of initialization.
    static std::map<std::string, ChildMain> all;
    return all;
}

[[noreturn]] void endChild(int code)
{
    std::fflush(nullptr);
    // No exit handlers: a body may leave threads of its own running, as a killed game would.
    _exit(code);
}

[[noreturn]] void badArgument(size_t i, const char* want, const std::string& got)
{
    std::fprintf(stderr, "child body: argument %zu must be %s, got '%s'\n", i, want, got.c_str());
    endChild(96);
}

} // namespace

ChildBody::ChildBody(const char* name, ChildMain main) : name(name), main(main)
{
    // emplace never replaces an entry, so a second body with the same name aborts the program
    // instead of silently winning.
    if (!bodies().emplace(name, main).second) {
        std::fprintf(stderr, "two child bodies are named %s in this program\n", name);
        std::abort();
    }
}

ChildArg::ChildArg(double value)
{
    char buffer[40];
    // Seventeen significant digits let strtod in the child get back the same double: 0.1 goes as
    // "0.10000000000000001".
    std::snprintf(buffer, sizeof buffer, "%.17g", value);
    text = buffer;
}

void runChildIfAsked(int argc, char** argv)
{
    // The expected layout is argv[1] "--child", argv[2] the body's name, argv[3] the parent's pid,
    // and the body's arguments from argv[4] on.
    if (argc < 4 || std::strcmp(argv[1], "--child") != 0)
        return;
    // Gone with the parent, so that no child outlives a test that was killed.
    prctl(PR_SET_PDEATHSIG, SIGKILL);
    // Checked after prctl: a parent that died before the call has already left this process
    // reparented, so the pid differs and the child ends with 95.
    if (getppid() != pid_t(std::atoll(argv[3])))
        endChild(95);
    const auto found = bodies().find(argv[2]);
    if (found == bodies().end()) {
        std::fprintf(stderr, "%s: no child body named %s\n", argv[0], argv[2]);
        endChild(94);
    }
    // What this child starts by exec does not inherit the parent's socket.
    fcntl(kChildSocket, F_SETFD, FD_CLOEXEC);
    const ChildContext context(std::vector<std::string>(argv + 4, argv + argc), kChildSocket);
    int code = 99;
    try {
        code = found->second(context);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "child body %s: %s\n", argv[2], e.what());
        // Any exception out of a body becomes exit code 98.
        code = 98;
    } catch (...) {
        code = 98;
    }
    endChild(code);
}

const std::string& ChildContext::arg(size_t i) const
{
    if (i >= args_.size())
        badArgument(i, "given", "");
    return args_[i];
}

long long ChildContext::integer(size_t i) const
{
    const std::string& text = arg(i);
    char* end = nullptr;
    errno = 0;
    const long long value = std::strtoll(text.c_str(), &end, 10);
    // Rejects an empty text, trailing characters ("12x" stops at 'x') and out-of-range values
    // (errno set to ERANGE).
    if (text.empty() || *end || errno)
        badArgument(i, "a whole number", text);
    return value;
}

double ChildContext::real(size_t i) const
{
    const std::string& text = arg(i);
    char* end = nullptr;
    const double value = std::strtod(text.c_str(), &end);
    if (text.empty() || *end)
        badArgument(i, "a number", text);
    return value;
}

char ChildContext::poll() const { return next(0); }

char ChildContext::next(double seconds) const
{
    pollfd p{socket_, POLLIN, 0};
    int ready;
    do
        ready = ::poll(&p, 1, seconds < 0 ? -1 : int(seconds * 1000));
    while (ready < 0 && errno == EINTR);
    if (ready != 1)
        return 0;
    char c = 0;
    // recv gives 0 once the parent's end is closed; 'q' then ends loops such as nextLetter's.
    return ::recv(socket_, &c, 1, 0) == 1 ? c : 'q';  // the parent is gone
}

void ChildContext::sendUp(const void* data, size_t size) const
{
    // MSG_NOSIGNAL turns a closed peer into a failed send, not SIGPIPE; anything short of the
    // whole record ends the child with 97.
    if (::send(socket_, data, size, MSG_NOSIGNAL) != ssize_t(size))
        endChild(97);
}

Child::Child(Child&& other) noexcept : Process(std::move(other)), socket_(std::exchange(other.socket_, -1)) {}

Child& Child::operator=(Child&& other) noexcept
{
    if (this != &other) {
        // This object's own socket is released before it takes the other's, which is left at -1.
        closeSocket();
        Process::operator=(std::move(other));
        socket_ = std::exchange(other.socket_, -1);
    }
    return *this;
}

void Child::closeSocket()
{
    if (socket_ >= 0)
        ::close(socket_);
    socket_ = -1;
}

bool Child::start(const ChildBody& body, const Environment& environment, const std::vector<ChildArg>& args,
                  const std::source_location& where)
{
    closeSocket();
    int pair[2];
    if (socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, pair) != 0) {
        reportProcessFailure(std::string("cannot make a socket for child ") + body.name + ": " + std::strerror(errno),
                             where);
        return false;
    }
    // Above the numbers the child expects, so that handing its end over cannot overwrite it.
    const int theirs = fcntl(pair[1], F_DUPFD_CLOEXEC, 10);
    ::close(pair[1]);
    ProcessSpec spec;
    spec.program = "/proc/self/exe";
    // The child checks this pid against its own parent's.
    spec.args = {"--child", body.name, std::to_string(getpid())};
    for (const ChildArg& a : args)
        spec.args.push_back(a.text);
    spec.environment = environment;
    spec.descriptors = {{theirs, kChildSocket}};
    // When the dup failed, no process is started.
    const bool started = theirs >= 0 && Process::start(spec, where);
    // The parent's copy of the child's end is closed whatever happened; the started run holds its
    // own.
    if (theirs >= 0)
        ::close(theirs);
    if (!started) {
        ::close(pair[0]);
        return false;
    }
    socket_ = pair[0];
    // Failures name the body and its settings, not the program's path.
    name_ = std::string("child ") + body.name;
    for (const std::string& e : environment)
        name_ += " " + e;
    for (const ChildArg& a : args)
        name_ += " " + a.text;
    return true;
}

bool Child::send(char command) { return socket_ >= 0 && ::send(socket_, &command, 1, MSG_NOSIGNAL) == 1; }

bool Child::receiveBytes(void* out, size_t size, const std::string& what, double seconds,
                         const std::source_location& where, const std::function<void()>& meanwhile)
{
    char* bytes = static_cast<char*>(out);
    size_t got = 0;
    const StallDeadline deadline(seconds);
    while (got < size) {
        pollfd p{socket_, POLLIN, 0};
        int ready = 0;
        while (socket_ >= 0 && ready == 0 && !deadline.passed()) {
            // With meanwhile, polls in 1 ms steps so it runs between them; without it, waits the
            // whole remainder, at least 1 ms so a rounded-down zero does not spin.
            const int step = meanwhile ? 1 : std::max(deadline.millisecondsLeft(), 1);
            do
                ready = ::poll(&p, 1, step);
            while (ready < 0 && errno == EINTR);
            if (ready == 0 && meanwhile)
                meanwhile();
        }
        if (ready != 1) {
            failWaiting(what, deadline, where);
            closeSocket();
            return false;
        }
        // recv may deliver part of a record; the outer loop gathers bytes until size is reached.
        const ssize_t n = ::recv(socket_, bytes + got, size - got, 0);
        if (n <= 0) {
            // It ended: give it a moment to be reaped, so that the failure tells its exit code.
            for (int i = 0; i < 2500 && running(); i++)
                usleep(2000);
            failWaiting(what, deadline, where);
            closeSocket();
            return false;
        }
        got += size_t(n);
    }
    return true;
}

bool Child::check(char got, char report, const std::string& what, const std::source_location& where)
{
    if (got == report)
        return true;
    // An answer such as "…('x') from child silentAfterReady: it sent 'r'"; the socket stays open,
    // so the child keeps running.
    reportProcessFailure("waiting for " + what + " ('" + report + "') from " + describe() + ": it sent '" + got + "'",
                         where);
    return false;
}

bool Child::expect(char report, const std::string& what, double seconds, const std::source_location& where)
{
    char got = 0;
    return receive(got, what, seconds, where) && check(got, report, what, where);
}

bool Child::expectWhile(char report, const std::string& what, const std::function<void()>& meanwhile, double seconds,
                        const std::source_location& where)
{
    char got = 0;
    return receiveBytes(&got, 1, what, seconds, where, meanwhile) && check(got, report, what, where);
}

char Child::poll()
{
    pollfd p{socket_, POLLIN, 0};
    char c = 0;
    if (socket_ < 0 || ::poll(&p, 1, 0) != 1 || ::recv(socket_, &c, 1, 0) != 1)
        return 0;
    return c;
}

int Child::finish(double seconds, const std::source_location& where)
{
    // The send result is ignored: a child already gone still has its exit code collected by wait.
    send('q');
    const int code = wait("its end once told to quit", seconds, where);
    closeSocket();
    return code;
}
