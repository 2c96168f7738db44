/*
 * Records a fatal processor signal as one line in a log file, then lets the signal end the
 * program. installFaultGuard resolves the log path, opens the file and installs the handler on its
 * own stack, once. followFaultLog reopens the file when the log writer replaces it. The handler
 * builds its line by hand in a stack buffer and sends it with a single write.
 */
#include "game/app/fault_guard.h"

#include "engine/files/file.h"

#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>

namespace {

constexpr int kFaultSignals[] = {SIGSEGV, SIGBUS, SIGILL, SIGFPE};

char logPath[512];
// The handler reads this, so it is a volatile sig_atomic_t; -1 means there is no file and the
// handler writes nothing.
volatile sig_atomic_t logFd = -1;
bool installed = false;
// Its own stack: a fault of a stack run out must still be able to run the handler.
alignas(16) char handlerStack[64 * 1024];

const char* signalName(int signal)
{
    switch (signal) {
    case SIGSEGV: return "SIGSEGV (invalid memory access)";
    case SIGBUS: return "SIGBUS (bus error)";
    case SIGILL: return "SIGILL (illegal instruction)";
    case SIGFPE: return "SIGFPE (arithmetic fault)";
    default: return "unknown signal";
    }
}

void onFault(int signal)
{
    writeFaultLine(signal);
    // SA_RESETHAND has put the default action back: a raised signal ends the program once this
    // handler returns, and a real fault does so by faulting again.
    raise(signal);
}

void openLog()
{
    const int old = logFd;
    // The new descriptor is stored before the old one is closed, so the handler never reads one
    // that is already closed. An empty path gives -1.
    logFd = logPath[0] ? open(logPath, O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0600) : -1;
    if (old >= 0)
        close(old);
}

} // namespace

void writeFaultLine(int signal)
{
    const int fd = logFd;
    if (fd < 0)
        return;
    char line[128];
    size_t n = 0;
    auto put = [&line, &n](const char* text) {
        // Stops two bytes short of the buffer so that the closing CR LF always fits.
        for (; *text && n < sizeof line - 2; text++)
            line[n++] = *text;
    };
    char number[12];
    int digits = 0;
    // Digits come out least significant first and are copied back reversed. For example, 11 is
    // stored as '1','1' and 7 as '7'. The first pass runs even for 0, so 0 prints as "0".
    for (unsigned v = unsigned(signal); digits == 0 || v != 0; v /= 10)
        number[digits++] = char('0' + v % 10);
    put("fault: signal ");
    while (digits > 0 && n < sizeof line - 2)
        line[n++] = number[--digits];
    put(" ");
    put(signalName(signal));
    put(", the game ends");
    line[n++] = 13;
    line[n++] = 10;
    const ssize_t written = write(fd, line, n);
    (void)written;
}

void installFaultGuard(const char* logName, const char* subFolder)
{
    if (!tv_fileHard::getAppDataFilename(logName, subFolder, logPath, int(sizeof logPath)))
        logPath[0] = 0;
    openLog();
    if (installed)
        return;
    installed = true;
    stack_t stack{};
    stack.ss_sp = handlerStack;
    stack.ss_size = sizeof handlerStack;
    sigaltstack(&stack, nullptr);
    struct sigaction action{};
    action.sa_handler = onFault;
    action.sa_flags = SA_RESETHAND | SA_ONSTACK;
    sigemptyset(&action.sa_mask);
    for (int s : kFaultSignals)
        sigaction(s, &action, nullptr);
}

void followFaultLog()
{
    if (installed)
        openLog();
}
