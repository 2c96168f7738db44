// The way tests start other processes: a child body gets its arguments and environment, talks
// over its socket both ways, and its exit code comes back; a child that hangs, ends early or
// answers the wrong thing fails the waiting test within the deadline, with a message naming the
// test, the child and what was awaited; a child ends with its Child and with its parent.
#include "tests/support/child_process.h"

#include <gtest/gtest-spi.h>
#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <string>
#include <thread>

namespace {

struct Record {
    int number;
    double real;
    char text[24];
};

// Sends back what it was given: its arguments, the variable named by the first, its own pid.
LUMA_CHILD(echoArguments)
{
    Record r{};
    r.number = int(child.integer(1));
    r.real = child.real(2);
    const char* value = std::getenv(child.arg(0).c_str());
    std::snprintf(r.text, sizeof r.text, "%s", value ? value : "(unset)");
    child.report(r);
    child.report(getpid());
    return int(child.argCount());
}

// Answers each command with the next letter until told to quit; exits 7.
LUMA_CHILD(nextLetter)
{
    for (char c; (c = child.next()) != 'q';)
        child.report(char(c + 1));
    return 7;
}

// Reports 'r' and then nothing, for ever.
LUMA_CHILD(silentAfterReady)
{
    child.report('r');
    for (;;)
        pause();
}

// Ends at once with the code it is given.
LUMA_CHILD(endWith) { return int(child.integer(0)); }

// Starts a silent child of its own, reports that child's pid, then waits to be killed.
LUMA_CHILD(parentOfASilentChild)
{
    Child grandchild;
    if (!grandchild.start(silentAfterReady) || !grandchild.expect('r', "the grandchild"))
        return 1;
    child.report(grandchild.pid());
    for (;;)
        pause();
}

bool alive(pid_t pid)
{
    // A zombie is gone for our purpose: it is only waiting for its parent to read its end.
    std::ifstream status("/proc/" + std::to_string(pid) + "/stat");
    std::string pidField, name, state;
    return status >> pidField >> name >> state && state != "Z";
}

bool gone(pid_t pid)
{
    for (int i = 0; i < 5000 && alive(pid); i++)
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    return !alive(pid);
}

} // namespace

TEST(ChildProcess, ArgumentsEnvironmentAndRecordsTravelBothWays)
{
    Child child;
    ASSERT_TRUE(child.start(echoArguments, {"CHILD_TEST_VALUE=set for the child"}, {"CHILD_TEST_VALUE", -42, 0.1}));
    Record r{};
    ASSERT_TRUE(child.receive(r, "the echoed arguments"));
    EXPECT_EQ(r.number, -42);
    EXPECT_EQ(r.real, 0.1) << "a number goes over exactly";
    EXPECT_STREQ(r.text, "set for the child");
    pid_t pid = 0;
    ASSERT_TRUE(child.receive(pid, "the child's pid"));
    EXPECT_EQ(pid, child.pid());
    EXPECT_EQ(child.wait("the child's end"), 3) << "its exit code is the body's result";
    EXPECT_FALSE(child.running());

    Child letters;
    ASSERT_TRUE(letters.start(nextLetter));
    for (char c : {'a', 'm', 'x'}) {
        ASSERT_TRUE(letters.send(c));
        EXPECT_TRUE(letters.expect(char(c + 1), std::string("the letter after ") + c));
    }
    EXPECT_EQ(letters.finish(), 7);
}

