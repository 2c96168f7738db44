/*
 * Turns window messages into per-frame input. The window procedure calls keyDown, keyUp,
 * character, mouseMove and the button methods, which write only the current arrays. Once per
 * frame, update copies those arrays into snapshots, derives pressed edges against the previous
 * frame and rebuilds the global inputState. init opens the joystick subsystem once, takes the
 * first usable controller and reads it once with calibrating set, so each axis's rest value is
 * recorded. mapMouseToViewport reads snapshotMouse and writes inputState.mouse, which updateKeys'
 * rebuild wipes, so it only has effect after update.
 */
#include "engine/platform/input.h"

#include <SDL2/SDL.h>

#include <cstdio>
#include <cstring>

#include "engine/memory/fatal.h"
#include "engine/platform/timer.h"

t_inputState inputState;
// While set, init returns at once; allowReinit clears it so the next window's init runs again.
int sdlInitialized = 0;

namespace {

// Set only after SDL_InitSubSystem succeeded, so closeController quits a subsystem that init
// actually started.
bool joystickStarted = false;

// The cell a virtual-key code also sets besides its own 17 + v cell, or -1.
int namedCell(int vk) {
  switch (vk) {
    case 38: return KEY_UP;
    case 40: return KEY_DOWN;
    case 37: return KEY_LEFT;
    case 39: return KEY_RIGHT;
    case 32: return KEY_SPACE;
    case 13: return KEY_RETURN;
    case 27: return KEY_ESCAPE;
    case 9: return KEY_TAB;
    case 8: return KEY_BACKSPACE;
    case 160: return KEY_LSHIFT;
    case 161: return KEY_RSHIFT;
    case 16: return KEY_SHIFT;
    case 45: return KEY_INSERT;
    case 46: return KEY_DELETE;
    case 17: return KEY_CONTROL;
    case 18: return KEY_ALT;
    // F1..F12 are codes 112..123, so F4 (115) maps to KEY_F1 + 3 = 277; any other unlisted code
    // sets only its own 17 + v cell.
    default: return vk >= 112 && vk <= 123 ? KEY_F1 + (vk - 112) : -1;
  }
}

}  // namespace

// Code 65 reads held[82]; codes outside 0..255 read 0 instead of indexing past the array.
int t_inputState::keyHeld(int vk) const { return vk >= 0 && vk <= 255 ? held[KEY_VK_BASE + vk] : 0; }
int t_inputState::keyPressed(int vk) const {
  return vk >= 0 && vk <= 255 ? pressed[KEY_VK_BASE + vk] : 0;
}
int t_inputState::padButtonHeld(int slot) const {
  return slot >= 0 && slot < MAX_PAD_BUTTONS ? padHeld[slot] : 0;
}
int t_inputState::padButtonPressed(int slot) const {
  return slot >= 0 && slot < MAX_PAD_BUTTONS ? padPressed[slot] : 0;
}

// For example, 1 hat and 8 axes need 4 + 16 = 20 slots, which fits in 32.
int padSlotsNeeded(int hats, int axes) { return 4 * hats + 2 * axes; }

void t_input::keyDown(int vk) {
  if (vk < 0 || vk > 255) return;
  current[KEY_VK_BASE + vk] = 1;
  current[KEY_LAST] = vk;
  int named = namedCell(vk);
  if (named >= 0) current[named] = 1;
  // AltGr arrives as Ctrl then Alt: Ctrl must not stay held for it.
  if (vk == 18) current[KEY_CONTROL] = 0;
}

void t_input::keyUp(int vk) {
  if (vk < 0 || vk > 255) return;
  current[KEY_VK_BASE + vk] = 0;
  // Any key-up clears KEY_LAST, even while another key is still down.
  current[KEY_LAST] = 0;
  int named = namedCell(vk);
  if (named >= 0) current[named] = 0;
}

// Only the latest character of a frame survives; updateKeys clears the cell after reading it.
void t_input::character(int code) { current[KEY_CHAR] = code; }

void t_input::mouseMove(int x, int y) {
  // Coordinates are kept to the low 16 bits, so a position of -1 becomes 65535.
  currentMouse.x = x & 0xFFFF;
  currentMouse.y = y & 0xFFFF;
}

void t_input::leftButton(int held) { currentMouse.leftHeld = held; }
void t_input::rightButton(int held) { currentMouse.rightHeld = held; }

