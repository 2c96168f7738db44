/*
 * Runs the engine's single window. create queries the desktop, tries any full-screen resolutions,
 * and opens the window through the video layer with wndProc and this t_window as user data. It
 * then centres the window and starts the timer and input. wndProc sets up OpenGL and GLEW on
 * create, tears down the controller and context on destroy, and feeds key and mouse messages into
 * t_input. A frame is beginFrame (input, timer, clear) followed by present (fade overlay, swap,
 * message pump). frameLinks is defined here; until the renderer fills its calls, their steps are
 * skipped.
 */
#include "engine/platform/window.h"

#include <GL/glew.h>
#include <GL/glu.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "engine/memory/fatal.h"
#include "engine/platform/frame_links.h"
#include "sys/video/desktop.h"
#include "sys/video/message_box.h"
#include "sys/video/video_system.h"
#include "sys/video/window.h"

t_window mainWindow;
int windowCreated = 0;
t_frameLinks frameLinks;

void t_desktop::query() {
  video::Desktop d;
  video::queryDesktop(d);
  width = d.width;
  height = d.height;
  colourDepth = d.colourDepth;
  refreshRate = d.refreshRate;
  fullScreenClientHeight = d.fullScreenClientHeight;
  workAreaBottom = d.workAreaBottom;
  frameHeight = d.frameHeight;
  captionHeight = d.captionHeight;
}

void t_desktop::changeMode(int w, int h, int colourDepth, int refreshRate) {
  video::changeDisplayMode(w, h, colourDepth, refreshRate);
}

// Bypasses fatalError: shows the error box, then exits with code 1.
void pixelFormatFailure(const char* text) {
  video::showMessageBox(text, "Error", video::MessageIcon::error);
  std::exit(1);
}

namespace {

void onCreate(t_window& w, video::Window* handle) {
  w.handle = handle;
  if (!video::hasPixelFormat(handle)) pixelFormatFailure("ChoosePixelFormat failed.");
  if (video::createGlContext(handle)) w.glContext = 1;
  // GLEW is initialised only after the context is created, because it needs a GL context to load
  // its entry points.
  if (glewInit() != GLEW_OK) fatalError("GLEW was not initialized");
  w.setPerspective();
  // Never reset, even by onDestroy.
  windowCreated = 1;
}

void onDestroy(t_window& w, video::Window* handle) {
  // Once closed is set, beginFrame stops updating input but still ticks the timer.
  w.closed = 1;
  w.input.closeController();
  if (w.glContext) video::deleteGlContext(handle);
  w.glContext = 0;
  w.handle = nullptr;
}

}  // namespace

void wndProc(video::Window* handle, const video::Message& m, void* user) {
  t_window& w = *static_cast<t_window*>(user);
  using video::MessageKind;
  switch (m.kind) {
    case MessageKind::create: onCreate(w, handle); break;
    case MessageKind::destroy: onDestroy(w, handle); break;
    case MessageKind::size:
      // Sizes arriving before the GL context exists are ignored, because resizeViewport makes a GL
      // call.
      if (w.glContext) {
        w.width = m.a;
        w.height = m.b;
        w.resizeViewport();
      }
      break;
    case MessageKind::focusGained: w.hasFocus = 1; break;
    case MessageKind::focusLost:
      // A popup window minimises on losing focus, and clearing the keys keeps any key from staying
      // held while focus is away.
      if (w.mode == WINDOW_POPUP) video::minimizeWindow(handle);
      w.input.clearKeys();
      video::releaseCursor(handle);
      w.hasFocus = 0;
      break;
    case MessageKind::keyDown: w.input.keyDown(m.a); break;
    case MessageKind::keyUp: w.input.keyUp(m.a); break;
    case MessageKind::character: w.input.character(m.a); break;
    case MessageKind::mouseMove: w.input.mouseMove(m.a, m.b); break;
    case MessageKind::leftDown: w.input.leftButton(1); break;
    case MessageKind::leftUp: w.input.leftButton(0); break;
    case MessageKind::rightDown: w.input.rightButton(1); break;
    case MessageKind::rightUp: w.input.rightButton(0); break;
    case MessageKind::close: break;  // the event pump destroys the window itself
  }
}

