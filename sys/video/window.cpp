/*
 * Keeps every created window in a list, wraps each in an SDL window with an OpenGL context, and
 * turns SDL events into Message values for the owner's procedure. dispatchEvent finds the window
 * an event belongs to, has its EventTranslator produce messages and delivers them. pumpMessages
 * does this for every pending event, then gives each window's translator an end-of-pump turn. A
 * close message is never passed on: deliver destroys the window instead. A procedure may destroy
 * windows while handling a message, so the loops walk copies of the list and recheck membership.
 */
#include "sys/video/window.h"

#include <SDL2/SDL.h>

#include <algorithm>
#include <vector>

#include "sys/video/desktop.h"
#include "sys/video/event_translator.h"
#include "sys/video/icon_file.h"
#include "sys/video/text_1252.h"
#include "sys/video/video_system.h"

namespace video {

struct Window {
  WindowSpec spec;
  SDL_Window* sdl = nullptr;
  SDL_GLContext gl = nullptr;
  // Depth-buffer bits of the accepted format; also 0 when no format was accepted.
  int depth = 0;
  // Set on entry to destroyWindow, so a second call, such as one from the procedure handling
  // destroy, returns at once.
  bool destroying = false;
  EventTranslator translator;
};

namespace {

std::vector<Window*> windows;

// Vectors the pump fills every frame keep their memory from one pump to the next, so that a frame
// allocates nothing. Taken and given back, so that a nested pump simply gets a fresh one.
template <class T>
struct ReusedVector {
  std::vector<T> spare;
  // Moving spare out leaves it empty, so a nested take made while this vector is in use gets a new
  // one.
  std::vector<T> take() {
    std::vector<T> v = std::move(spare);
    v.clear();
    return v;
  }
  void giveBack(std::vector<T>& v) {
    // The larger buffer is kept; the smaller one is freed when its owner goes out of scope.
    if (v.capacity() > spare.capacity()) spare = std::move(v);
  }
};
ReusedVector<Window*> windowLists;
ReusedVector<Message> messageLists;

void send(Window* w, MessageKind kind, int a = 0, int b = 0) {
  if (w->spec.proc) w->spec.proc(w, Message{kind, a, b}, w->spec.user);
}

Uint32 modeFlags(const WindowSpec& spec) {
  switch (spec.mode) {
    case fullScreen: {
      int w, h, rate;
      // Exclusive full screen only when the selected display mode has exactly the spec's size;
      // otherwise the window covers the desktop at its current mode.
      if (selectedDisplayMode(w, h, rate) && w == spec.width && h == spec.height)
        return SDL_WINDOW_FULLSCREEN;
      return SDL_WINDOW_FULLSCREEN_DESKTOP;
    }
    case popup: return SDL_WINDOW_BORDERLESS;
    case fixedWindow: return 0;
    default: return SDL_WINDOW_RESIZABLE;
  }
}

SDL_Window* openWithPixelFormat(const WindowSpec& spec, int& depth) {
  std::string title = utf8FromWindows1252(spec.title);
  Uint32 flags = SDL_WINDOW_OPENGL | SDL_WINDOW_HIDDEN | modeFlags(spec);
  // The first depth SDL accepts is kept: when 32 is refused but 24 works, depth becomes 24.
  for (int bits : {32, 24, 16, 0}) {
    // Reset so that no attribute from an earlier attempt carries over.
    SDL_GL_ResetAttributes();
    SDL_GL_SetAttribute(SDL_GL_RED_SIZE, 8);
    SDL_GL_SetAttribute(SDL_GL_GREEN_SIZE, 8);
    SDL_GL_SetAttribute(SDL_GL_BLUE_SIZE, 8);
    SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
    SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, bits);
    SDL_GL_SetAttribute(SDL_GL_STENCIL_SIZE, 0);
    // The renderer uses the fixed-function pipeline.
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_COMPATIBILITY);
    SDL_Window* sdl = SDL_CreateWindow(title.c_str(), SDL_WINDOWPOS_UNDEFINED, SDL_WINDOWPOS_UNDEFINED,
                                       std::max(1, spec.width), std::max(1, spec.height), flags);
    if (sdl) {
      depth = bits;
      return sdl;
    }
  }
  return nullptr;
}

