#pragma once
// Turns SDL events into the messages a Windows window procedure would have received, with the
// desktop's keyboard rules: system keys, control characters, Ctrl's auto-repeat.
#include <SDL2/SDL_events.h>

#include <vector>

#include "sys/video/messages.h"

namespace video {

class EventTranslator {
 public:
  // Mouse motion outside this client area is dropped.
  void setClientSize(int width, int height);

  // Appends the messages for one event of this window.
  void translate(const SDL_Event& event, std::vector<Message>& out);

  // Called once per pump after the events: a Ctrl that is held and was the last key to go down
  // is delivered again, as keyboard auto-repeat would (X does not repeat modifier keys).
  void endOfPump(std::vector<Message>& out);

 private:
  void key(const SDL_KeyboardEvent& key, bool down, std::vector<Message>& out);
  void resetModifiers();
  bool ctrl() const { return ctrlLeft_ || ctrlRight_; }

  int width_ = 0;
  int height_ = 0;
  bool ctrlLeft_ = false, ctrlRight_ = false, altLeft_ = false, altRight_ = false;
  bool ctrlRepeats_ = false;
};

}  // namespace video
