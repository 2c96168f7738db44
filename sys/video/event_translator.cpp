/*
 * Turns each SDL event into zero or more Messages. It tracks left and right Ctrl and Alt itself
 * from key events. key maps SDL keys to virtual keys; isSystemKeyDown decides whether a key-down
 * is delivered, and controlCharacterFor whether a character follows. Text input becomes
 * Windows-1252 characters. ctrlRepeats_ carries across pumps to endOfPump.
 */
#include "sys/video/event_translator.h"

#include "sys/video/key_codes.h"
#include "sys/video/text_1252.h"

namespace video {

void EventTranslator::setClientSize(int width, int height) {
  width_ = width;
  height_ = height;
}

void EventTranslator::resetModifiers() {
  ctrlLeft_ = ctrlRight_ = altLeft_ = altRight_ = false;
  ctrlRepeats_ = false;
}

void EventTranslator::key(const SDL_KeyboardEvent& k, bool down, std::vector<Message>& out) {
  switch (k.keysym.scancode) {
    // Modifier state changes before mapping, so a key's own press or release already counts in
    // ctrl() below.
    case SDL_SCANCODE_LCTRL: ctrlLeft_ = down; break;
    case SDL_SCANCODE_RCTRL: ctrlRight_ = down; break;
    case SDL_SCANCODE_LALT: altLeft_ = down; break;
    case SDL_SCANCODE_RALT: altRight_ = down; break;
    default: break;
  }
  // The NumLock state is passed so keypad keys can map to either their digit or navigation
  // meaning.
  int vk = virtualKeyFor(k.keysym.sym, k.keysym.scancode, (k.keysym.mod & KMOD_NUM) != 0);
  if (!down) {
    // The repeat ends only once both Ctrl keys are up.
    if (!ctrl()) ctrlRepeats_ = false;
    // Every release is delivered, also those the desktop would send as system keys: a key
    // released while Alt is down must not stay held in the game.
    if (vk != 0) out.push_back({MessageKind::keyUp, vk});
    return;
  }
  if (vk == 0) return;
  // A Ctrl press starts the repeat, and any other key pressed ends it.
  ctrlRepeats_ = vk == VK_CONTROL;
  bool alt = altLeft_ || altRight_;
  // A system key-down is withheld as keyDown, but its control character may still follow.
  if (!isSystemKeyDown(vk, ctrl(), alt)) out.push_back({MessageKind::keyDown, vk});
  if (int c = controlCharacterFor(vk, ctrl(), alt)) out.push_back({MessageKind::character, c});
}

void EventTranslator::translate(const SDL_Event& e, std::vector<Message>& out) {
  switch (e.type) {
    case SDL_KEYDOWN: key(e.key, true, out); break;
    case SDL_KEYUP: key(e.key, false, out); break;
    case SDL_TEXTINPUT:
      // Left Alt makes these system characters on the desktop. Right Alt is AltGr on most
      // layouts, whose characters are ordinary typing.
      if (altLeft_ && !ctrl()) break;
      for (char c : windows1252FromUtf8(e.text.text))
        out.push_back({MessageKind::character, static_cast<unsigned char>(c)});
      break;
    case SDL_MOUSEMOTION:
      // Motion outside the client area is dropped. Until a size is set, width_ is 0 and every
      // motion is dropped.
      if (e.motion.x >= 0 && e.motion.y >= 0 && e.motion.x < width_ && e.motion.y < height_)
        out.push_back({MessageKind::mouseMove, e.motion.x, e.motion.y});
      break;
    case SDL_MOUSEBUTTONDOWN:
      if (e.button.button == SDL_BUTTON_LEFT) out.push_back({MessageKind::leftDown});
      if (e.button.button == SDL_BUTTON_RIGHT) out.push_back({MessageKind::rightDown});
      break;
    case SDL_MOUSEBUTTONUP:
      if (e.button.button == SDL_BUTTON_LEFT) out.push_back({MessageKind::leftUp});
      if (e.button.button == SDL_BUTTON_RIGHT) out.push_back({MessageKind::rightUp});
      break;
    case SDL_WINDOWEVENT:
      switch (e.window.event) {
        case SDL_WINDOWEVENT_SIZE_CHANGED:
          // The size is recorded before the message, so later motion is filtered against the new
          // size.
          setClientSize(e.window.data1, e.window.data2);
          out.push_back({MessageKind::size, e.window.data1, e.window.data2});
          break;
        case SDL_WINDOWEVENT_FOCUS_GAINED: out.push_back({MessageKind::focusGained}); break;
        case SDL_WINDOWEVENT_FOCUS_LOST:
          // Modifier releases made while unfocused never arrive, so the state is cleared here,
          // without keyUp messages.
          resetModifiers();
          out.push_back({MessageKind::focusLost});
          break;
        case SDL_WINDOWEVENT_CLOSE: out.push_back({MessageKind::close}); break;
        default: break;
      }
      break;
    default: break;
  }
}

void EventTranslator::endOfPump(std::vector<Message>& out) {
  // At most one repeated Ctrl per pump, however long the pump interval.
  if (ctrlRepeats_ && ctrl()) out.push_back({MessageKind::keyDown, VK_CONTROL});
}

}  // namespace video
