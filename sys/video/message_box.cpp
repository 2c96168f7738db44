#include "sys/video/message_box.h"

#include <SDL2/SDL_messagebox.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "sys/video/text_1252.h"

namespace video {

void writeMessageToStderr(const char* text, const char* caption) {
  std::string line = utf8FromWindows1252(caption ? caption : "") + ": " +
                     utf8FromWindows1252(text ? text : "") + "\n";
  std::fwrite(line.data(), 1, line.size(), stderr);
  std::fflush(stderr);
}

void showMessageBox(const char* text, const char* caption, MessageIcon icon) {
  writeMessageToStderr(text, caption);
  showMessageBoxWithoutStderr(text, caption, icon);
}

namespace {

volatile sig_atomic_t g_endRequest = 0;

void noteEndRequest(int signal) { g_endRequest = signal; }

// In the box's process: the game is gone, so the box and SDL's own helper process go too.
volatile sig_atomic_t g_boxOwnsGroup = 0;

void endBoxProcess(int) {
  if (g_boxOwnsGroup)
    kill(0, SIGKILL);
  _exit(1);
}

void showInThisProcess(Uint32 flags, const std::string& caption, const std::string& text) {
  SDL_ShowSimpleMessageBox(flags, caption.c_str(), text.c_str(), nullptr);
}

}  // namespace

// The box runs in a child process that ends with the game (even after kill -9 of the game), and
// the game waits for it while still answering the signals that ask it to end.
void showMessageBoxWithoutStderr(const char* text, const char* caption, MessageIcon icon) {
  const char* display = std::getenv("DISPLAY");
  if (display == nullptr || display[0] == 0) return;
  Uint32 flags = icon == MessageIcon::error     ? SDL_MESSAGEBOX_ERROR
                 : icon == MessageIcon::warning ? SDL_MESSAGEBOX_WARNING
                                                : SDL_MESSAGEBOX_INFORMATION;
  std::string t = utf8FromWindows1252(text ? text : "");
  std::string c = utf8FromWindows1252(caption ? caption : "");

  const pid_t game = getpid();
  std::fflush(nullptr);
  const pid_t box = fork();
  if (box < 0) {
    showInThisProcess(flags, c, t);
    return;
  }
  if (box == 0) {
    // A group of its own, so that SDL's helper process ends with it.
    g_boxOwnsGroup = setpgid(0, 0) == 0;
    struct sigaction end {};
    end.sa_handler = endBoxProcess;
    sigaction(SIGTERM, &end, nullptr);
    prctl(PR_SET_PDEATHSIG, SIGTERM);
    // The game may have died before the line above: then this process is another's child now.
    if (getppid() != game)
      endBoxProcess(0);
    showInThisProcess(flags, c, t);
    _exit(0);
  }
  setpgid(box, box);  // also here: whichever of the two runs first

  const int endSignals[] = {SIGTERM, SIGINT, SIGHUP};
  struct sigaction before[3];
  struct sigaction note {};
  note.sa_handler = noteEndRequest;
  sigemptyset(&note.sa_mask);
  g_endRequest = 0;
  for (int i = 0; i < 3; i++) sigaction(endSignals[i], &note, &before[i]);
  for (;;) {
    if (g_endRequest) {
      kill(-box, SIGKILL);
      kill(box, SIGKILL);
      while (waitpid(box, nullptr, 0) < 0 && errno == EINTR) {
      }
      break;
    }
    const pid_t done = waitpid(box, nullptr, WNOHANG);
    if (done == box || (done < 0 && errno != EINTR)) break;
    usleep(50 * 1000);
  }
  for (int i = 0; i < 3; i++) sigaction(endSignals[i], &before[i], nullptr);
  // The request goes on to what was there before: the default ends the game, SDL's handler makes
  // it a quit event.
  if (g_endRequest) raise(g_endRequest);
}

}  // namespace video
