#pragma once
// The messages a window hands to its owner's window procedure, shaped like the Windows ones the
// engine was written against: key codes are Windows virtual-key codes, characters Windows-1252 bytes.

namespace video {

struct Window;

enum class MessageKind {
  create,       // the window exists; the owner sets up its GL context here
  size,         // a = client width, b = client height
  focusGained,
  focusLost,
  keyDown,      // a = virtual-key code
  keyUp,        // a = virtual-key code
  character,    // a = Windows-1252 byte (control characters included)
  mouseMove,    // a = x, b = y in client pixels (always inside the client area)
  leftDown,
  leftUp,
  rightDown,
  rightUp,
  destroy,      // the window is going away; the handle is invalid once the procedure returns
  close,        // the user asked to close: the event pump destroys the window, never the procedure
};

struct Message {
  MessageKind kind;
  int a = 0;
  int b = 0;
};

using WindowProc = void (*)(Window* window, const Message& message, void* user);

}  // namespace video
