#pragma once

// The one way out on a broken invariant or an exhausted resource.

// Shows the message and ends the process with exit code -1 (255), running the exit-time clean-up.
// The text is shown as it is, never used as a format. A second fatal error raised while the first
// one is ending the process (for example from a static destructor) ends it at once.
[[noreturn]] void fatalError(const char* text);

// fatalError with a text built from a printf format (checked by the compiler).
[[noreturn]] void fatalErrorFormat(const char* format, ...) __attribute__((format(printf, 1, 2)));

// The platform layer installs its message box here once it has one; until then stderr alone.
using FatalMessageBox = void (*)(const char* caption, const char* text);
void setFatalMessageBox(FatalMessageBox show);

// Tests install a hook that throws, so that a fatal path can be checked without ending the test
// program. A hook that returns lets the normal exit run. Null removes the hook.
using FatalErrorHook = void (*)(const char* text);
void setFatalErrorHook(FatalErrorHook hook);
