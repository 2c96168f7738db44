#pragma once
// A top-level window with an OpenGL compatibility context, standing in for the desktop window
// the engine was written against. The owner's window procedure receives Windows-like messages,
// synchronously from createWindow, moveWindow and destroyWindow, and from pumpMessages.
#include <SDL2/SDL_events.h>

#include <string>

#include "sys/video/messages.h"

struct SDL_Window;

namespace video {

enum WindowMode : int { windowed = 0, fullScreen = 1, popup = 2, fixedWindow = 3 };

struct WindowSpec {
  int width = 0;   // client area
  int height = 0;
  int mode = windowed;
  std::string title;     // Windows-1252
  std::string iconPath;  // an .ico file; a missing or damaged one leaves the window without icon
  WindowProc proc = nullptr;
  void* user = nullptr;
};

// Delivers the create message before returning. Returns null only when there is no display
// (see reason() in video_system.h). The window starts hidden: showWindow makes it visible.
Window* createWindow(const WindowSpec& spec);

// Whether a pixel format with 32-bit colour and double buffering was accepted: the depth buffer
// asked is 32 bits, then 24, 16 and none.
bool hasPixelFormat(const Window* window);
int depthBits(const Window* window);

// Creates the GL context and makes it current; false when that failed.
bool createGlContext(Window* window);
bool hasGlContext(const Window* window);
void deleteGlContext(Window* window);
void swapBuffers(Window* window);

void showWindow(Window* window);
void minimizeWindow(Window* window);

// Delivers the destroy message, then frees the window.
void destroyWindow(Window* window);

void clientSize(const Window* window, int& width, int& height);
// Outer rectangle (client area and the window manager's decoration); delivers a size message.
void moveWindow(Window* window, int x, int y, int outerWidth, int outerHeight);
void decorationSize(const Window* window, int& left, int& top, int& right, int& bottom);

// The engine never confines the cursor; these keep it free and visible.
void releaseCursor(Window* window);
void showCursor();

// Reads every pending event and hands each window its messages.
void pumpMessages();
// The same for one event, from any source (tests feed their own).
void dispatchEvent(const SDL_Event& event);

SDL_Window* sdlWindow(Window* window);

}  // namespace video
