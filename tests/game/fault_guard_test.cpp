// The fault guard seen from outside: a second process installs it and faults; the start-up log
// then ends with the fault's line, and the process ends by that signal (never a clean exit).

#include "tests/support/process.h"

#include <gtest/gtest.h>

#include <csignal>
#include <fstream>
#include <sstream>
#include <string>
#include <sys/stat.h>
#include <sys/wait.h>

namespace {

struct Outcome {
    int status = 0;
    bool finished = false;
    std::string log;
};

// Runs the driver in a folder of its own and waits for it (a minute at most).
Outcome runDriver(const std::string& kind)
{
    const std::string folder = "fault-" + kind;
    mkdir(folder.c_str(), 0700);
    std::remove((folder + "/log_initGame.txt").c_str());
    Outcome out;
    Process driver;
    if (!driver.start({.program = FAULT_DRIVER_PATH, .args = {kind}, .folder = folder}))
        return out;
    out.finished = driver.wait("the fault driver (" + kind + ") to end") >= 0;
    out.status = driver.status();
    std::ifstream in(folder + "/log_initGame.txt", std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    out.log = text.str();
    return out;
}

} // namespace

TEST(FaultGuard, AFaultIsLoggedAndEndsTheProgramByItsSignal)
{
    const struct {
        const char* kind;
        int signal;
        const char* name;
    } cases[] = {
        {"segv", SIGSEGV, "SIGSEGV"},
        {"bus", SIGBUS, "SIGBUS"},
        {"ill", SIGILL, "SIGILL"},
        {"fpe", SIGFPE, "SIGFPE"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.kind);
        const Outcome out = runDriver(c.kind);
        ASSERT_TRUE(out.finished);
        ASSERT_TRUE(WIFSIGNALED(out.status)) << "exit status " << WEXITSTATUS(out.status);
        EXPECT_EQ(WTERMSIG(out.status), c.signal);
        // The lines before the fault stay, and the fault's line follows them once.
        const std::string line = "fault: signal " + std::to_string(c.signal) + " " + c.name;
        EXPECT_EQ(out.log.rfind("driver started\r\nbefore the fault\r\n" + line, 0), 0u) << out.log;
        EXPECT_EQ(out.log.find(line), out.log.rfind(line)) << out.log;
        EXPECT_EQ(out.log.substr(out.log.size() - 2), "\r\n");
    }
}

TEST(FaultGuard, ARunWithoutAFaultEndsCleanlyAndLogsNoFault)
{
    const Outcome out = runDriver("none");
    ASSERT_TRUE(out.finished);
    ASSERT_TRUE(WIFEXITED(out.status));
    EXPECT_EQ(WEXITSTATUS(out.status), 0);
    EXPECT_EQ(out.log, "driver started\r\nbefore the fault\r\nended without a fault\r\n");
}
