#include "engine/memory/fatal.h"

#include <unistd.h>

#include <atomic>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <new>

#include "sys/video/message_box.h"

namespace {

std::atomic<FatalMessageBox> messageBox{nullptr};
std::atomic<FatalErrorHook> errorHook{nullptr};
std::atomic<bool> exiting{false};

}  // namespace

void setFatalMessageBox(FatalMessageBox show) { messageBox.store(show); }

void setFatalErrorHook(FatalErrorHook hook) { errorHook.store(hook); }

void fatalError(const char* text) {
  if (text == nullptr) text = "";
  if (FatalErrorHook hook = errorHook.load()) hook(text);

  // The texts are Windows-1252; the message box's stderr line converts them for the terminal. The
  // conversion needs a little memory, which an exhausted heap may refuse: then the bytes as they are.
  try {
    video::writeMessageToStderr(text, "App error");
  } catch (const std::bad_alloc&) {
    std::fprintf(stderr, "App error: %s\n", text);
    std::fflush(stderr);
  }
  // The exit-time clean-up may itself fail fatally; going round again would recurse or hang.
  if (exiting.exchange(true)) _exit(255);
  if (FatalMessageBox show = messageBox.load()) show("App error", text);
  std::exit(-1);
}

void fatalErrorFormat(const char* format, ...) {
  char text[1024];
  va_list args;
  va_start(args, format);
  std::vsnprintf(text, sizeof text, format, args);
  va_end(args);
  fatalError(text);
}
