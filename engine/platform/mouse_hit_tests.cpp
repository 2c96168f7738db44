// The utilities' mouse hit tests read the input block, so they live beside it.
#include "engine/platform/input.h"
#include "engine/util/tools.h"

int t_tools::pointerInRect(int x, int y, int w, int h) {
  const t_mouse& m = inputState.mouse;
  return x < m.x && m.x < x + w && y < m.y && m.y < y + h;
}

int t_tools::mouseInRect(int x, int y, int w, int h) {
  return inputState.mouse.leftPressed && pointerInRect(x, y, w, h);
}
