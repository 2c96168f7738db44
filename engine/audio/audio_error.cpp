/*
 * Formats an audio error with a small printf-like subset and shows it in an error message box.
 * This happens only while audioErrorsShown is on; otherwise the call returns before its arguments
 * are read.
 */
#include "engine/audio/audio_error.h"

#include <cstdarg>
#include <cstdio>
#include <cstring>

#include "sys/video/message_box.h"

bool audioErrorsShown = false;

namespace {

// Copies the format text into out, expanding %d, %f and %s from args. n counts the characters
// written, and each append is clipped so one byte always remains for the terminator.
void formatArgs(char* out, int size, const char* format, va_list args) {
  int n = 0;
  auto append = [&](const char* text, size_t length) {
    size_t room = static_cast<size_t>(size - 1 - n);
    if (length > room) length = room;
    std::memcpy(out + n, text, length);
    n += static_cast<int>(length);
  };
  for (const char* p = format; *p && n < size - 1; ++p) {
    // A doubled per-cent sign is copied as both characters, not collapsed, then skipped so its
    // second sign cannot start a directive.
    if (*p == '%' && p[1] == '%') {
      append(p++, 2);
      continue;
    }
    if (*p != '%' || (p[1] != 'd' && p[1] != 'f' && p[1] != 's')) {
      append(p, 1);
      continue;
    }
    char piece[64];
    const char* text = piece;
    switch (*++p) {
      case 'd': std::snprintf(piece, sizeof piece, "%d", va_arg(args, int)); break;
      case 'f': std::snprintf(piece, sizeof piece, "%f", va_arg(args, double)); break;
      default: text = va_arg(args, const char*); if (!text) text = "(null)"; break;
    }
    append(text, std::strlen(text));
  }
  out[n] = '\0';
}

}  // namespace

void showAudioError(const char* caption, const char* format, ...) {
  if (!audioErrorsShown) return;
  char text[1024];
  va_list args;
  va_start(args, format);
  formatArgs(text, sizeof text, format, args);
  va_end(args);
  video::showMessageBox(text, caption, video::MessageIcon::error);
}
