#include "sys/video/message_box.h"

#include <SDL2/SDL_messagebox.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "sys/video/text_1252.h"

namespace video {

void writeMessageToStderr(const char* text, const char* caption) {
  std::string line = utf8FromWindows1252(caption ? caption : "") + ": " +
                     utf8FromWindows1252(text ? text : "") + "\n";
  std::fwrite(line.data(), 1, line.size(), stderr);
  std::fflush(stderr);
}

void showMessageBox(const char* text, const char* caption, MessageIcon icon) {
  writeMessageToStderr(text, caption);
  showMessageBoxWithoutStderr(text, caption, icon);
}

void showMessageBoxWithoutStderr(const char* text, const char* caption, MessageIcon icon) {
  const char* display = std::getenv("DISPLAY");
  if (display == nullptr || display[0] == 0) return;
  Uint32 flags = icon == MessageIcon::error     ? SDL_MESSAGEBOX_ERROR
                 : icon == MessageIcon::warning ? SDL_MESSAGEBOX_WARNING
                                                : SDL_MESSAGEBOX_INFORMATION;
  std::string t = utf8FromWindows1252(text ? text : "");
  std::string c = utf8FromWindows1252(caption ? caption : "");
  SDL_ShowSimpleMessageBox(flags, c.c_str(), t.c_str(), nullptr);
}

}  // namespace video
