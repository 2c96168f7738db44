#pragma once
// Desktop metrics and display modes.

namespace video {

struct Desktop {
  int width = 0;
  int height = 0;
  int colourDepth = 0;
  int refreshRate = 0;
  int fullScreenClientHeight = 0;  // usable height below a window caption
  int workAreaBottom = 0;          // bottom edge of the area not covered by panels
  int frameHeight = 0;             // window-manager decoration below a window (0 when unknown)
  int captionHeight = 0;           // decoration above a window's client area (0 when unknown)
};

// False when there is no display. While a display mode other than the desktop's is in force
// (changeDisplayMode), its size and rate are reported, as the desktop would after a real change.
bool queryDesktop(Desktop& out);

// Selects the display's mode of exactly this size for full-screen windows; when the display
// lists no such mode nothing changes. A refresh rate of -1 takes any rate.
void changeDisplayMode(int width, int height, int colourDepth, int refreshRate);

// The mode selected above; false while the desktop's own mode is in force.
bool selectedDisplayMode(int& width, int& height, int& refreshRate);

// Window decoration sizes, learnt from the window manager once a window has been shown.
void rememberDecorations(int left, int top, int right, int bottom);
void decorations(int& left, int& top, int& right, int& bottom);

}  // namespace video