// Previous-frame arrays are left alone, so held keys simply read as released on the next update
// without producing pressed edges.
void t_input::clearKeys() {
  std::memset(current, 0, sizeof current);
  currentMouse = t_mouse{};
}

void t_input::init() {
  if (sdlInitialized) return;
  sdlInitialized = 1;
  // Zeroes every member, including previous frames, pad rest values and the joystick pointer,
  // before any controller is opened.
  std::memset(static_cast<void*>(this), 0, sizeof *this);
  if (SDL_InitSubSystem(SDL_INIT_JOYSTICK) != 0) {
    char text[256];
    std::snprintf(text, sizeof text, "Couldn't initialize SDL: %s\n", SDL_GetError());
    fatalError(text);
    return;
  }
  joystickStarted = true;
  // The loop ends at the first controller accepted, since joystick is null until then.
  for (int i = 0; i < SDL_NumJoysticks() && !joystick; i++) {
    SDL_Joystick* stick = SDL_JoystickOpen(i);
    if (!stick) continue;
    int axes = SDL_JoystickNumAxes(stick);
    int buttons = SDL_JoystickNumButtons(stick);
    int hats = SDL_JoystickNumHats(stick);
    // A device whose hats and axes alone overflow the virtual buttons is passed over for the
    // next one rather than ending the game.
    if (axes < 4 || buttons < 10 || padSlotsNeeded(hats, axes) > MAX_PAD_BUTTONS) {
      SDL_JoystickClose(stick);
      continue;
    }
    joystick = stick;
    pad.present = 1;
  }
  // With no controller, updatePad returns at once and no rest values are recorded.
  calibrating = 1;
  updatePad();
  calibrating = 0;
}

void t_input::allowReinit() { sdlInitialized = 0; }

void t_input::closeController() {
  if (joystick) SDL_JoystickClose(joystick);
  joystick = nullptr;
  pad.present = 0;
  if (joystickStarted) SDL_QuitSubSystem(SDL_INIT_JOYSTICK);
  joystickStarted = false;
}

void t_input::update() {
  updateKeys();
  updateMouse();
  updatePad();
}

// A cell is pressed only when it is non-zero this frame and was zero last frame.
void t_input::updateKeys() {
  std::memcpy(snapshot, current, sizeof snapshot);
  for (int c = 0; c < KEY_CELLS; c++) pressed[c] = snapshot[c] != 0 && previous[c] == 0;
  // KEY_CHAR and KEY_LAST carry their code in pressed rather than 1.
  if (snapshot[KEY_CHAR] != 0 && previous[KEY_CHAR] == 0) pressed[KEY_CHAR] = snapshot[KEY_CHAR];
  if (snapshot[KEY_LAST] != 0 && snapshot[KEY_LAST] != previous[KEY_LAST])
    pressed[KEY_LAST] = snapshot[KEY_LAST];
  std::memcpy(previous, snapshot, sizeof previous);
  // Clearing here reports each character in one frame only.
  current[KEY_CHAR] = 0;

  // The rebuild zeroes the mouse and pad fields too; updatePad and mapMouseToViewport refill them
  // afterwards.
  inputState = t_inputState{};
  std::memcpy(inputState.held, snapshot, sizeof inputState.held);
  std::memcpy(inputState.pressed, pressed, sizeof inputState.pressed);

  // Auto-repeat keeps re-sending a held Ctrl; without it, Ctrl counts as released after a
  // while, so that a key-up lost to another window cannot leave it stuck.
  if (pressed[KEY_CONTROL]) controlTimer = CONTROL_RELEASE_SECONDS;
  if (controlTimer != 0) {
    controlTimer -= frameTime.dt;
    if (controlTimer <= 0) {
      controlTimer = 0;
      current[KEY_CONTROL] = 0;
    }
  }
}

void t_input::updateMouse() {
  snapshotMouse = currentMouse;
  // Deltas are in raw window pixels: x going from 100 to 130 gives dx 30. The right button has no
  // pressed edge.
  snapshotMouse.dx = static_cast<float>(snapshotMouse.x - previousMouse.x);
  snapshotMouse.dy = static_cast<float>(snapshotMouse.y - previousMouse.y);
  snapshotMouse.leftPressed = snapshotMouse.leftHeld && !previousMouse.leftHeld;
  previousMouse = snapshotMouse;
}