void setIcon(SDL_Window* sdl, const std::string& path) {
  IconPicture icon;
  if (path.empty() || !readIconFile(path, icon)) return;
  // The surface borrows icon.rgba, so it is freed before icon goes out of scope. The pitch is 4
  // bytes per pixel: 128 for a 32-pixel row.
  SDL_Surface* s = SDL_CreateRGBSurfaceWithFormatFrom(icon.rgba.data(), icon.width, icon.height, 32,
                                                      icon.width * 4, SDL_PIXELFORMAT_RGBA32);
  if (!s) return;
  SDL_SetWindowIcon(sdl, s);
  SDL_FreeSurface(s);
}

Window* windowFor(Uint32 id) {
  for (Window* w : windows)
    if (w->sdl && SDL_GetWindowID(w->sdl) == id) return w;
  return nullptr;
}

Uint32 eventWindowId(const SDL_Event& e) {
  switch (e.type) {
    case SDL_KEYDOWN: case SDL_KEYUP: return e.key.windowID;
    case SDL_TEXTINPUT: return e.text.windowID;
    case SDL_MOUSEMOTION: return e.motion.windowID;
    case SDL_MOUSEBUTTONDOWN: case SDL_MOUSEBUTTONUP: return e.button.windowID;
    case SDL_WINDOWEVENT: return e.window.windowID;
    default: return 0;
  }
}

void deliver(Window* w, const std::vector<Message>& messages) {
  for (const Message& m : messages) {
    // Messages after a close are skipped, because the window has just been freed.
    if (m.kind == MessageKind::close) {
      destroyWindow(w);  // as the desktop's default handling of a close request does
      return;
    }
    w->spec.proc(w, m, w->spec.user);
  }
}

}  // namespace

Window* createWindow(const WindowSpec& spec) {
  if (!startVideo()) return nullptr;
  auto* w = new Window;
  w->spec = spec;
  w->sdl = openWithPixelFormat(spec, w->depth);
  // Listed even without an SDL window, so destroyWindow can still find and free it.
  windows.push_back(w);
  if (w->sdl) {
    setIcon(w->sdl, spec.iconPath);
    int cw, ch;
    SDL_GetWindowSize(w->sdl, &cw, &ch);
    w->translator.setClientSize(cw, ch);
  }
  // Sent even when sdl is null, so the owner's create handler can see that hasPixelFormat is
  // false.
  send(w, MessageKind::create);
  return w;
}

bool hasPixelFormat(const Window* w) { return w && w->sdl; }
int depthBits(const Window* w) { return w ? w->depth : 0; }

bool createGlContext(Window* w) {
  if (!w->sdl) return false;
  // A repeated call keeps the existing context and only makes it current again.
  if (!w->gl) w->gl = SDL_GL_CreateContext(w->sdl);
  return w->gl && SDL_GL_MakeCurrent(w->sdl, w->gl) == 0;
}

bool hasGlContext(const Window* w) { return w && w->gl; }

void deleteGlContext(Window* w) {
  if (!w->gl) return;
  SDL_GL_MakeCurrent(w->sdl, nullptr);
  SDL_GL_DeleteContext(w->gl);
  w->gl = nullptr;
}

void swapBuffers(Window* w) {
  if (w->sdl && w->gl) SDL_GL_SwapWindow(w->sdl);
}

void showWindow(Window* w) {
  if (!w->sdl) return;
  SDL_ShowWindow(w->sdl);
  int l, t, r, b;
  // SDL reports the borders in the order top, left, bottom, right.
  if (SDL_GetWindowBordersSize(w->sdl, &t, &l, &b, &r) == 0) rememberDecorations(l, t, r, b);
}

