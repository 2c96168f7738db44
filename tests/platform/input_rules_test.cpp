// The per-frame input rules: edges, the last-key and character cells, Ctrl's release, focus loss,
// the mouse and its mapping into the viewport.
#include <gtest/gtest.h>

#include <memory>

#include "engine/memory/fatal_test_hook.h"
#include "engine/platform/input.h"
#include "engine/platform/timer.h"
#include "engine/platform/window.h"

namespace {

// Each test starts from a fresh t_input and a frame length of 0.04 s; the input publishes its
// cells into the global inputState.
class InputRules : public ::testing::Test {
 protected:
  void SetUp() override {
    installThrowingFatalHook();
    input = std::make_unique<t_input>();
    *input = t_input{};
    frameTime = t_time{};
    frameTime.dt = 0.04f;
  }
  // Keys are queued by keyDown and keyUp and become visible only in the cells that update
  // publishes.
  void frame() { input->update(); }
  const int* held() { return inputState.held; }
  const int* pressed() { return inputState.pressed; }

  std::unique_ptr<t_input> input;
};

// A press and release inside one frame leave nothing in held or pressed, not even in the last-key
// cell.
TEST_F(InputRules, KeyPressedAndReleasedBetweenFramesNeverShows) {
  frame();
  input->keyDown('A');
  input->keyUp('A');
  frame();
  EXPECT_EQ(held()[KEY_VK_BASE + 'A'], 0);
  EXPECT_EQ(pressed()[KEY_VK_BASE + 'A'], 0);
  EXPECT_EQ(pressed()[KEY_LAST], 0);
}

// One virtual key sets two cells, KEY_VK_BASE plus its code and its named cell. pressed is set
// only in the frame the key went down.
TEST_F(InputRules, HeldKeyIsPressedForExactlyOneFrame) {
  input->keyDown(38);  // up arrow: its own cell and the named one
  frame();
  EXPECT_EQ(held()[KEY_VK_BASE + 38], 1);
  EXPECT_EQ(held()[KEY_UP], 1);
  EXPECT_EQ(pressed()[KEY_UP], 1);
  EXPECT_EQ(pressed()[KEY_LAST], 38);
  for (int i = 0; i < 3; i++) {
    frame();
    EXPECT_EQ(held()[KEY_UP], 1);
    EXPECT_EQ(pressed()[KEY_UP], 0);
    EXPECT_EQ(pressed()[KEY_LAST], 0);
  }
  input->keyUp(38);
  frame();
  EXPECT_EQ(held()[KEY_UP], 0);
  EXPECT_EQ(held()[KEY_LAST], 0);
}

// Each pair maps a virtual key code to its named cell index. F1 and F12 land at 274 and 285,
// eleven apart just as their codes 112 and 123 are.
TEST_F(InputRules, NamedCellsFollowTheirKeys) {
  struct { int vk, cell; } table[] = {{38, 0}, {40, 1}, {37, 2}, {39, 3}, {32, 4}, {13, 5},
                                      {27, 6}, {9, 7},  {8, 8},  {160, 9}, {161, 10}, {16, 11},
                                      {45, 12}, {46, 13}, {17, 14}, {18, 15}, {112, 274}, {123, 285}};
  for (auto t : table) {
    input->keyDown(t.vk);
    frame();
    EXPECT_EQ(held()[t.cell], 1) << t.vk;
    EXPECT_EQ(held()[KEY_VK_BASE + t.vk], 1) << t.vk;
    // The release is published in the next frame, so each table entry starts with nothing held.
    input->keyUp(t.vk);
    frame();
    EXPECT_EQ(held()[t.cell], 0) << t.vk;
  }
}

// KEY_LAST reports the newest key to go down even while another is held. The older key loses its
// press edge but stays held.
TEST_F(InputRules, LastKeyCellReportsANewKeyWhileAnotherIsHeld) {
  input->keyDown('A');
  frame();
  EXPECT_EQ(pressed()[KEY_LAST], 'A');
  input->keyDown('B');
  frame();
  EXPECT_EQ(pressed()[KEY_LAST], 'B');
  EXPECT_EQ(pressed()[KEY_VK_BASE + 'A'], 0);
  EXPECT_EQ(held()[KEY_VK_BASE + 'A'], 1);
}

// A character appears in both pressed and held for one frame and is gone from both in the next.
TEST_F(InputRules, TypedCharacterLivesOneFrame) {
  input->character('x');
  frame();
  EXPECT_EQ(pressed()[KEY_CHAR], 'x');
  EXPECT_EQ(held()[KEY_CHAR], 'x');
  frame();
  EXPECT_EQ(pressed()[KEY_CHAR], 0);
  EXPECT_EQ(held()[KEY_CHAR], 0);
  // A character in the frame right after one that reported a character is held, not pressed.
  input->character('y');
  frame();
  input->character('z');
  // z comes in the frame right after the one that reported y, so only held carries it.
  frame();
  EXPECT_EQ(held()[KEY_CHAR], 'z');
  EXPECT_EQ(pressed()[KEY_CHAR], 0);
}

// With dt at 0.1, five seconds is 50 frames. Allowing one frame either way covers where the count
// starts and float accumulation.
TEST_F(InputRules, CtrlCountsAsReleasedFiveSecondsAfterItsPressUnlessRedelivered) {
  frameTime.dt = 0.1f;
  input->keyDown(17);
  int framesHeld = 0;
  // i == 0 forces the first frame. After that the loop stops at the first frame where Ctrl reads
  // released, with a cap of 100 frames.
  for (int i = 0; i < 100 && (i == 0 || held()[KEY_CONTROL]); i++) {
    frame();
    framesHeld += held()[KEY_CONTROL];
  }
  EXPECT_GE(framesHeld, 49);
  EXPECT_LE(framesHeld, 51);
  EXPECT_EQ(held()[KEY_CONTROL], 0);

  // Re-delivered every frame (as the event pump does while Ctrl is held) it never drops.
  *input = t_input{};
  for (int i = 0; i < 200; i++) {
    input->keyDown(17);
    frame();
    ASSERT_EQ(held()[KEY_CONTROL], 1) << "frame " << i;
  }
}

// Alt going down clears Ctrl's held cell, while Alt itself shows as held.
TEST_F(InputRules, AltClearsCtrl) {
  input->keyDown(17);
  frame();
  EXPECT_EQ(held()[KEY_CONTROL], 1);
  input->keyDown(18);
  frame();
  EXPECT_EQ(held()[KEY_CONTROL], 0);
  EXPECT_EQ(held()[KEY_ALT], 1);
}

// Messages go through wndProc exactly as the pump would send them, with no native handle. After
// focusLost, the next update must show every key cell clear and the mouse buttons and position at
// zero.
TEST_F(InputRules, FocusLossReleasesKeysAndMouseThroughTheWindowProcedure) {
  auto window = std::make_unique<t_window>();
  window->mode = WINDOW_FIXED;
  window->hasFocus = 1;
  // a and b default to 0 for messages that carry no arguments.
  auto send = [&](video::MessageKind kind, int a = 0, int b = 0) {
    wndProc(nullptr, video::Message{kind, a, b}, window.get());
  };
  send(video::MessageKind::keyDown, 'W');
  send(video::MessageKind::keyDown, 16);
  send(video::MessageKind::mouseMove, 300, 200);
  send(video::MessageKind::leftDown);
  send(video::MessageKind::rightDown);
  window->input.update();
  EXPECT_EQ(inputState.held[KEY_VK_BASE + 'W'], 1);
  EXPECT_EQ(inputState.held[KEY_SHIFT], 1);
  send(video::MessageKind::focusLost);
  EXPECT_EQ(window->hasFocus, 0);
  window->input.update();
  for (int c = 0; c < KEY_CELLS; c++) ASSERT_EQ(inputState.held[c], 0) << "cell " << c;
  EXPECT_EQ(window->input.snapshotMouse.leftHeld, 0);
  EXPECT_EQ(window->input.snapshotMouse.rightHeld, 0);
  EXPECT_EQ(window->input.snapshotMouse.x, 0);
  EXPECT_EQ(window->input.snapshotMouse.y, 0);
  send(video::MessageKind::focusGained);
  EXPECT_EQ(window->hasFocus, 1);
}

// The binding reads take any int and return 0 outside 0..255 for keys and outside 0..31 for pad
// slots.
TEST_F(InputRules, ReadsByBindingAreBoundsChecked) {
  input->keyDown(65);
  input->keyDown(255);
  frame();
  // The pad cells are set directly, so the pad reads can be checked without a pad attached.
  inputState.padHeld[31] = 1;
  inputState.padPressed[0] = 1;
  struct { int vk; int held; } keys[] = {{65, 1}, {255, 1}, {66, 0}, {-1, 0}, {256, 0}, {100000, 0}, {-99999, 0}};
  for (auto k : keys) {
    EXPECT_EQ(inputState.keyHeld(k.vk), k.held) << k.vk;
    EXPECT_EQ(inputState.keyPressed(k.vk), k.held) << k.vk;
  }
  EXPECT_EQ(inputState.padButtonHeld(31), 1);
  EXPECT_EQ(inputState.padButtonPressed(0), 1);
  for (int slot : {-1, 32, 1000}) {
    EXPECT_EQ(inputState.padButtonHeld(slot), 0);
    EXPECT_EQ(inputState.padButtonPressed(slot), 0);
  }
  // Key codes outside 0..255 from a damaged message never write outside the cells.
  input->keyDown(300);
  input->keyUp(-5);
  frame();
  EXPECT_EQ(inputState.held[KEY_CHAR], 0);
}

// dx and dy are the motion since the last update: 110 - 100 = 10 and 45 - 50 = -5. With no new
// motion the next frame reports 0, and leftPressed lasts only one frame while leftHeld stays.
TEST_F(InputRules, MouseMotionAndLeftPressEdges) {
  input->mouseMove(100, 50);
  frame();
  input->mouseMove(110, 45);
  input->leftButton(1);
  frame();
  EXPECT_FLOAT_EQ(input->snapshotMouse.dx, 10);
  EXPECT_FLOAT_EQ(input->snapshotMouse.dy, -5);
  EXPECT_EQ(input->snapshotMouse.leftPressed, 1);
  frame();
  EXPECT_EQ(input->snapshotMouse.leftPressed, 0);
  EXPECT_EQ(input->snapshotMouse.leftHeld, 1);
  EXPECT_FLOAT_EQ(input->snapshotMouse.dx, 0);
}

// Each case gives the logical viewport (lx, ly, lw, lh) and its pixel rectangle (px, py, pw, ph),
// with x = lx + (mouse - px) * lw / pw. For example, (100 - 128) * 512 / 1024 = -14, and 256 + 100
// * 0.5 = 306.
TEST_F(InputRules, MouseIsMappedIntoTheViewport) {
  struct Case {
    float lx, ly, lw, lh;
    int px, py, pw, ph;
    int x, y;
  } cases[] = {
      {0, 0, 512, 384, 0, 0, 1024, 768, 50, 25},
      {0, 0, 512, 384, 128, 0, 1024, 768, -14, 25},
      {256, 100, 512, 384, 0, 0, 1024, 768, 306, 125},
      {0, 0, 512, 384, 0, 0, 512, 384, 100, 50},
  };
  // The two moves leave a last motion of 10, 10, which each case scales by lw/pw and lh/ph.
  input->mouseMove(90, 40);
  frame();
  input->mouseMove(100, 50);
  frame();
  for (const Case& c : cases) {
    // Each call rewrites inputState.mouse from the same published input, so the cases do not
    // compound.
    input->mapMouseToViewport(c.lx, c.ly, c.lw, c.lh, c.px, c.py, c.pw, c.ph);
    EXPECT_EQ(inputState.mouse.x, c.x);
    EXPECT_EQ(inputState.mouse.y, c.y);
    EXPECT_FLOAT_EQ(inputState.mouse.dx, 10 * c.lw / static_cast<float>(c.pw));
    EXPECT_FLOAT_EQ(inputState.mouse.dy, 10 * c.lh / static_cast<float>(c.ph));
  }
  // The exported block starts every frame cleared: the mouse is valid once the viewport is set.
  frame();
  EXPECT_EQ(inputState.mouse.x, 0);
}

}  // namespace
