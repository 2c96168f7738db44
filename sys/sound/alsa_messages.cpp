#include "sys/sound/alsa_messages.h"

#include <dlfcn.h>

#include <cstdarg>
#include <cstdio>

namespace {

// ALSA's handler for the messages of the calling thread (alsa/error.h), reached by name: the game
// does not link the library, SDL loads it. ALSA's own writer hands each message to it instead of
// printing it, so exactly what ALSA would have printed from this thread comes here; where ALSA
// keeps quiet by a handler of its own, it still does.
using LocalHandler = void (*)(const char* file, int line, const char* function, int err, const char* fmt,
                              va_list args);
using SetLocalHandler = LocalHandler (*)(LocalHandler handler);
using ErrorText = const char* (*)(int err);

constexpr size_t kMostHeld = 64;

// The open runs on one thread and so do its messages: no lock needed.
thread_local std::vector<AlsaMessage> held;
thread_local LocalHandler before = nullptr;
SetLocalHandler setLocalHandler = nullptr;
ErrorText errorText = nullptr;

// Loaded once and kept: SDL's own load of the library then finds this copy.
bool loadAlsa() {
  static void* library = dlopen("libasound.so.2", RTLD_NOW);
  if (!library) return false;
  setLocalHandler = reinterpret_cast<SetLocalHandler>(dlsym(library, "snd_lib_error_set_local"));
  errorText = reinterpret_cast<ErrorText>(dlsym(library, "snd_strerror"));
  return setLocalHandler != nullptr;
}

void holdOne(const char* file, int line, const char* function, int err, const char* fmt, va_list args) {
  char text[512];
  std::vsnprintf(text, sizeof text, fmt, args);
  AlsaMessage message;
  message.place = std::string(file ? file : "?") + ":" + std::to_string(line) + ":(" + (function ? function : "?") + ")";
  message.text = text;
  if (err != 0 && errorText) message.text += std::string(": ") + errorText(err);
  // The last ones tell how it ended.
  if (held.size() == kMostHeld) held.erase(held.begin());
  held.push_back(std::move(message));
}

}  // namespace

void holdAlsaMessages() {
  static const bool loaded = loadAlsa();
  if (loaded) before = setLocalHandler(holdOne);
}

std::vector<AlsaMessage> releaseAlsaMessages() {
  if (setLocalHandler) setLocalHandler(before);
  before = nullptr;
  std::vector<AlsaMessage> said;
  said.swap(held);
  return said;
}

std::string alsaLine(const AlsaMessage& message) { return "ALSA lib " + message.place + " " + message.text; }
