#pragma once
// Windows virtual-key codes for SDL keys: the settings file stores bindings as these codes, so
// they must come out the same as on the desktop the game was made for.
#include <SDL2/SDL_keyboard.h>

namespace video {

enum : int {
  VK_BACK = 8, VK_TAB = 9, VK_CLEAR = 12, VK_RETURN = 13, VK_SHIFT = 16, VK_CONTROL = 17,
  VK_MENU = 18, VK_PAUSE = 19, VK_CAPITAL = 20, VK_ESCAPE = 27, VK_SPACE = 32, VK_PRIOR = 33,
  VK_NEXT = 34, VK_END = 35, VK_HOME = 36, VK_LEFT = 37, VK_UP = 38, VK_RIGHT = 39, VK_DOWN = 40,
  VK_SNAPSHOT = 44, VK_INSERT = 45, VK_DELETE = 46, VK_LWIN = 91, VK_RWIN = 92, VK_APPS = 93,
  VK_NUMPAD0 = 96, VK_MULTIPLY = 106, VK_ADD = 107, VK_SUBTRACT = 109, VK_DECIMAL = 110,
  VK_DIVIDE = 111, VK_F1 = 112, VK_F10 = 121, VK_F12 = 123, VK_F13 = 124, VK_NUMLOCK = 144,
  VK_SCROLL = 145, VK_OEM_1 = 186, VK_OEM_PLUS = 187, VK_OEM_COMMA = 188, VK_OEM_MINUS = 189,
  VK_OEM_PERIOD = 190, VK_OEM_2 = 191, VK_OEM_3 = 192, VK_OEM_4 = 219, VK_OEM_5 = 220,
  VK_OEM_6 = 221, VK_OEM_7 = 222, VK_OEM_102 = 226,
};

// 0 when the key has no Windows counterpart. Num Lock decides what the keypad keys are.
int virtualKeyFor(SDL_Keycode sym, SDL_Scancode scan, bool numLock);

// Windows sends these as system keys, which the game's window procedure never sees as key-downs:
// Alt on its own, F10, and any key while Alt is down without Ctrl.
bool isSystemKeyDown(int virtualKey, bool ctrl, bool alt);

// The control character Windows types for a key-down that text input does not report
// (Backspace, Tab, Enter, Escape, Ctrl+letter...); 0 when there is none.
int controlCharacterFor(int virtualKey, bool ctrl, bool alt);

}  // namespace video