void t_window::create(int showCommand, int w, int h, int windowMode, const char* text,
                      const t_resolution* resolutions) {
  desktop.query();
  mode = windowMode;
  std::snprintf(className, sizeof className, "%s", "VORNEXA GAME");
  std::snprintf(title, sizeof title, "%s", text ? text : "");
  x = y = 0;
  width = w;
  height = h;
  // A width of 0 takes the whole desktop: on a 1920x1080 desktop the client becomes 1920x1080.
  if (w == 0) {
    width = desktop.width;
    height = desktop.height;
  }
  closed = 0;

  if (mode == WINDOW_FULLSCREEN && resolutions) {
    // Each listed size is tried until the desktop reports exactly that size; if none matches, the
    // size last reported is kept. With 1280x720 refused and 1024x768 accepted, width and height
    // end as 1024x768.
    for (const t_resolution* r = resolutions; r->width > 0; r++) {
      t_desktop::changeMode(r->width, r->height, desktop.colourDepth, desktop.refreshRate);
      t_desktop now;
      now.query();
      width = now.width;
      height = now.height;
      if (width == r->width && height == r->height) break;
    }
  }

  video::WindowSpec spec;
  spec.width = width;
  spec.height = height;
  spec.mode = mode;
  spec.title = title;
  spec.iconPath = "icon.ico";
  spec.proc = wndProc;
  spec.user = this;
  if (!video::createWindow(spec)) {
    char message[512];
    std::snprintf(message, sizeof message, "Cannot open the game window: %s", video::reason());
    fatalError(message);
    return;
  }

  int wantedWidth = width, wantedHeight = height;
  auto centre = [&] {
    int l, t, r, b;
    video::decorationSize(handle, l, t, r, b);
    // Example: an 800x600 client with borders of 4 and a caption of 24 gives an outer size of
    // 808x628. On a 1920-wide desktop whose work area ends at 1040, the window is placed at
    // 556,206.
    int outerWidth = wantedWidth + l + r;
    int outerHeight = wantedHeight + t + b;
    x = (desktop.width - outerWidth) / 2;
    y = (desktop.workAreaBottom - outerHeight) / 2;
    move(x, y, outerWidth, outerHeight);
  };
  if (mode != WINDOW_FULLSCREEN) centre();
  // The window is centred again once shown, because the decoration is only known then; an all-zero
  // decoration keeps the first placement.
  if (showCommand != 0 && handle) {
    video::showWindow(handle);
    // The window manager's decoration is only known once a window is on screen.
    int l, t, r, b;
    video::decorationSize(handle, l, t, r, b);
    if (mode != WINDOW_FULLSCREEN && (l | t | r | b) != 0) {
      desktop.query();
      centre();
    }
  }

  timer.start();
  // Resetting after start leaves lastTick at 0, so the first beginFrame's tick counts a default 40
  // ms frame instead of the time since create.
  timer.reset();
  input.init();
}

void t_window::beginFrame() {
  if (!closed) input.update();
  timer.tick();
  // The viewport learns the client size each frame; if the renderer has not filled the link, this
  // step is skipped.
  if (frameLinks.setViewportWindowSize) frameLinks.setViewportWindowSize(width, height);
  if (glContext) glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
}

// The overlay is drawn into the back buffer before the swap, and messages are pumped after it; the
// result is always 0.
int t_window::present() {
  drawFadeOverlay();
  swapBuffers();
  pumpMessages();
  return 0;
}

void t_window::drawFadeOverlay() {
  if (!glContext || !frameLinks.viewportFade || !frameLinks.drawFadeOverlay) return;
  // The renderer draws it, through the same GL backend as every other draw.
  frameLinks.drawFadeOverlay(frameLinks.viewportFade(), width, height);
}

void t_window::swapBuffers() {
  if (handle) video::swapBuffers(handle);
}

void t_window::pumpMessages() { video::pumpMessages(); }

void t_window::release() {}

void t_window::setPerspective() {
  glMatrixMode(GL_PROJECTION);
  glLoadIdentity();
  // 45 degree field of view with the near plane at 2 and the far plane at 300, at the client's
  // aspect ratio.
  gluPerspective(45.0, static_cast<double>(width) / static_cast<double>(height), 2.0, 300.0);
}

void t_window::resizeViewport() { glViewport(0, 0, width, height); }

void t_window::paint() {
  if (!glContext) return;
  glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
  swapBuffers();
}

void t_window::destroy() {
  if (handle) video::destroyWindow(handle);
}

// The stored position changes even when there is no window handle yet.
void t_window::move(int newX, int newY, int outerWidth, int outerHeight) {
  x = newX;
  y = newY;
  if (handle) video::moveWindow(handle, newX, newY, outerWidth, outerHeight);
}

void t_window::releaseCursor() { video::releaseCursor(handle); }

void t_window::showCursor() { video::showCursor(); }