void t_input::mapMouseToViewport(float logicalX, float logicalY, float logicalWidth,
                                 float logicalHeight, int physicalX, int physicalY,
                                 int physicalWidth, int physicalHeight) {
  t_mouse m = snapshotMouse;
  // For a 1280x960 window rectangle at 0,0 mapped to a 640x480 logical one at 0,0, the pointer at
  // 200,100 becomes 100,50 and dx is halved; the int cast truncates before logicalX is added.
  int x = static_cast<int>(static_cast<float>(m.x - physicalX) * logicalWidth / static_cast<float>(physicalWidth));
  int y = static_cast<int>(static_cast<float>(m.y - physicalY) * logicalHeight / static_cast<float>(physicalHeight));
  m.x = static_cast<int>(static_cast<float>(x) + logicalX);
  m.y = static_cast<int>(static_cast<float>(y) + logicalY);
  m.dx = snapshotMouse.dx * logicalWidth / static_cast<float>(physicalWidth);
  m.dy = snapshotMouse.dy * logicalHeight / static_cast<float>(physicalHeight);
  inputState.mouse = m;
}

void t_input::updatePad() {
  if (!pad.present) return;
  SDL_JoystickUpdate();
  // Starting from a copy carries the calibrated rest values forward into the new reading.
  t_pad now = pad;
  readPad(joystick, now);
  uint8_t went[MAX_PAD_BUTTONS];
  padPressed(now, pad, went);
  pad = now;
  std::memcpy(inputState.padHeld, now.buttons, sizeof inputState.padHeld);
  std::memcpy(inputState.padPressed, went, sizeof inputState.padPressed);
}

// Slot layout: four per hat (left, right, down, up), then two per axis (below, above), then
// buttons, capped at 32 and the remainder zeroed. With 1 hat, 4 axes and 12 buttons: hats 0..3,
// axes 4..11, buttons 12..23, slots 24..31 zero.
void t_input::readPad(SDL_Joystick* stick, t_pad& record) {
  int s = 0;
  int hats = SDL_JoystickNumHats(stick);
  int axes = SDL_JoystickNumAxes(stick);
  int buttons = SDL_JoystickNumButtons(stick);
  for (int h = 0; h < hats && s + 4 <= MAX_PAD_BUTTONS; h++) {
    Uint8 bits = SDL_JoystickGetHat(stick, h);
    record.buttons[s] = (bits & SDL_HAT_LEFT) != 0;
    record.buttons[s + 1] = (bits & SDL_HAT_RIGHT) != 0;
    record.buttons[s + 2] = (bits & SDL_HAT_DOWN) != 0;
    record.buttons[s + 3] = (bits & SDL_HAT_UP) != 0;
    s += 4;
  }
  for (int a = 0; a < axes && s + 2 <= MAX_PAD_BUTTONS; a++) {
    // Raw axis values run from -32768 to 32767, so v is about -1 to 1. A rest of -1 (a trigger at
    // its end) truncates to -1, while a rest of 0.02 truncates to 0; a stick at 0.5 from a zero
    // rest then sets slot s + 1.
    float v = static_cast<float>(SDL_JoystickGetAxis(stick, a)) / 32767.0f;
    if (calibrating) record.rest[a] = v;
    // Only an axis resting at a full end (a trigger) is measured from that end.
    float d = v - static_cast<float>(static_cast<int>(record.rest[a]));
    record.buttons[s] = d < -0.4f;
    record.buttons[s + 1] = d > 0.4f;
    s += 2;
  }
  int wanted = buttons + 2 * axes + 4 * hats;
  if (wanted > MAX_PAD_BUTTONS) wanted = MAX_PAD_BUTTONS;
  for (int b = 0; s < wanted; b++, s++) record.buttons[s] = SDL_JoystickGetButton(stick, b) != 0;
  for (; s < MAX_PAD_BUTTONS; s++) record.buttons[s] = 0;
}

// An edge per slot: set only where the button is down now and was up in the previous reading.
void t_input::padPressed(const t_pad& now, const t_pad& before, uint8_t out[MAX_PAD_BUTTONS]) {
  for (int i = 0; i < MAX_PAD_BUTTONS; i++) out[i] = now.buttons[i] && !before.buttons[i];
}
