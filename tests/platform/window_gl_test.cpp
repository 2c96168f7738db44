// The real window under X with Mesa's software renderer: size, fade overlay, close, focus,
// re-creation, and a screenshot of what was drawn.
#include <gtest/gtest.h>

#include <GL/glew.h>
#include <SDL2/SDL.h>
#include <SDL2/SDL_syswm.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <png.h>

#include <array>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "engine/memory/fatal_test_hook.h"
#include "engine/platform/frame_links.h"
#include "engine/platform/window.h"
#include "engine/render/gl_recorder.h"
#include "engine/render/viewport.h"
#include "sys/video/clock.h"
#include "sys/video/window.h"

namespace {

using Rgb = std::array<int, 3>;

float fadeLevel = 0;

// Focus events the tests push carry this mark; any other focus loss comes from another window
// on the same X server (tests of other programs run beside these).
constexpr Sint32 pushedMark = 0x5EED;
int foreignFocusLosses = 0;

int countForeignFocusLoss(void*, SDL_Event* e) {
  if (e->type == SDL_WINDOWEVENT && e->window.event == SDL_WINDOWEVENT_FOCUS_LOST &&
      e->window.data1 != pushedMark)
    foreignFocusLosses++;
  return 1;
}

// Runs an attempt again when another program's window took the focus while it ran: a real
// focus loss clears the keys, as it should, which is not what the attempt is about.
template <class Attempt>
auto withoutForeignFocusLoss(Attempt attempt) {
  SDL_DelEventWatch(countForeignFocusLoss, nullptr);
  SDL_AddEventWatch(countForeignFocusLoss, nullptr);
  for (int tries = 1;; tries++) {
    int before = foreignFocusLosses;
    auto seen = attempt();
    if (foreignFocusLosses == before || tries == 5) return seen;
  }
}

// The renderer's links as static construction left them; each test starts from these with no
// fade of its own.
const t_frameLinks& rendererLinks() {
  static const t_frameLinks links = frameLinks;
  return links;
}

class WindowGl : public ::testing::Test {
 protected:
  void SetUp() override {
    installThrowingFatalHook();
    frameLinks = rendererLinks();
    frameLinks.viewportFade = nullptr;
  }
  void TearDown() override {
    setGlBackend(nullptr);
    mainWindow.destroy();
    t_input::allowReinit();
    frameLinks = rendererLinks();
  }
  // The fade overlay is as large as the viewport's logical screen; this one maps the window 1:1.
  void mapWholeWindow() {
    viewport.windowWidth = mainWindow.width;
    viewport.windowHeight = mainWindow.height;
    viewport.set(0, 0, float(mainWindow.width), float(mainWindow.height));
  }
  void open(int width, int height, int mode, const t_resolution* list = nullptr) {
    t_input::allowReinit();
    mainWindow.create(1, width, height, mode, "Luma Brook", list);
    ASSERT_NE(mainWindow.handle, nullptr);
    ASSERT_EQ(mainWindow.glContext, 1);
  }
  SDL_Window* sdl() { return video::sdlWindow(mainWindow.handle); }
  Uint32 windowId() { return SDL_GetWindowID(sdl()); }
  void push(SDL_Event e) { ASSERT_EQ(SDL_PushEvent(&e), 1) << SDL_GetError(); }
  void pushWindowEvent(Uint8 what) {
    SDL_Event e{};
    e.type = SDL_WINDOWEVENT;
    e.window.event = what;
    e.window.windowID = windowId();
    e.window.data1 = pushedMark;
    push(e);
  }
  void pushKey(bool down, SDL_Keycode sym, SDL_Scancode scan) {
    SDL_Event e{};
    e.type = down ? SDL_KEYDOWN : SDL_KEYUP;
    e.key.windowID = windowId();
    e.key.state = down ? SDL_PRESSED : SDL_RELEASED;
    e.key.keysym.sym = sym;
    e.key.keysym.scancode = scan;
    push(e);
  }
  // One pixel of the back buffer; y counts from the top as in the window.
  Rgb backPixel(int x, int y) {
    unsigned char p[4] = {};
    glReadBuffer(GL_BACK);
    glReadPixels(x, mainWindow.height - 1 - y, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, p);
    return {p[0], p[1], p[2]};
  }
  void x11(Display*& display, ::Window& window) {
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    ASSERT_TRUE(SDL_GetWindowWMInfo(sdl(), &info)) << SDL_GetError();
    ASSERT_EQ(info.subsystem, SDL_SYSWM_X11);
    display = info.info.x11.display;
    window = info.info.x11.window;
  }
};

void expectNear(const Rgb& got, const Rgb& want, int tolerance, const std::string& what) {
  for (int i = 0; i < 3; i++)
    EXPECT_NEAR(got[i], want[i], tolerance) << what << " channel " << i;
}

TEST_F(WindowGl, FixedWindowHasExactlyTheAskedClientSizeCentredOnTheWorkArea) {
  open(512, 384, WINDOW_FIXED);
  EXPECT_EQ(mainWindow.width, 512);
  EXPECT_EQ(mainWindow.height, 384);
  Display* display;
  ::Window window;
  ASSERT_NO_FATAL_FAILURE(x11(display, window));
  // Let X deliver whatever it has to say about the window: frames until the server has answered
  // every request and nothing is left to read (a few at least; a busy server may take long).
  const auto quietBy = std::chrono::steady_clock::now() + std::chrono::seconds(60);
  for (int frames = 0; std::chrono::steady_clock::now() < quietBy; frames++) {
    mainWindow.beginFrame();
    mainWindow.present();
    XSync(display, False);
    if (frames >= 3 && XPending(display) == 0) break;
  }
  EXPECT_EQ(mainWindow.width, 512);
  EXPECT_EQ(mainWindow.height, 384);
  XWindowAttributes attributes;
  ASSERT_NE(XGetWindowAttributes(display, window, &attributes), 0);
  // Desktop metrics as X reports them (no panels on a bare X server: the work area is all of it).
  int screen = DefaultScreen(display);
  EXPECT_EQ(mainWindow.desktop.width, DisplayWidth(display, screen));
  EXPECT_EQ(mainWindow.desktop.height, DisplayHeight(display, screen));
  EXPECT_EQ(mainWindow.desktop.workAreaBottom, DisplayHeight(display, screen));
  EXPECT_EQ(mainWindow.desktop.colourDepth, 32);
  EXPECT_EQ(attributes.width, 512);
  EXPECT_EQ(attributes.height, 384);
  int drawableW, drawableH;
  SDL_GL_GetDrawableSize(sdl(), &drawableW, &drawableH);
  EXPECT_EQ(drawableW, 512);
  EXPECT_EQ(drawableH, 384);
  GLint viewport[4];
  glGetIntegerv(GL_VIEWPORT, viewport);
  EXPECT_EQ(viewport[2], 512);
  EXPECT_EQ(viewport[3], 384);

  // Centred: outer size includes whatever decoration the window manager adds (none on Xvfb).
  int l, t, r, b;
  video::decorationSize(mainWindow.handle, l, t, r, b);
  int rootX, rootY;
  ::Window child;
  XTranslateCoordinates(display, window, attributes.root, 0, 0, &rootX, &rootY, &child);
  EXPECT_EQ(mainWindow.x, (mainWindow.desktop.width - (512 + l + r)) / 2);
  EXPECT_EQ(mainWindow.y, (mainWindow.desktop.workAreaBottom - (384 + t + b)) / 2);
  EXPECT_EQ(rootX, mainWindow.x + l);
  EXPECT_EQ(rootY, mainWindow.y + t);
}

TEST_F(WindowGl, FadeOverlayMultipliesTheFrameByOnePlusFade) {
  open(512, 384, WINDOW_FIXED);
  mapWholeWindow();
  frameLinks.viewportFade = [] { return fadeLevel; };
  struct { float fade; } cases[] = {{-1}, {-0.5f}, {0}, {0.5f}, {1}};
  for (auto c : cases) {
    glDisable(GL_BLEND);
    glEnable(GL_TEXTURE_2D);
    glClearColor(0.4f, 0.2f, 0.1f, 1);
    glClear(GL_COLOR_BUFFER_BIT);
    Rgb base = backPixel(256, 192);
    fadeLevel = c.fade;
    mainWindow.drawFadeOverlay();
    Rgb want;
    float f = c.fade + 1;
    for (int i = 0; i < 3; i++) {
      int grey = f > 1 ? static_cast<int>((f - 1) * 255) : static_cast<int>(f * 255);
      want[i] = f > 1 ? std::min(255, base[i] + base[i] * grey / 255) : base[i] * grey / 255;
    }
    std::string what = "fade " + std::to_string(c.fade);
    for (auto [x, y] : {std::pair{0, 0}, {511, 0}, {256, 192}, {0, 383}, {511, 383}})
      expectNear(backPixel(x, y), want, 1, what + " at " + std::to_string(x) + "," + std::to_string(y));
    if (c.fade != 0) {
      GLint src, dst;
      glGetIntegerv(GL_BLEND_SRC, &src);
      glGetIntegerv(GL_BLEND_DST, &dst);
      EXPECT_EQ(src, f > 1 ? GL_DST_COLOR : GL_ZERO) << what;
      EXPECT_EQ(dst, f > 1 ? GL_ONE : GL_SRC_COLOR) << what;
    }
  }
  // Concrete values for the record: -1 is black, 1 doubles every component.
  glClearColor(0.4f, 0.2f, 0.1f, 1);
  glClear(GL_COLOR_BUFFER_BIT);
  fadeLevel = 1;
  mainWindow.drawFadeOverlay();
  expectNear(backPixel(10, 10), {204, 102, 52}, 2, "doubled");
}

TEST_F(WindowGl, PresentDrawsTheFadeThroughTheGlBackend) {
  // Recorded frames and benchmarks swap the driver for the recorder: the fade must show there.
  open(512, 384, WINDOW_FIXED);
  mapWholeWindow();
  frameLinks.viewportFade = [] { return fadeLevel; };
  setGlBackend(&glBackendRecorder);
  for (float fade : {-0.5f, 0.0f, 0.75f}) {
    fadeLevel = fade;
    resetGlRecording();
    mainWindow.present();
    EXPECT_EQ(glRecording.draws, fade == 0 ? 0 : 1) << fade;
    EXPECT_EQ(glRecording.blendDst, fade == 0 ? 0u : fade < 0 ? unsigned(GL_SRC_COLOR) : unsigned(GL_ONE)) << fade;
  }
  setGlBackend(nullptr);
}

TEST_F(WindowGl, CloseRequestEndsTheLoop) {
  open(320, 240, WINDOW_FIXED);
  pushWindowEvent(SDL_WINDOWEVENT_CLOSE);
  int turns = 0;
  while (!mainWindow.closed && turns < 10) {
    mainWindow.beginFrame();
    mainWindow.present();
    turns++;
  }
  EXPECT_EQ(turns, 1);
  EXPECT_EQ(mainWindow.closed, 1);
  EXPECT_EQ(mainWindow.handle, nullptr);
  EXPECT_EQ(mainWindow.glContext, 0);
  EXPECT_EQ(mainWindow.input.joystick, nullptr);
  // A frame after the close is harmless: no input update, the clock still runs.
  float total = frameTime.total;
  mainWindow.beginFrame();
  EXPECT_GT(frameTime.total, total);
}

TEST_F(WindowGl, KeysTextAndFocusLossThroughTheEventPump) {
  open(320, 240, WINDOW_FIXED);
  struct Seen {
    int a = 0, shift = 0, character = 0, left = 0, focus = 1, anyKeyAfterLoss = 0, leftAfterLoss = 1;
  };
  Seen seen = withoutForeignFocusLoss([&] {
    Seen s;
    mainWindow.beginFrame();
    pushKey(true, SDLK_a, SDL_SCANCODE_A);
    pushKey(true, SDLK_LSHIFT, SDL_SCANCODE_LSHIFT);
    SDL_Event text{};
    text.type = SDL_TEXTINPUT;
    text.text.windowID = windowId();
    SDL_strlcpy(text.text.text, "\xC3\xA9", sizeof text.text.text);
    push(text);
    SDL_Event click{};
    click.type = SDL_MOUSEBUTTONDOWN;
    click.button.windowID = windowId();
    click.button.button = SDL_BUTTON_LEFT;
    push(click);
    mainWindow.present();
    mainWindow.beginFrame();
    s.a = inputState.held[KEY_VK_BASE + 'A'];
    s.shift = inputState.held[KEY_SHIFT];
    s.character = inputState.pressed[KEY_CHAR];
    s.left = mainWindow.input.snapshotMouse.leftHeld;

    pushWindowEvent(SDL_WINDOWEVENT_FOCUS_LOST);
    mainWindow.present();
    mainWindow.beginFrame();
    s.focus = mainWindow.hasFocus;
    for (int c = 0; c < KEY_CELLS; c++) s.anyKeyAfterLoss |= inputState.held[c];
    s.leftAfterLoss = mainWindow.input.snapshotMouse.leftHeld;
    // Leave nothing held for the next attempt.
    pushKey(false, SDLK_a, SDL_SCANCODE_A);
    pushKey(false, SDLK_LSHIFT, SDL_SCANCODE_LSHIFT);
    mainWindow.present();
    return s;
  });
  EXPECT_EQ(seen.a, 1);
  EXPECT_EQ(seen.shift, 1);
  EXPECT_EQ(seen.character, 0xE9);
  EXPECT_EQ(seen.left, 1);
  EXPECT_EQ(seen.focus, 0);
  EXPECT_EQ(seen.anyKeyAfterLoss, 0);
  EXPECT_EQ(seen.leftAfterLoss, 0);
}

TEST_F(WindowGl, DestroyAndRecreateGivesAWorkingContext) {
  open(512, 384, WINDOW_FIXED);
  mainWindow.destroy();
  EXPECT_EQ(mainWindow.closed, 1);
  EXPECT_EQ(mainWindow.glContext, 0);
  EXPECT_EQ(sdlInitialized, 1);  // the game clears it before creating again
  EXPECT_NE(SDL_WasInit(SDL_INIT_VIDEO), 0u);  // video survives for the next window

  open(320, 240, WINDOW_WINDOWED);
  EXPECT_EQ(mainWindow.closed, 0);
  EXPECT_EQ(mainWindow.width, 320);
  EXPECT_EQ(mainWindow.height, 240);
  ASSERT_NE(glGetString(GL_VERSION), nullptr);
  glClearColor(0, 1, 0, 1);
  glClear(GL_COLOR_BUFFER_BIT);
  expectNear(backPixel(160, 120), {0, 255, 0}, 0, "cleared after re-creation");
  GLuint texture = 0;
  glGenTextures(1, &texture);
  EXPECT_NE(texture, 0u);
  glDeleteTextures(1, &texture);
}

TEST_F(WindowGl, FullScreenTakesTheDesktopSize) {
  open(0, 0, WINDOW_FULLSCREEN);
  EXPECT_EQ(mainWindow.width, mainWindow.desktop.width);
  EXPECT_EQ(mainWindow.height, mainWindow.desktop.height);
  int w, h;
  SDL_GetWindowSize(sdl(), &w, &h);
  EXPECT_EQ(w, mainWindow.desktop.width);
  EXPECT_EQ(h, mainWindow.desktop.height);
  mainWindow.destroy();

  // A list whose sizes the display does not offer: each is tried, the desktop size stays.
  t_resolution list[] = {{800, 600}, {640, 480}, {0, 0}};
  open(1, 1, WINDOW_FULLSCREEN, list);
  EXPECT_EQ(mainWindow.width, mainWindow.desktop.width);
  EXPECT_EQ(mainWindow.height, mainWindow.desktop.height);
}

void writePng(const std::string& path, int width, int height, const std::vector<unsigned char>& rgb) {
  FILE* f = std::fopen(path.c_str(), "wb");
  ASSERT_NE(f, nullptr);
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png_create_info_struct(png);
  png_init_io(png, f);
  png_set_IHDR(png, info, static_cast<png_uint_32>(width), static_cast<png_uint_32>(height), 8,
               PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
               PNG_FILTER_TYPE_DEFAULT);
  png_write_info(png, info);
  for (int y = 0; y < height; y++)
    png_write_row(png, const_cast<png_bytep>(rgb.data() + static_cast<size_t>(y) * width * 3));
  png_write_end(png, nullptr);
  png_destroy_write_struct(&png, &info);
  std::fclose(f);
}

void quad(float x0, float y0, float x1, float y1, float r, float g, float b) {
  glColor3f(r, g, b);
  glBegin(GL_QUADS);
  glVertex2f(x0, y0);
  glVertex2f(x1, y0);
  glVertex2f(x1, y1);
  glVertex2f(x0, y1);
  glEnd();
}

TEST_F(WindowGl, ScreenshotOfTheWindowShowsWhatWasDrawn) {
  open(512, 384, WINDOW_FIXED);
  mapWholeWindow();
  fadeLevel = -0.5f;
  frameLinks.viewportFade = [] { return fadeLevel; };
  auto drawFrame = [] {
    mainWindow.beginFrame();
    glClearColor(0.1f, 0.1f, 0.4f, 1);
    glClear(GL_COLOR_BUFFER_BIT);
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    quad(-1, 0, 0, 1, 1, 0, 0);                // top-left quarter red
    quad(0, -1, 1, 0, 0, 1, 0);                // bottom-right quarter green
    quad(-0.1f, -0.1f, 0.1f, 0.1f, 1, 1, 1);   // white square in the middle
    // The frame darkened to half by the fade, as the game does when it fades in.
    mainWindow.present();
  };

  // Read back from the X server, not from GL: this is what the window shows.
  Display* display;
  ::Window window;
  ASSERT_NO_FATAL_FAILURE(x11(display, window));
  std::vector<unsigned char> rgb(512 * 384 * 3);
  auto at = [&](int x, int y) {
    const unsigned char* p = &rgb[(static_cast<size_t>(y) * 512 + x) * 3];
    return Rgb{p[0], p[1], p[2]};
  };
  // Every colour is halved by the fade of -0.5 (grey 127).
  struct { int x, y; Rgb colour; const char* what; } expected[] = {
      {100, 80, {127, 0, 0}, "red quarter"},
      {400, 300, {0, 127, 0}, "green quarter"},
      {256, 192, {127, 127, 127}, "white square"},
      {400, 80, {12, 12, 50}, "background"},
  };
  auto matches = [&] {
    for (auto& e : expected)
      for (int i = 0; i < 3; i++)
        if (std::abs(at(e.x, e.y)[i] - e.colour[i]) > 2) return false;
    return true;
  };
  // Windows of other test programs on the same X server may cover this one: the server keeps
  // the covered part for it, and XGetImage returns that.
  XSetWindowAttributes keep{};
  keep.backing_store = Always;
  XChangeWindowAttributes(display, window, CWBackingStore, &keep);
  // Until the picture is there, or a generous deadline for a loaded machine has passed.
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
  for (int attempt = 0; attempt == 0 || (!matches() && std::chrono::steady_clock::now() < deadline); attempt++) {
    XRaiseWindow(display, window);
    XSync(display, False);
    drawFrame();
    XSync(display, False);
    XImage* image = XGetImage(display, window, 0, 0, 512, 384, AllPlanes, ZPixmap);
    ASSERT_NE(image, nullptr);
    for (int y = 0; y < 384; y++)
      for (int x = 0; x < 512; x++) {
        unsigned long p = XGetPixel(image, x, y);
        unsigned char* d = &rgb[(static_cast<size_t>(y) * 512 + x) * 3];
        d[0] = static_cast<unsigned char>((p & image->red_mask) >> 16);
        d[1] = static_cast<unsigned char>((p & image->green_mask) >> 8);
        d[2] = static_cast<unsigned char>(p & image->blue_mask);
      }
    XDestroyImage(image);
  }
  writePng("screenshot.png", 512, 384, rgb);
  for (auto& e : expected) expectNear(at(e.x, e.y), e.colour, 2, e.what);
}

TEST_F(WindowGl, HeldCtrlOutlivesTheFiveSecondReleaseThroughThePump) {
  open(320, 240, WINDOW_FIXED);
  uint32_t now = 5000;
  mainWindow.timer.clock = [&] { return now += 50; };  // 50 ms frames
  struct Seen {
    int firstFrameUp = -1;
    int afterRelease = 1;
  };
  Seen seen = withoutForeignFocusLoss([&] {
    Seen s;
    pushKey(true, SDLK_LCTRL, SDL_SCANCODE_LCTRL);
    mainWindow.present();
    for (int frame = 0; frame < 200 && s.firstFrameUp < 0; frame++) {  // ten seconds
      mainWindow.beginFrame();
      if (!inputState.held[KEY_CONTROL]) s.firstFrameUp = frame;
      mainWindow.present();
    }
    pushKey(false, SDLK_LCTRL, SDL_SCANCODE_LCTRL);
    mainWindow.present();
    mainWindow.beginFrame();
    s.afterRelease = inputState.held[KEY_CONTROL];
    return s;
  });
  EXPECT_EQ(seen.firstFrameUp, -1);
  EXPECT_EQ(seen.afterRelease, 0);
  mainWindow.timer.clock = video::milliseconds;
}

TEST_F(WindowGl, IconFromIconIcoReachesTheWindow) {
  std::string source = std::string(std::getenv("LUMA_SOURCE_DIR")) + "/fuzz/video/corpus/icon32.ico";
  std::FILE* in = std::fopen(source.c_str(), "rb");
  ASSERT_NE(in, nullptr) << source;
  std::vector<char> bytes(8192);
  bytes.resize(std::fread(bytes.data(), 1, bytes.size(), in));
  std::fclose(in);
  std::FILE* out = std::fopen("icon.ico", "wb");
  ASSERT_NE(out, nullptr);
  std::fwrite(bytes.data(), 1, bytes.size(), out);
  std::fclose(out);

  open(320, 240, WINDOW_FIXED);
  std::remove("icon.ico");
  Display* display;
  ::Window window;
  ASSERT_NO_FATAL_FAILURE(x11(display, window));
  Atom iconAtom = XInternAtom(display, "_NET_WM_ICON", False);
  Atom type;
  int format;
  unsigned long count, after;
  unsigned char* data = nullptr;
  ASSERT_EQ(XGetWindowProperty(display, window, iconAtom, 0, 2, False, AnyPropertyType, &type, &format,
                               &count, &after, &data),
            Success);
  ASSERT_NE(data, nullptr);
  ASSERT_EQ(count, 2u);
  auto* longs = reinterpret_cast<unsigned long*>(data);
  EXPECT_EQ(longs[0], 32u);
  EXPECT_EQ(longs[1], 32u);
  XFree(data);
}

TEST_F(WindowGl, SizeMessageBeforeTheContextIsIgnored) {
  t_window w;
  w.width = 100;
  w.height = 80;
  wndProc(nullptr, video::Message{video::MessageKind::size, 640, 480}, &w);
  EXPECT_EQ(w.width, 100);
  EXPECT_EQ(w.height, 80);
}

}  // namespace
