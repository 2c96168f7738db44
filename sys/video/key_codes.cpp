/*
 * Translates SDL keys into Windows virtual-key codes and answers two questions the Windows message
 * loop would have answered: whether a key-down arrives as a system key, and which control
 * character it types. virtualKeyFor tries letters, then digits, then the keypad through keypadKey,
 * then the remaining keys through namedKey, and takes the first nonzero answer. The other two
 * functions take a code virtualKeyFor produced, together with the modifier state, and share no
 * state.
 */
#include "sys/video/key_codes.h"

namespace video {
namespace {

// Returns 0 for every scancode that is not a keypad key, which is how virtualKeyFor knows to go on
// to namedKey.
int keypadKey(SDL_Scancode scan, bool numLock) {
  // Keypad digits in the order 1..9, 0, then the decimal point.
  static const int withoutNumLock[11] = {VK_END,   VK_DOWN, VK_NEXT,  VK_LEFT,   VK_CLEAR, VK_RIGHT,
                                         VK_HOME,  VK_UP,   VK_PRIOR, VK_INSERT, VK_DELETE};
  static const int withNumLock[11] = {97, 98, 99, 100, 101, 102, 103, 104, 105, VK_NUMPAD0, VK_DECIMAL};
  if (scan >= SDL_SCANCODE_KP_1 && scan <= SDL_SCANCODE_KP_PERIOD) {
    // The eleven keypad scancodes run in the same order as both tables, so one offset indexes
    // either: KP_3 gives i = 2, which is VK_NEXT without Num Lock.
    int i = scan - SDL_SCANCODE_KP_1;
    return numLock ? withNumLock[i] : withoutNumLock[i];
  }
  switch (scan) {
    case SDL_SCANCODE_KP_DIVIDE: return VK_DIVIDE;
    case SDL_SCANCODE_KP_MULTIPLY: return VK_MULTIPLY;
    case SDL_SCANCODE_KP_MINUS: return VK_SUBTRACT;
    case SDL_SCANCODE_KP_PLUS: return VK_ADD;
    case SDL_SCANCODE_KP_ENTER: return VK_RETURN;
    default: return 0;
  }
}

int namedKey(SDL_Scancode scan) {
  // Each function-key run is contiguous, so an offset maps it: F5 gives VK_F1 + 4.
  if (scan >= SDL_SCANCODE_F1 && scan <= SDL_SCANCODE_F12) return VK_F1 + (scan - SDL_SCANCODE_F1);
  if (scan >= SDL_SCANCODE_F13 && scan <= SDL_SCANCODE_F24) return VK_F13 + (scan - SDL_SCANCODE_F13);
  switch (scan) {
    case SDL_SCANCODE_BACKSPACE: return VK_BACK;
    case SDL_SCANCODE_TAB: return VK_TAB;
    case SDL_SCANCODE_RETURN: return VK_RETURN;
    case SDL_SCANCODE_ESCAPE: return VK_ESCAPE;
    case SDL_SCANCODE_SPACE: return VK_SPACE;
    case SDL_SCANCODE_PAGEUP: return VK_PRIOR;
    case SDL_SCANCODE_PAGEDOWN: return VK_NEXT;
    case SDL_SCANCODE_END: return VK_END;
    case SDL_SCANCODE_HOME: return VK_HOME;
    case SDL_SCANCODE_LEFT: return VK_LEFT;
    case SDL_SCANCODE_UP: return VK_UP;
    case SDL_SCANCODE_RIGHT: return VK_RIGHT;
    case SDL_SCANCODE_DOWN: return VK_DOWN;
    case SDL_SCANCODE_PRINTSCREEN: return VK_SNAPSHOT;
    case SDL_SCANCODE_INSERT: return VK_INSERT;
    case SDL_SCANCODE_DELETE: return VK_DELETE;
    case SDL_SCANCODE_PAUSE: return VK_PAUSE;
    case SDL_SCANCODE_CAPSLOCK: return VK_CAPITAL;
    case SDL_SCANCODE_NUMLOCKCLEAR: return VK_NUMLOCK;
    case SDL_SCANCODE_SCROLLLOCK: return VK_SCROLL;
    // Left and right modifiers share one code, so a binding cannot tell them apart; only the
    // Windows keys keep their side.
    case SDL_SCANCODE_LSHIFT: case SDL_SCANCODE_RSHIFT: return VK_SHIFT;
    case SDL_SCANCODE_LCTRL: case SDL_SCANCODE_RCTRL: return VK_CONTROL;
    case SDL_SCANCODE_LALT: case SDL_SCANCODE_RALT: return VK_MENU;
    case SDL_SCANCODE_LGUI: return VK_LWIN;
    case SDL_SCANCODE_RGUI: return VK_RWIN;
    case SDL_SCANCODE_APPLICATION: return VK_APPS;
    // Punctuation by its position on a US keyboard, whatever the layout prints on it.
    case SDL_SCANCODE_SEMICOLON: return VK_OEM_1;
    case SDL_SCANCODE_EQUALS: return VK_OEM_PLUS;
    case SDL_SCANCODE_COMMA: return VK_OEM_COMMA;
    case SDL_SCANCODE_MINUS: return VK_OEM_MINUS;
    case SDL_SCANCODE_PERIOD: return VK_OEM_PERIOD;
    case SDL_SCANCODE_SLASH: return VK_OEM_2;
    case SDL_SCANCODE_GRAVE: return VK_OEM_3;
    case SDL_SCANCODE_LEFTBRACKET: return VK_OEM_4;
    // Either of these two keys triggers a binding stored as VK_OEM_5.
    case SDL_SCANCODE_BACKSLASH: case SDL_SCANCODE_NONUSHASH: return VK_OEM_5;
    case SDL_SCANCODE_RIGHTBRACKET: return VK_OEM_6;
    case SDL_SCANCODE_APOSTROPHE: return VK_OEM_7;
    case SDL_SCANCODE_NONUSBACKSLASH: return VK_OEM_102;
    default: return 0;
  }
}

}  // namespace

int virtualKeyFor(SDL_Keycode sym, SDL_Scancode scan, bool numLock) {
  // Letters follow the layout (an AZERTY A is 'A'); a layout without Latin letters falls back
  // to the key's position so that bindings still work.
  if (sym >= SDLK_a && sym <= SDLK_z) return 'A' + (sym - SDLK_a);
  if (scan >= SDL_SCANCODE_A && scan <= SDL_SCANCODE_Z) return 'A' + (scan - SDL_SCANCODE_A);
  // Digits by position: on layouts that put symbols on the unshifted row they are still digits.
  if (scan >= SDL_SCANCODE_1 && scan <= SDL_SCANCODE_9) return '1' + (scan - SDL_SCANCODE_1);
  if (scan == SDL_SCANCODE_0) return '0';
  // The keypad is tried before namedKey, so keypad Enter comes out as VK_RETURN, the same as the
  // main Enter.
  if (int k = keypadKey(scan, numLock)) return k;
  return namedKey(scan);
}

bool isSystemKeyDown(int virtualKey, bool ctrl, bool alt) {
  // F10 is always a system key, and Alt alone is one unless Ctrl is held. Any other key is one
  // only with Alt and without Ctrl, so Ctrl+Alt gives an ordinary key-down.
  if (virtualKey == VK_F10) return true;
  if (virtualKey == VK_MENU) return !ctrl;
  return alt && !ctrl;
}

int controlCharacterFor(int virtualKey, bool ctrl, bool alt) {
  if (alt) return 0;  // with Alt Windows types system characters (or AltGr text, which SDL reports)
  if (ctrl) {
    // Ctrl+letter types the letter's place in the alphabet: Ctrl+C gives 'C' - 'A' + 1 = 3.
    if (virtualKey >= 'A' && virtualKey <= 'Z') return virtualKey - 'A' + 1;
    switch (virtualKey) {
      // With Ctrl, Tab types nothing.
      case VK_BACK: return 127;
      case VK_RETURN: return 10;
      case VK_ESCAPE: return 27;
      default: return 0;
    }
  }
  // Without modifiers, only these four keys type a character here; printable keys arrive through
  // text input.
  switch (virtualKey) {
    case VK_BACK: return 8;
    case VK_TAB: return 9;
    case VK_RETURN: return 13;
    case VK_ESCAPE: return 27;
    default: return 0;
  }
}

}  // namespace video
