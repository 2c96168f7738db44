#pragma once
// The fault guard: a processor fault (SIGSEGV, SIGBUS, SIGILL, SIGFPE) leaves one line in the
// start-up log and then ends the program by the signal's own default action, so that whoever
// started the game sees it fail. The handler only uses calls that are safe inside a signal.

// Installs the handlers (once) and opens the log file that the line goes to.
void installFaultGuard(const char* logName, const char* subFolder);

// The log writer replaces its file on every line: open the new one.
void followFaultLog();

// Writes the fault line for this signal to the open log; used by the handler.
void writeFaultLine(int signal);
