/*
 * Reports metrics of SDL's first display and keeps two pieces of module state. One is a display
 * mode chosen by changeDisplayMode, which queryDesktop reports in place of the desktop's own. The
 * other is window decoration sizes stored by rememberDecorations. Nothing here changes the real
 * display mode.
 */
#include "sys/video/desktop.h"

#include <SDL2/SDL.h>

#include "sys/video/video_system.h"

namespace video {
namespace {

// active false means the desktop's own mode is in force.
struct SelectedMode {
  bool active = false;
  int width = 0, height = 0, refresh = 0;
};
SelectedMode selected;
int decoLeft = 0, decoTop = 0, decoRight = 0, decoBottom = 0;

}  // namespace

bool queryDesktop(Desktop& out) {
  out = Desktop{};
  // out stays zeroed when there is no display.
  if (!startVideo()) return false;
  SDL_DisplayMode mode;
  if (SDL_GetDesktopDisplayMode(0, &mode) != 0) return false;
  SDL_Rect usable;
  // When usable bounds are unknown, the whole mode counts as usable.
  if (SDL_GetDisplayUsableBounds(0, &usable) != 0) usable = SDL_Rect{0, 0, mode.w, mode.h};
  out.width = mode.w;
  out.height = mode.h;
  // The desktop reports 32 bits for its 8-bit-per-channel modes (the padding byte counts).
  out.colourDepth = SDL_BYTESPERPIXEL(mode.format) * 8;
  out.refreshRate = mode.refresh_rate;
  if (selected.active) {
    out.width = selected.width;
    out.height = selected.height;
    out.refreshRate = selected.refresh;
  }
  out.workAreaBottom = usable.y + usable.h;
  out.frameHeight = decoBottom;
  out.captionHeight = decoTop;
  // For example, a usable height of 1040 and a caption of 30 give 1010. Both decorations are 0
  // until rememberDecorations.
  out.fullScreenClientHeight = usable.h - decoTop;
  return true;
}

void changeDisplayMode(int width, int height, int colourDepth, int refreshRate) {
  if (!startVideo()) return;
  int n = SDL_GetNumDisplayModes(0);
  for (int i = 0; i < n; i++) {
    SDL_DisplayMode m;
    if (SDL_GetDisplayMode(0, i, &m) != 0) continue;
    // The first listed mode of exactly this size wins; colourDepth plays no part.
    if (m.w != width || m.h != height) continue;
    // A wanted rate of -1 or 0, or a mode reporting 0, matches any rate.
    if (refreshRate != -1 && refreshRate != 0 && m.refresh_rate != 0 && m.refresh_rate != refreshRate)
      continue;
    SDL_DisplayMode desktop;
    bool isDesktop = SDL_GetDesktopDisplayMode(0, &desktop) == 0 && desktop.w == width &&
                     desktop.h == height;
    // Picking the desktop's own size makes active false, so queryDesktop reports the desktop
    // again.
    selected = SelectedMode{!isDesktop, m.w, m.h, m.refresh_rate};
    return;
  }
}

bool selectedDisplayMode(int& width, int& height, int& refreshRate) {
  width = selected.width;
  height = selected.height;
  refreshRate = selected.refresh;
  // The sizes are filled even when inactive, holding the last match or zeros.
  return selected.active;
}

void rememberDecorations(int left, int top, int right, int bottom) {
  decoLeft = left;
  decoTop = top;
  decoRight = right;
  decoBottom = bottom;
}

void decorations(int& left, int& top, int& right, int& bottom) {
  left = decoLeft;
  top = decoTop;
  right = decoRight;
  bottom = decoBottom;
}

}  // namespace video
