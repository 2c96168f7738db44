/*
 * Implements the engine-wide t_tools helpers behind the global tools object. Easing, countdown and
 * blink read the frame delta and total time through two pointers set by setFrameClock; these fall
 * back to a shared zero, so until the clock is set nothing that scales by time moves. random()
 * walks a file-wide position through the fixed randomTable and wraps at its end, and
 * setRandomIndex moves that position; randomFloat draws from the process generator instead.
 * checkList and removeAt work on arrays of tracked memory, and copyString always leaves a
 * terminated string within the given capacity.
 */
#include "engine/util/tools.h"

#include <cmath>
#include <cstring>

#include "engine/memory/fatal.h"
#include "engine/memory/memory.h"
#include "engine/util/random.h"

t_tools tools;

namespace {

constexpr float kPi = 3.1415927f;
const float noTime = 0.0f;
const float* frameDt = &noTime;
const float* frameTotal = &noTime;
int randomPosition = 0;

}  // namespace

void t_tools::setFrameClock(const float* dt, const float* total) {
  // A null pointer goes back to the zero clock rather than being stored.
  frameDt = dt ? dt : &noTime;
  frameTotal = total ? total : &noTime;
}

// Exponential easing: the step is the remaining distance times rate, scaled by the frame delta,
// and the value snaps to target within epsilon. Example: 0 toward 10, rate 2, dt 0.1 gives 2.
float t_tools::approach(float value, float target, float rate, float epsilon) {
  if (value == target) return value;
  float step = (target - value) * rate;
  float next = value + step * *frameDt;
  if (step > 0 ? next > target - epsilon : next < target + epsilon) return target;
  return next;
}

// Like approach, but the step is limited to ±maxStep and the snap window is fixed at 0.01.
// Example: 0 toward 100, rate 1, maxStep 10, dt 0.5 gives 5. A maxStep of 0 freezes the value.
float t_tools::approachClamped(float value, float target, float rate, float maxStep) {
  if (maxStep == 0) return value;
  if (value == target) return value;
  float step = (target - value) * rate;
  step = clamp(step, -maxStep, maxStep);
  float next = value + step * *frameDt;
  if (step > 0 ? next > target - 0.01f : next < target + 0.01f) return target;
  return next;
}

// Not scaled by the frame clock: each call moves by step, stopping exactly at target.
float t_tools::approachLinear(float value, float target, float step) {
  if (value < target) {
    value += step;
    return value > target ? target : value;
  }
  if (value > target) {
    value -= step;
    return value < target ? target : value;
  }
  return target;
}

float t_tools::clamp(float value, float low, float high) {
  if (value < low) return low;
  if (value > high) return high;
  return value;
}

int t_tools::clampInt(int value, int low, int high) {
  if (value < low) return low;
  if (value > high) return high;
  return value;
}

int t_tools::smallerInt(int a, int b) { return a < b ? a : b; }

int t_tools::largerInt(int a, int b) { return a > b ? a : b; }

void t_tools::swap(int* a, int* b) {
  int t = *a;
  *a = *b;
  *b = t;
}

float t_tools::distance(float x1, float y1, float x2, float y2) {
  float dx = x1 - x2, dy = y1 - y2;
  return std::sqrt(dx * dx + dy * dy);
}

float t_tools::degToRad(float degrees) { return degrees * kPi / 180.0f; }

// Radians in about −π/2 to 3π/2. For |x| < 0.1, y > 0 gives π/2 and anything else (y = 0 included)
// gives 3π/2. Example: (−1, 0) gives 0 + π.
float t_tools::angleOf(float x, float y) {
  if (x >= -0.1f && x < 0.1f) return y > 0 ? 1.5707964f : 4.712389f;
  float a = std::atan(y / x);
  return x < 0 ? a + kPi : a;
}

// Divides by the larger absolute component, so that one becomes ±1 (the vector is not made unit
// length): (3, −6) becomes (0.5, −1). A zero vector is left as it is and returns 0.
int t_tools::scaleToUnit(float* x, float* y) {
  float ax = std::fabs(*x), ay = std::fabs(*y);
  if (ax == 0 && ay == 0) return 0;
  float larger = ax > ay ? ax : ay;
  *x /= larger;
  *y /= larger;
  return 1;
}

float t_tools::interpolate(float x, float x0, float x1, float y0, float y1, int flags) {
  if (x1 == x0) return y0;
  float t = clamp((x - x0) / (x1 - x0), 0.0f, 1.0f);
  if (t == 0) return y0;
  if (t == 1) return y1;
  if (flags & 1) t = (std::sin(t * kPi - 1.5707964f) + 1.0f) * 0.5f;
  return y0 + t * (y1 - y0);
}

// If any of bits is set, all of them are cleared; otherwise all are set. Example: word 0b01 with
// bits 0b11 gives 0.
int t_tools::toggleBits(int* word, int bits) {
  if (word == nullptr) return 0;
  *word = (*word & bits) ? (*word & ~bits) : (*word | bits);
  return *word;
}

// Reports 1 only below zero, so reaching exactly 0 returns 0; countDownDt fires at 0 or below.
int t_tools::countDown(float* counter, float amount) {
  *counter -= amount;
  if (*counter < 0) {
    *counter = 0;
    return 1;
  }
  return 0;
}