TEST(ChildProcess, AChildThatHangsOrEndsEarlyFailsTheTestNamingWhatWasAwaited)
{
    struct Case {
        const char* what;
        const ChildBody& body;
        std::vector<ChildArg> args;
        std::function<void(Child&)> wait;
        const char* says;
        bool givenUp;  // ended by the failure (a wrong answer alone is no reason to end it)
    };
    const Case cases[] = {
        {"a record that never comes", silentAfterReady, {}, [](Child& c) { long n; c.receive(n, "a number", 0.5); },
         "waiting for a number from 'child silentAfterReady'", true},
        {"an end that never comes", silentAfterReady, {}, [](Child& c) { c.wait("its end", 0.5); },
         "nothing within 0.5 s, and it was still running: killed now", true},
        {"a record from a child that ended", endWith, {5}, [](Child& c) { c.expect('r', "a ready"); },
         "it ended first, exit code 5", true},
        {"the wrong report", silentAfterReady, {}, [](Child& c) { c.expect('x', "an x"); }, "it sent 'r'", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Child child;
        ASSERT_TRUE(child.start(c.body, {}, c.args));
        const pid_t pid = child.pid();
        EXPECT_NONFATAL_FAILURE(c.wait(child), c.says);
        if (c.givenUp) {
            EXPECT_TRUE(gone(pid)) << "a child given up on is left running";
        }
    }
    // The message names the test that waited.
    Child child;
    ASSERT_TRUE(child.start(silentAfterReady));
    EXPECT_NONFATAL_FAILURE(
        child.wait("its end", 0.2),
        "ChildProcess.AChildThatHangsOrEndsEarlyFailsTheTestNamingWhatWasAwaited: waiting for its end");
}

TEST(ChildProcess, AChildEndsWithItsChildObjectAndWithItsParent)
{
    pid_t pid = 0;
    {
        Child child;
        ASSERT_TRUE(child.start(silentAfterReady));
        ASSERT_TRUE(child.expect('r', "ready"));
        pid = child.pid();
    }
    EXPECT_TRUE(gone(pid)) << "the Child going ends its process";

    // A child whose parent is killed goes with it, its own children too.
    Child parent;
    ASSERT_TRUE(parent.start(parentOfASilentChild));
    pid_t grandchild = 0;
    ASSERT_TRUE(parent.receive(grandchild, "the grandchild's pid"));
    ASSERT_TRUE(alive(grandchild));
    parent.kill();
    EXPECT_TRUE(gone(grandchild)) << "a child outlived its parent";
}

TEST(ChildProcess, AProgramsOutputIsCapturedAndItsFilesAndFolderAreItsOwn)
{
    std::string out;
    EXPECT_EQ(runCapturingOutput({.program = "sh", .args = {"-c", "echo $CHILD_TEST_WORD; pwd; exit 4"},
                                  .environment = {"CHILD_TEST_WORD=hello"}, .folder = "/"},
                                 out, "the shell"),
              4);
    EXPECT_EQ(out, "hello\n/\n");

    // Both streams into one file, in the order written; no file this process holds open leaks in.
    const int held = open("/dev/null", O_RDONLY);
    ASSERT_GE(held, 3);
    const std::string log = "process-test.log";
    const std::string script = "echo one; echo two >&2; echo three; test -e /proc/$$/fd/" + std::to_string(held) +
                               " && echo leaked || echo closed";
    Process sh;
    ASSERT_TRUE(sh.start({.program = "/bin/sh", .args = {"-c", script}, .output = log, .errors = log}));
    EXPECT_EQ(sh.wait("the shell"), 0);
    close(held);
    std::ifstream in(log);
    std::string one, two, three, leak;
    in >> one >> two >> three >> leak;
    EXPECT_EQ(one + two + three, "onetwothree");
    EXPECT_EQ(leak, "closed");

    Process missing;
    EXPECT_NONFATAL_FAILURE(missing.start({.program = "/nonexistent/program"}), "cannot start /nonexistent/program");
    EXPECT_FALSE(missing.started());
}

// A wait fails with how long it lasted. A run that writes as it gets on is waited for while it
// writes, however long it takes in all; once it falls silent, the silence is what counts.
TEST(ChildProcess, AWaitTellsHowLongItLastedAndALongRunIsWaitedForWhileItGetsOn)
{
    std::string out;
    EXPECT_NONFATAL_FAILURE(runCapturingOutput({.program = "sleep", .args = {"30"}}, out, "a sleep", 0.5),
                            "waiting for a sleep from 'sleep 30' (pid ");
    EXPECT_NONFATAL_FAILURE(runCapturingOutput({.program = "sleep", .args = {"30"}}, out, "a sleep", 0.5),
                            "nothing within 0.5 s, and it was still running: killed now");
    // Never silent for 10 s, though it takes 12 s in all.
    const std::string ticks = "i=0; while [ $i -lt 60 ]; do echo $i; sleep 0.2; i=$((i+1)); done; echo end";
    EXPECT_EQ(runWhileItWrites({.program = "sh", .args = {"-c", ticks}}, out, "the ticks", 10), 0);
    EXPECT_EQ(out.substr(0, 4), "0\n1\n");
    EXPECT_EQ(out.substr(out.size() - 8), "\n59\nend\n");
    EXPECT_NONFATAL_FAILURE(runWhileItWrites({.program = "sh", .args = {"-c", "echo one; echo two; exec sleep 30"}}, out,
                                             "two lines and an end", 0.5),
                            "nothing new for 0.5 s (waited ");
    EXPECT_EQ(out, "one\ntwo\n") << "what it wrote before it was given up on";
}