void minimizeWindow(Window* w) {
  if (w && w->sdl) SDL_MinimizeWindow(w->sdl);
}

void destroyWindow(Window* w) {
  if (!w || w->destroying) return;
  w->destroying = true;
  // The procedure hears destroy while its GL context and SDL window still exist.
  send(w, MessageKind::destroy);
  deleteGlContext(w);
  if (w->sdl) SDL_DestroyWindow(w->sdl);
  windows.erase(std::find(windows.begin(), windows.end(), w));
  delete w;
}

void clientSize(const Window* w, int& width, int& height) {
  width = height = 0;
  if (w->sdl) SDL_GetWindowSize(w->sdl, &width, &height);
}

void decorationSize(const Window* w, int& left, int& top, int& right, int& bottom) {
  // With no SDL window, or when SDL cannot report the borders, the values come from decorations().
  if (!w->sdl || SDL_GetWindowBordersSize(w->sdl, &top, &left, &bottom, &right) != 0)
    decorations(left, top, right, bottom);
}

void moveWindow(Window* w, int x, int y, int outerWidth, int outerHeight) {
  if (!w->sdl) return;
  int l, t, r, b;
  decorationSize(w, l, t, r, b);
  // Example: outer 800 x 600 with borders left 2, top 30, right 2, bottom 2 gives a 796 x 568
  // client placed at (x + 2, y + 30).
  int cw = std::max(1, outerWidth - l - r);
  int ch = std::max(1, outerHeight - t - b);
  SDL_SetWindowSize(w->sdl, cw, ch);
  SDL_SetWindowPosition(w->sdl, x + l, y + t);
  // The translator learns the new size before the procedure hears of it.
  w->translator.setClientSize(cw, ch);
  send(w, MessageKind::size, cw, ch);
}

void releaseCursor(Window* w) {
  if (w && w->sdl) SDL_SetWindowMouseGrab(w->sdl, SDL_FALSE);
}

void showCursor() { SDL_ShowCursor(SDL_ENABLE); }

void dispatchEvent(const SDL_Event& e) {
  if (e.type == SDL_QUIT) {
    // Ctrl+C or a termination signal: every open window is asked to close, so the game leaves
    // its loop and exits in order, as it does when its window is closed.
    std::vector<Window*> open = windows;
    // Walks a copy and rechecks membership, because closing a window destroys it and a procedure
    // may destroy other windows.
    for (Window* w : open)
      if (std::find(windows.begin(), windows.end(), w) != windows.end() && w->spec.proc)
        deliver(w, {Message{MessageKind::close}});
    return;
  }
  Window* w = windowFor(eventWindowId(e));
  if (!w || !w->spec.proc) return;
  // Taken from the reused list, so a steady stream of events allocates nothing.
  std::vector<Message> messages = messageLists.take();
  w->translator.translate(e, messages);
  deliver(w, messages);
  messageLists.giveBack(messages);
}

void pumpMessages() {
  if (!SDL_WasInit(SDL_INIT_VIDEO)) return;
  SDL_Event e;
  while (SDL_PollEvent(&e)) dispatchEvent(e);
  // A copy: a procedure may destroy its window while it handles a message.
  std::vector<Window*> open = windowLists.take();
  open.assign(windows.begin(), windows.end());
  std::vector<Message> messages = messageLists.take();
  for (Window* w : open) {
    if (std::find(windows.begin(), windows.end(), w) == windows.end() || !w->spec.proc) continue;
    messages.clear();
    // Lets the translator add messages once every event of this pump has been read.
    w->translator.endOfPump(messages);
    deliver(w, messages);
  }
  messageLists.giveBack(messages);
  windowLists.giveBack(open);
}

SDL_Window* sdlWindow(Window* w) { return w ? w->sdl : nullptr; }

}  // namespace video