int t_tools::countDownDt(float* counter) {
  *counter -= *frameDt;
  if (*counter <= 0) {
    *counter = 0;
    return 1;
  }
  return 0;
}

// On during the first duty fraction of each period. Example: period 0.5, duty 0.5, total 1.3 s
// gives 1300 % 500 = 300, not under 250, so 0.
int t_tools::blink(float period, float duty) {
  int p = static_cast<int>(period * 1000.0f);
  if (p <= 0) return 0;  // a period under a millisecond has no phase to show
  int m = static_cast<int>(*frameTotal * 1000.0f);
  return static_cast<float>(p) * duty > static_cast<float>(m % p) ? 1 : 0;
}

int t_tools::random(int n) {
  // Values of n that are zero or negative return 0 without advancing the position.
  if (n <= 0) return 0;
  int i = randomPosition % kRandomTableSize;
  randomPosition = i + 1;
  return randomTable[i] % n;
}

void t_tools::setRandomIndex(int index) {
  if (index < 0) return;
  randomPosition = index % kRandomTableSize;
}

// Steps of 0.01 below max: max 1.5 gives 0.00 to 1.49.
float t_tools::randomFloat(float max) {
  int range = static_cast<int>(max * 100.0f);
  if (range <= 0) return 0.0f;  // below 0.01 there is no step to draw
  return static_cast<float>(randomNext() % range) / 100.0f;
}

// Only '/' separates; backslashes stay in the file part. Example: "maps/a.map" gives file "a.map"
// and folder "maps/" with the slash. "/a" gives file "/a" and an empty folder. A truncated file
// name still returns 1.
int t_tools::splitPath(const char* path, char* fileOut, char* folderOut, int fileCapacity,
                       int folderCapacity) {
  if (path == nullptr) return 0;
  const char* slash = std::strrchr(path, '/');
  if (slash == path) slash = nullptr;  // a leading '/' alone is no folder part
  const char* file = slash ? slash + 1 : path;
  if (fileOut) copyString(fileOut, fileCapacity, file);
  if (folderOut) {
    size_t folderLength = slash ? static_cast<size_t>(slash - path) + 1 : 0;
    if (folderCapacity <= 0) return 0;
    if (folderLength >= static_cast<size_t>(folderCapacity)) {
      folderOut[0] = 0;
      return 0;
    }
    std::memcpy(folderOut, path, folderLength);
    folderOut[folderLength] = 0;
  }
  return 1;
}

// In place, splitting at the last '/' or '\'.
void t_tools::stripFolder(char* path) {
  char* last = nullptr;
  for (char* p = path; *p; ++p)
    if (*p == '/' || *p == '\\') last = p;
  if (last) std::memmove(path, last + 1, std::strlen(last + 1) + 1);
}

char* t_tools::cloneString(const char* text, const char* allocationName) {
  // Null or empty text gives nullptr, not an empty copy.
  if (text == nullptr || text[0] == 0) return nullptr;
  size_t length = std::strlen(text);
  char* copy = static_cast<char*>(
      memAlloc(static_cast<int>(length + 1), allocationName ? allocationName : "clon", 0));
  std::memcpy(copy, text, length + 1);
  return copy;
}

void t_tools::copyString(char* dest, int capacity, const char* src) {
  if (dest == nullptr || capacity <= 0) return;
  if (src == nullptr) src = "";
  size_t length = std::strlen(src);
  if (length < static_cast<size_t>(capacity)) {
    std::memcpy(dest, src, length + 1);
  } else {
    std::memcpy(dest, src, static_cast<size_t>(capacity - 1));
    dest[capacity - 1] = 0;
  }
}

void t_tools::copyName(char* dest, int capacity, const char* src) { copyString(dest, capacity, src); }

// Example: capacity 10, needed 10, step 0 gives 10 + 5 + 1 = 16. The element size comes from the
// tracked block size divided by *capacity.
void t_tools::checkList(void** list, int needed, int* capacity, int step) {
  if (needed < *capacity) return;
  if (*list == nullptr) fatalError("check List: lista nula");
  if (*capacity <= 0) fatalError("check List: capacidad nula");
  int elementSize = memGetSize(*list) / *capacity;
  int newCapacity = step ? needed + step : needed + *capacity / 2 + 1;
  char name[kMemNameSize] = "";
  if (const char* tracked = memGetName(*list)) copyString(name, sizeof name, tracked + 9);
  long long bytes = static_cast<long long>(elementSize) * newCapacity;
  if (bytes > 0x7fffffff) fatalErrorFormat("Cannot allocate pointer (%s) (%lld)", name, bytes);
  void* grown = memAlloc(static_cast<int>(bytes), name, 1);
  std::memcpy(grown, *list, static_cast<size_t>(elementSize) * static_cast<size_t>(*capacity));
  memFree(*list, 0);
  *list = grown;
  *capacity = newCapacity;
}

// Later elements shift down one slot. Nothing is moved for the last element, but it is still
// zero-filled.
void t_tools::removeAt(int index, int count, void* array, int elementSize) {
  if (array == nullptr || count <= 0 || index < 0 || elementSize <= 0) return;
  char* bytes = static_cast<char*>(array);
  size_t size = static_cast<size_t>(elementSize);
  if (index < count - 1)
    std::memmove(bytes + size * index, bytes + size * (index + 1), size * (count - 1 - index));
  std::memset(bytes + size * (count - 1), 0, size);
}
