#pragma once

// t_tools: the engine's small utilities — easing and countdowns driven by the frame clock, clamps,
// numbers from the stored random table, path and string helpers and growth of tracked arrays.
// Main thread only.
class t_tools {
 public:
  // The frame clock that easing, countdowns and blinking read (frame delta and total time, in
  // seconds). The window's frame timer points these at its clock; until then both read 0.
  void setFrameClock(const float* dt, const float* total);

  // Easing and arithmetic.
  float approach(float value, float target, float rate, float epsilon);
  float approachClamped(float value, float target, float rate, float maxStep);
  float approachLinear(float value, float target, float step);
  float clamp(float value, float low, float high);
  int clampInt(int value, int low, int high);
  int smallerInt(int a, int b);
  int largerInt(int a, int b);
  void swap(int* a, int* b);
  float distance(float x1, float y1, float x2, float y2);
  float degToRad(float degrees);
  float angleOf(float x, float y);
  int scaleToUnit(float* x, float* y);
  float interpolate(float x, float x0, float x1, float y0, float y1, int flags);
  int toggleBits(int* word, int bits);

  // Frame clock.
  int countDown(float* counter, float amount);
  int countDownDt(float* counter);
  int blink(float period, float duty);

  // Random numbers: random() walks the stored table; randomFloat() draws from the process-wide
  // generator (randomNext).
  int random(int n);
  void setRandomIndex(int index);
  float randomFloat(float max);

  // Paths and strings.
  // Splits at the last '/' (not one in the first position). The file name is cut to fileCapacity;
  // a folder that does not fit folderCapacity gives false and an empty folder.
  int splitPath(const char* path, char* fileOut, char* folderOut, int fileCapacity,
                int folderCapacity);
  void stripFolder(char* path);
  char* cloneString(const char* text, const char* allocationName);
  void copyString(char* dest, int capacity, const char* src);
  void copyName(char* dest, int capacity, const char* src);

  // The viewport slot and the mouse hit tests read the viewport and the input block, so they are
  // defined beside those (engine/render and engine/platform), not in tools.cpp.
  void saveViewport();
  void restoreViewport();
  // Strictly inside the rectangle (logical coordinates); mouseInRect also needs the left button
  // to have gone down this frame.
  int mouseInRect(int x, int y, int w, int h);
  int pointerInRect(int x, int y, int w, int h);

  // Arrays of tracked memory.
  // Grows *list (tracked, *capacity elements) so that it holds more than needed elements.
  void checkList(void** list, int needed, int* capacity, int step);
  // Removes element index of count elements, zero-filling the freed last slot.
  void removeAt(int index, int count, void* array, int elementSize);
};

extern t_tools tools;
