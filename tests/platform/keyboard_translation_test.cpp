// Key codes, system keys and typed characters as the desktop's window procedure would see them.
#include <gtest/gtest.h>

#include <cctype>
#include <string>
#include <vector>

#include "sys/video/event_translator.h"
#include "sys/video/key_codes.h"

namespace {

using video::Message;
using video::MessageKind;

// Builds a key event as SDL would deliver it. numLock sets only KMOD_NUM; other modifiers come
// from earlier key events fed to the translator, not from mod.
SDL_Event keyEvent(bool down, SDL_Keycode sym, SDL_Scancode scan, bool numLock = false) {
  SDL_Event e{};
  e.type = down ? SDL_KEYDOWN : SDL_KEYUP;
  e.key.state = down ? SDL_PRESSED : SDL_RELEASED;
  e.key.keysym.sym = sym;
  e.key.keysym.scancode = scan;
  e.key.keysym.mod = numLock ? KMOD_NUM : KMOD_NONE;
  return e;
}

// One row of the key table: an SDL key and its physical scancode go in, and the virtual key and
// typed character the translator should emit come out.
struct KeyCase {
  const char* what;
  SDL_Keycode sym;
  SDL_Scancode scan;
  bool numLock;
  std::vector<SDL_Scancode> held;  // modifiers already down
  int keyDown;                     // 0: no key-down delivered
  int character;                   // 0: no character
};

class KeyTable : public ::testing::TestWithParam<KeyCase> {};

// The translator keeps modifier state between events, so the held modifiers are fed first and
// their messages thrown away.
TEST_P(KeyTable, DeliversWhatTheDesktopWould) {
  const KeyCase& c = GetParam();
  video::EventTranslator t;
  std::vector<Message> ignored;
  // SDL_GetKeyFromScancode gives the modifier's keycode under the current layout.
  for (SDL_Scancode m : c.held) t.translate(keyEvent(true, SDL_GetKeyFromScancode(m), m), ignored);
  std::vector<Message> out;
  t.translate(keyEvent(true, c.sym, c.scan, c.numLock), out);
  int down = 0, ch = 0;
  for (const Message& m : out) {
    // The last keyDown and the last character message win; each stays 0 when no such message was
    // sent.
    if (m.kind == MessageKind::keyDown) down = m.a;
    if (m.kind == MessageKind::character) ch = m.a;
  }
  EXPECT_EQ(down, c.keyDown);
  EXPECT_EQ(ch, c.character);
  // Whatever went down, its release always arrives.
  out.clear();
  // The release must be exactly one keyUp, even for a key whose down was withheld as a system key.
  // In that case its code is whatever virtualKeyFor gives for the same inputs.
  t.translate(keyEvent(false, c.sym, c.scan, c.numLock), out);
  int expectedUp = c.keyDown ? c.keyDown : video::virtualKeyFor(c.sym, c.scan, c.numLock);
  ASSERT_EQ(out.size(), 1u);
  EXPECT_EQ(out[0].kind, MessageKind::keyUp);
  EXPECT_EQ(out[0].a, expectedUp);
}

const SDL_Scancode lctrl = SDL_SCANCODE_LCTRL, lalt = SDL_SCANCODE_LALT, lshift = SDL_SCANCODE_LSHIFT;

// A letter keysym wins over the key's position, which is why azerty A on the Q position gives 'A'.
// Anything else takes the code of its US position: Cyrillic on A gives 'A', ampersand on 1 gives
// '1', o umlaut on semicolon gives 186. Ctrl with a letter types the letter minus 64, so S (83)
// types 19. Left Alt alone, or Alt with a letter, is withheld unless Ctrl is also down.
INSTANTIATE_TEST_SUITE_P(
    Keys, KeyTable,
    ::testing::Values(
        KeyCase{"letter", SDLK_a, SDL_SCANCODE_A, false, {}, 'A', 0},
        KeyCase{"azerty letter follows the layout", SDLK_a, SDL_SCANCODE_Q, false, {}, 'A', 0},
        KeyCase{"cyrillic letter by position", 0x0444, SDL_SCANCODE_A, false, {}, 'A', 0},
        KeyCase{"digit by position", SDLK_AMPERSAND, SDL_SCANCODE_1, false, {}, '1', 0},
        KeyCase{"zero", SDLK_0, SDL_SCANCODE_0, false, {}, '0', 0},
        KeyCase{"backspace", SDLK_BACKSPACE, SDL_SCANCODE_BACKSPACE, false, {}, 8, 8},
        KeyCase{"tab", SDLK_TAB, SDL_SCANCODE_TAB, false, {}, 9, 9},
        KeyCase{"enter", SDLK_RETURN, SDL_SCANCODE_RETURN, false, {}, 13, 13},
        KeyCase{"keypad enter", SDLK_KP_ENTER, SDL_SCANCODE_KP_ENTER, true, {}, 13, 13},
        KeyCase{"escape", SDLK_ESCAPE, SDL_SCANCODE_ESCAPE, false, {}, 27, 27},
        KeyCase{"space types through text input", SDLK_SPACE, SDL_SCANCODE_SPACE, false, {}, 32, 0},
        KeyCase{"left", SDLK_LEFT, SDL_SCANCODE_LEFT, false, {}, 37, 0},
        KeyCase{"up", SDLK_UP, SDL_SCANCODE_UP, false, {}, 38, 0},
        KeyCase{"right", SDLK_RIGHT, SDL_SCANCODE_RIGHT, false, {}, 39, 0},
        KeyCase{"down", SDLK_DOWN, SDL_SCANCODE_DOWN, false, {}, 40, 0},
        KeyCase{"insert", SDLK_INSERT, SDL_SCANCODE_INSERT, false, {}, 45, 0},
        KeyCase{"delete", SDLK_DELETE, SDL_SCANCODE_DELETE, false, {}, 46, 0},
        KeyCase{"F1", SDLK_F1, SDL_SCANCODE_F1, false, {}, 112, 0},
        KeyCase{"F12", SDLK_F12, SDL_SCANCODE_F12, false, {}, 123, 0},
        KeyCase{"F10 is a system key", SDLK_F10, SDL_SCANCODE_F10, false, {}, 0, 0},
        KeyCase{"keypad 7 with num lock", SDLK_KP_7, SDL_SCANCODE_KP_7, true, {}, 103, 0},
        KeyCase{"keypad 7 without num lock is home", SDLK_KP_7, SDL_SCANCODE_KP_7, false, {}, 36, 0},
        KeyCase{"keypad 0 with num lock", SDLK_KP_0, SDL_SCANCODE_KP_0, true, {}, 96, 0},
        KeyCase{"keypad 5 without num lock", SDLK_KP_5, SDL_SCANCODE_KP_5, false, {}, 12, 0},
        KeyCase{"keypad point without num lock", SDLK_KP_PERIOD, SDL_SCANCODE_KP_PERIOD, false, {}, 46, 0},
        KeyCase{"keypad point with num lock", SDLK_KP_PERIOD, SDL_SCANCODE_KP_PERIOD, true, {}, 110, 0},
        KeyCase{"keypad plus", SDLK_KP_PLUS, SDL_SCANCODE_KP_PLUS, false, {}, 107, 0},
        KeyCase{"azerty M beside L follows the layout", SDLK_m, SDL_SCANCODE_SEMICOLON, false, {}, 'M', 0},
        KeyCase{"semicolon", SDLK_SEMICOLON, SDL_SCANCODE_SEMICOLON, false, {}, 186, 0},
        KeyCase{"german o umlaut by US position", 0xF6, SDL_SCANCODE_SEMICOLON, false, {}, 186, 0},
        KeyCase{"minus", SDLK_MINUS, SDL_SCANCODE_MINUS, false, {}, 189, 0},
        KeyCase{"slash", SDLK_SLASH, SDL_SCANCODE_SLASH, false, {}, 191, 0},
        KeyCase{"left bracket", SDLK_LEFTBRACKET, SDL_SCANCODE_LEFTBRACKET, false, {}, 219, 0},
        KeyCase{"apostrophe", SDLK_QUOTE, SDL_SCANCODE_APOSTROPHE, false, {}, 222, 0},
        KeyCase{"left shift is the generic shift", SDLK_LSHIFT, lshift, false, {}, 16, 0},
        KeyCase{"right ctrl is the generic ctrl", SDLK_RCTRL, SDL_SCANCODE_RCTRL, false, {}, 17, 0},
        KeyCase{"alt alone is a system key", SDLK_LALT, lalt, false, {}, 0, 0},
        KeyCase{"alt with ctrl held is delivered", SDLK_LALT, lalt, false, {lctrl}, 18, 0},
        KeyCase{"ctrl+S types 19", SDLK_s, SDL_SCANCODE_S, false, {lctrl}, 'S', 19},
        KeyCase{"ctrl+Z types 26", SDLK_z, SDL_SCANCODE_Z, false, {lctrl}, 'Z', 26},
        KeyCase{"ctrl+shift+A types 1", SDLK_a, SDL_SCANCODE_A, false, {lctrl, lshift}, 'A', 1},
        KeyCase{"ctrl+1 types nothing", SDLK_1, SDL_SCANCODE_1, false, {lctrl}, '1', 0},
        KeyCase{"ctrl+backspace types 127", SDLK_BACKSPACE, SDL_SCANCODE_BACKSPACE, false, {lctrl}, 8, 127},
        KeyCase{"alt+key is a system key", SDLK_s, SDL_SCANCODE_S, false, {lalt}, 0, 0},
        KeyCase{"alt+enter types nothing", SDLK_RETURN, SDL_SCANCODE_RETURN, false, {lalt}, 0, 0},
        KeyCase{"ctrl+alt+key is delivered without a character", SDLK_s, SDL_SCANCODE_S, false,
                {lctrl, lalt}, 'S', 0}),
    [](const ::testing::TestParamInfo<KeyCase>& info) {
      // Test names may hold only letters, digits and underscores, so every other character of the
      // description becomes an underscore.
      std::string name;
      for (const char* p = info.param.what; *p; p++)
        name += std::isalnum(static_cast<unsigned char>(*p)) ? *p : '_';
      return name;
    });

// SDL_strlcpy truncates to the event's fixed text buffer and terminates the copy.
SDL_Event textEvent(const char* utf8) {
  SDL_Event e{};
  e.type = SDL_TEXTINPUT;
  SDL_strlcpy(e.text.text, utf8, sizeof e.text.text);
  return e;
}

// Keeps only the codes of character messages, in their order.
std::vector<int> characters(const std::vector<Message>& out) {
  std::vector<int> cs;
  for (const Message& m : out)
    if (m.kind == MessageKind::character) cs.push_back(m.a);
  return cs;
}

// Typed text goes through the Windows-1252 conversion: each kept UTF-8 character becomes one byte
// code, and a character with no byte produces no message.
TEST(TypedText, ArrivesAsWindows1252BytesAndDropsTheRest) {
  video::EventTranslator t;
  std::vector<Message> out;
  t.translate(textEvent("a\xC3\xA9\xE2\x82\xAC\xD0\x96z"), out);  // a é € Ж z
  EXPECT_EQ(characters(out), (std::vector<int>{'a', 0xE9, 0x80, 'z'}));
}

// While left Alt is down, text input produces no characters; right Alt lets its text through.
TEST(TypedText, LeftAltMakesSystemCharactersButAltGrTypes) {
  video::EventTranslator t;
  std::vector<Message> out;
  t.translate(keyEvent(true, SDLK_LALT, SDL_SCANCODE_LALT), out);
  t.translate(textEvent("s"), out);
  EXPECT_TRUE(characters(out).empty());
  // out is never cleared, so the final check also proves that left Alt's text added nothing.
  t.translate(keyEvent(false, SDLK_LALT, SDL_SCANCODE_LALT), out);
  t.translate(keyEvent(true, SDLK_RALT, SDL_SCANCODE_RALT), out);
  t.translate(textEvent("@"), out);
  EXPECT_EQ(characters(out), std::vector<int>{'@'});
}

// endOfPump runs once after each batch of events; this helper returns only what that call adds.
std::vector<Message> endOfPump(video::EventTranslator& t) {
  std::vector<Message> out;
  t.endOfPump(out);
  return out;
}

// A held Ctrl is sent again as keyDown 17 at each end of pump, which keeps the input's five-second
// release from firing. Pressing S stops the repetition, a later Ctrl starts it again, and it ends
// only when both Ctrls are up.
TEST(CtrlRepeat, HeldCtrlIsRedeliveredUntilAnotherKeyOrItsRelease) {
  video::EventTranslator t;
  std::vector<Message> out;
  EXPECT_TRUE(endOfPump(t).empty());
  t.translate(keyEvent(true, SDLK_LCTRL, SDL_SCANCODE_LCTRL), out);
  for (int pump = 0; pump < 3; pump++) {
    auto again = endOfPump(t);
    ASSERT_EQ(again.size(), 1u);
    EXPECT_EQ(again[0].kind, MessageKind::keyDown);
    EXPECT_EQ(again[0].a, 17);
  }
  // Auto-repeat follows the last key pressed, as on the desktop.
  t.translate(keyEvent(true, SDLK_s, SDL_SCANCODE_S), out);
  EXPECT_TRUE(endOfPump(t).empty());
  t.translate(keyEvent(true, SDLK_RCTRL, SDL_SCANCODE_RCTRL), out);
  EXPECT_EQ(endOfPump(t).size(), 1u);
  // One Ctrl released, the other still held: still repeating.
  t.translate(keyEvent(false, SDLK_LCTRL, SDL_SCANCODE_LCTRL), out);
  EXPECT_EQ(endOfPump(t).size(), 1u);
  t.translate(keyEvent(false, SDLK_RCTRL, SDL_SCANCODE_RCTRL), out);
  EXPECT_TRUE(endOfPump(t).empty());
}

// Focus loss produces a single focusLost message and ends the repetition, so no Ctrl is re-sent
// once the input has been cleared.
TEST(CtrlRepeat, StopsOnFocusLoss) {
  video::EventTranslator t;
  std::vector<Message> out;
  t.translate(keyEvent(true, SDLK_LCTRL, SDL_SCANCODE_LCTRL), out);
  SDL_Event e{};
  e.type = SDL_WINDOWEVENT;
  e.window.event = SDL_WINDOWEVENT_FOCUS_LOST;
  out.clear();
  t.translate(e, out);
  ASSERT_EQ(out.size(), 1u);
  EXPECT_EQ(out[0].kind, MessageKind::focusLost);
  EXPECT_TRUE(endOfPump(t).empty());
}

// Motion passes only within 0..width-1 and 0..height-1 of the client size; button messages are
// passed whatever their position.
TEST(Mouse, MotionOutsideTheClientAreaIsDroppedButReleasesAlwaysArrive) {
  video::EventTranslator t;
  t.setClientSize(512, 384);
  struct { int x, y; bool delivered; } moves[] = {
      {0, 0, true}, {511, 383, true}, {512, 10, false}, {10, 384, false}, {-1, 5, false}, {5, -3, false}};
  for (auto m : moves) {
    SDL_Event e{};
    e.type = SDL_MOUSEMOTION;
    e.motion.x = m.x;
    e.motion.y = m.y;
    std::vector<Message> out;
    t.translate(e, out);
    ASSERT_EQ(out.size(), m.delivered ? 1u : 0u) << m.x << "," << m.y;
    if (m.delivered) {
      EXPECT_EQ(out[0].kind, MessageKind::mouseMove);
      EXPECT_EQ(out[0].a, m.x);
      EXPECT_EQ(out[0].b, m.y);
    }
  }
  struct { Uint32 type; Uint8 button; MessageKind kind; } buttons[] = {
      {SDL_MOUSEBUTTONDOWN, SDL_BUTTON_LEFT, MessageKind::leftDown},
      {SDL_MOUSEBUTTONUP, SDL_BUTTON_LEFT, MessageKind::leftUp},
      {SDL_MOUSEBUTTONDOWN, SDL_BUTTON_RIGHT, MessageKind::rightDown},
      {SDL_MOUSEBUTTONUP, SDL_BUTTON_RIGHT, MessageKind::rightUp}};
  for (auto b : buttons) {
    SDL_Event e{};
    e.type = b.type;
    e.button.button = b.button;
    e.button.x = 900;  // released far outside the window: still delivered
    e.button.y = -40;
    std::vector<Message> out;
    t.translate(e, out);
    ASSERT_EQ(out.size(), 1u);
    EXPECT_EQ(out[0].kind, b.kind);
  }
  // A resize moves the edge where motion is dropped.
  SDL_Event grow{};
  grow.type = SDL_WINDOWEVENT;
  grow.window.event = SDL_WINDOWEVENT_SIZE_CHANGED;
  grow.window.data1 = 1024;
  grow.window.data2 = 768;
  std::vector<Message> out;
  // The size change is emitted as a message and also widens the client size, so motion at 800, 600
  // now passes.
  t.translate(grow, out);
  SDL_Event move{};
  move.type = SDL_MOUSEMOTION;
  move.motion.x = 800;
  move.motion.y = 600;
  t.translate(move, out);
  ASSERT_EQ(out.size(), 2u);
  EXPECT_EQ(out[0].kind, MessageKind::size);
  EXPECT_EQ(out[1].kind, MessageKind::mouseMove);
}

}  // namespace
