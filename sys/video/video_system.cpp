#include "sys/video/video_system.h"

#include <SDL2/SDL.h>

#include <string>

namespace video {
namespace {
std::string lastReason;
}

bool startVideo() {
  if (SDL_WasInit(SDL_INIT_VIDEO)) return true;
  SDL_SetHintWithPriority(SDL_HINT_VIDEODRIVER, "x11", SDL_HINT_OVERRIDE);
  // The game's window procedure never captured the mouse; X's own implicit grab still reports
  // motion outside the window, which the event pump drops.
  SDL_SetHint(SDL_HINT_MOUSE_AUTO_CAPTURE, "0");
  SDL_SetHint(SDL_HINT_MOUSE_FOCUS_CLICKTHROUGH, "1");
  SDL_SetHint(SDL_HINT_VIDEO_MINIMIZE_ON_FOCUS_LOSS, "0");
  if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) {
    lastReason = SDL_GetError();
    return false;
  }
  SDL_StartTextInput();
  return true;
}

const char* reason() { return lastReason.c_str(); }

}  // namespace video
