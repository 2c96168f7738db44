#pragma once
// The engine's one window with its OpenGL context, and the frame cycle around the game frame.
#include "engine/platform/input.h"
#include "engine/platform/timer.h"
#include "sys/video/messages.h"

enum : int { WINDOW_WINDOWED = 0, WINDOW_FULLSCREEN = 1, WINDOW_POPUP = 2, WINDOW_FIXED = 3 };

// Desktop metrics, as the game needs them to fit the zoom and centre the window.
struct t_desktop {
  int width = 0;
  int height = 0;
  int colourDepth = 0;
  int refreshRate = 0;
  int fullScreenClientHeight = 0;
  int workAreaBottom = 0;
  int frameHeight = 0;
  int captionHeight = 0;

  void query();
  // A refresh rate of -1 keeps the current one. Failures are not reported: the desktop simply
  // keeps the size that query() reports afterwards.
  static void changeMode(int width, int height, int colourDepth, int refreshRate);
};

// One entry of a full-screen resolution list; a width of 0 or less ends the list.
struct t_resolution {
  int width;
  int height;
};

struct t_window {
  int mode = 0;
  char className[64] = {};
  char title[64] = {};
  int x = 0, y = 0;            // outer position on the desktop
  int width = 0, height = 0;   // client area
  int hasFocus = 0;
  video::Window* handle = nullptr;
  int glContext = 0;           // 1 while the GL context exists
  t_desktop desktop;
  t_timer timer;
  t_input input;
  int closed = 0;

  // A width of 0 means the desktop size. Show command 0 leaves the window hidden.
  void create(int showCommand, int width, int height, int mode, const char* title,
              const t_resolution* resolutions);
  void beginFrame();
  int present();
  void release();
  void setPerspective();
  void resizeViewport();
  void paint();

  // The steps of present(), in order.
  void drawFadeOverlay();  // the viewport's fade over the whole frame; nothing at fade 0
  void swapBuffers();
  void pumpMessages();

  // What the game's main loop asks of the desktop.
  void destroy();
  void move(int x, int y, int outerWidth, int outerHeight);
  void releaseCursor();
  void showCursor();
};

extern t_window mainWindow;
// Set once the first window's GL context exists; never cleared.
extern int windowCreated;

// The window procedure: handles the messages of mainWindow.
void wndProc(video::Window* window, const video::Message& message, void* user);

// Shown with the stop icon, then the process ends with exit code 1.
[[noreturn]] void pixelFormatFailure(const char* text);
