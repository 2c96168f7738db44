#pragma once
// Keyboard, mouse and controller: a message-driven state written as window messages arrive, and
// the input block the game reads, rebuilt from it once per frame.
#include <SDL2/SDL_joystick.h>

#include <cstdint>

// Key cells: the same layout in every key array.
enum {
  KEY_UP = 0, KEY_DOWN = 1, KEY_LEFT = 2, KEY_RIGHT = 3, KEY_SPACE = 4, KEY_RETURN = 5,
  KEY_ESCAPE = 6, KEY_TAB = 7, KEY_BACKSPACE = 8, KEY_LSHIFT = 9, KEY_RSHIFT = 10, KEY_SHIFT = 11,
  KEY_INSERT = 12, KEY_DELETE = 13, KEY_CONTROL = 14, KEY_ALT = 15,
  KEY_LAST = 16,      // virtual-key code of the latest key-down, 0 after any key-up
  KEY_VK_BASE = 17,   // cell 17 + v for virtual-key code v (0..255)
  KEY_F1 = 274,       // F1..F12
  KEY_CHAR = 286,     // the character typed since the previous frame
  KEY_CELLS = 287,
};

constexpr int MAX_PAD_BUTTONS = 32;
constexpr float CONTROL_RELEASE_SECONDS = 5.0f;

struct t_mouse {
  int leftHeld = 0;
  int leftPressed = 0;
  int rightHeld = 0;
  int x = 0;
  int y = 0;
  float dx = 0;
  float dy = 0;
};

struct t_pad {
  uint8_t buttons[MAX_PAD_BUTTONS] = {};
  float rest[MAX_PAD_BUTTONS] = {};  // each axis's value when the controller was opened
  int present = 0;
};

// What the game reads every frame.
struct t_inputState {
  int held[KEY_CELLS];
  int pressed[KEY_CELLS];
  t_mouse mouse;  // in the viewport's logical coordinates
  uint8_t padHeld[MAX_PAD_BUTTONS];
  uint8_t padPressed[MAX_PAD_BUTTONS];

  // Reads by virtual-key code and pad slot: bindings come from the settings file, so anything
  // out of range reads as not pressed.
  int keyHeld(int virtualKey) const;
  int keyPressed(int virtualKey) const;
  int padButtonHeld(int slot) const;
  int padButtonPressed(int slot) const;
};
extern t_inputState inputState;

// Set while the joystick subsystem is up for the current window.
extern int sdlInitialized;

struct t_input {
  int previous[KEY_CELLS];
  int current[KEY_CELLS];
  int snapshot[KEY_CELLS];
  float controlTimer;
  int pressed[KEY_CELLS];
  t_mouse previousMouse, currentMouse, snapshotMouse;
  t_pad pad;
  SDL_Joystick* joystick;
  int calibrating;

  void init();
  static void allowReinit();
  void update();
  void updateKeys();
  void updateMouse();
  void updatePad();
  void clearKeys();
  // The viewport's logical rectangle and the window rectangle it is drawn into.
  void mapMouseToViewport(float logicalX, float logicalY, float logicalWidth, float logicalHeight,
                          int physicalX, int physicalY, int physicalWidth, int physicalHeight);
  void readPad(SDL_Joystick* stick, t_pad& record);
  static void padPressed(const t_pad& now, const t_pad& before, uint8_t out[MAX_PAD_BUTTONS]);
  // Closes the controller and the joystick subsystem (the window is going away).
  void closeController();

  // The message-driven state, written by the window procedure.
  void keyDown(int virtualKey);
  void keyUp(int virtualKey);
  void character(int code);
  void mouseMove(int x, int y);
  void leftButton(int held);
  void rightButton(int held);
};

// Hats and axes take 4 and 2 slots; a device that needs more than MAX_PAD_BUTTONS is not used.
int padSlotsNeeded(int hats, int axes);
