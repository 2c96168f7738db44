#pragma once
// A program's own code run as a process of its own: a child body, declared with LUMA_CHILD, runs
// when the program is started again as `program --child NAME PARENT ARGS...`, before any test
// framework or thread starts (runChildIfAsked, first thing in main). A Child starts one and steers
// it over one socket: one-byte commands down, fixed-size records up. Arguments go as text on the
// command line (never captured from the parent's memory), the Steam user and other settings in the
// environment. A child ends with its Child and with the thread that started it (start children
// from the test's own thread, not a helper thread that ends sooner). Free of the test framework,
// so that the benchmarks drive the same processes.
//
//   LUMA_CHILD(playUntilQuit)          // `child` is the body's ChildContext
//   {
//       if (!SteamAPI_Init()) return 1;
//       child.report('r');
//       child.waitFor('q');
//       SteamAPI_Shutdown();
//       return 0;                      // the exit code
//   }
//   Child bob;
//   ASSERT_TRUE(bob.start(playUntilQuit, {steamUser("bob")}));
//   ASSERT_TRUE(bob.expect('r', "bob's game to start"));
//   EXPECT_EQ(bob.finish(), 0);        // sends 'q', waits for the exit code

#include "tests/support/process.h"

#include <concepts>
#include <functional>
#include <string>
#include <vector>

// The child's side: its arguments, what the parent asks, and the way back.
class ChildContext {
public:
    ChildContext(std::vector<std::string> args, int socket) : args_(std::move(args)), socket_(socket) {}

    size_t argCount() const { return args_.size(); }
    // The i-th argument; a missing or malformed one ends the child with a message (exit 96).
    const std::string& arg(size_t i) const;
    long long integer(size_t i) const;
    double real(size_t i) const;

    // The next command, or 0 when none is waiting; 'q' once the parent is gone.
    char poll() const;
    // Waits for the next command (0 after the deadline when one is given, 'q' once the parent is gone).
    char next(double seconds = -1) const;
    // True when the next command is this one.
    bool waitFor(char command, double seconds = -1) const { return next(seconds) == command; }
    // Sends a fixed-size record up; a parent that is gone ends the child (exit 97).
    template <typename T> void report(const T& value) const { sendUp(&value, sizeof value); }

private:
    void sendUp(const void* data, size_t size) const;
    std::vector<std::string> args_;
    int socket_;
};

using ChildMain = int (*)(const ChildContext&);

// A named child body of this program, registered as the program starts.
struct ChildBody {
    ChildBody(const char* name, ChildMain main);
    const char* name;
    ChildMain main;
};

#define LUMA_CHILD(name)                                                                                               \
    inline int name##Main(const ChildContext& child);                                                                 \
    [[maybe_unused]] inline const ChildBody name{#name, &name##Main};                                                 \
    inline int name##Main([[maybe_unused]] const ChildContext& child)

// Runs the child body the command line names and ends the process with its result; returns at once
// when the program was not started as a child.
void runChildIfAsked(int argc, char** argv);

// One argument of a child body, as text.
struct ChildArg {
    std::string text;
    ChildArg(std::string t) : text(std::move(t)) {}
    ChildArg(const char* t) : text(t) {}
    template <std::integral T> ChildArg(T value) : text(std::to_string(value)) {}
    ChildArg(double value);
};

// The environment entry that makes a child's Steam client run as this user.
inline std::string steamUser(const std::string& name) { return "LUMA_STEAM_USER=" + name; }

class Child : public Process {
public:
    Child() = default;
    Child(Child&& other) noexcept;
    Child& operator=(Child&& other) noexcept;
    ~Child() { closeSocket(); }

    // Starts body in a new run of this program with these environment entries and arguments.
    bool start(const ChildBody& body, const Environment& environment = {}, const std::vector<ChildArg>& args = {},
               const std::source_location& where = std::source_location::current());
    // False when the child is gone.
    bool send(char command);
    // The child's next record. False when it ended first or stayed silent past the deadline: the
    // failure is told then, naming what was awaited, and the child is killed.
    template <typename T>
    bool receive(T& value, const std::string& what, double seconds = kProcessDeadlineSeconds,
                 const std::source_location& where = std::source_location::current())
    {
        return receiveBytes(&value, sizeof value, what, seconds, where);
    }
    // The next record is this one-byte report; anything else is a failure, told as above.
    bool expect(char report, const std::string& what, double seconds = kProcessDeadlineSeconds,
                const std::source_location& where = std::source_location::current());
    // As expect, running meanwhile() about every millisecond while waiting (a game's frame, say).
    bool expectWhile(char report, const std::string& what, const std::function<void()>& meanwhile,
                     double seconds = kProcessDeadlineSeconds,
                     const std::source_location& where = std::source_location::current());
    // The one-byte report waiting now, or 0 when none is (or the child is gone).
    char poll();
    // Asks the child to end ('q') and returns its exit code (-1 past the deadline: killed, told).
    int finish(double seconds = kProcessDeadlineSeconds,
               const std::source_location& where = std::source_location::current());

private:
    bool receiveBytes(void* out, size_t size, const std::string& what, double seconds,
                      const std::source_location& where, const std::function<void()>& meanwhile = {});
    bool check(char got, char report, const std::string& what, const std::source_location& where);
    void closeSocket();
    int socket_ = -1;
};
