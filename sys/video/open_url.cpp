/*
 * Checks a web address with isOpenableUrl and only then passes it to SDL_OpenURL, whose nonzero
 * result becomes false.
 */
#include "sys/video/open_url.h"

#include <SDL2/SDL_misc.h>
#include <strings.h>

#include <cstring>

namespace video {

bool isOpenableUrl(const char* url) {
  if (url == nullptr) return false;
  size_t prefix;
  if (strncasecmp(url, "http://", 7) == 0) prefix = 7;
  else if (strncasecmp(url, "https://", 8) == 0) prefix = 8;
  else return false;
  size_t n = std::strlen(url);
  if (n == prefix) return false;
  for (size_t i = 0; i < n; i++) {
    auto c = static_cast<unsigned char>(url[i]);
    if (c <= 0x20 || c >= 0x7F) return false;
  }
  return true;
}

bool openUrl(const char* url) {
  if (!isOpenableUrl(url)) return false;
  return SDL_OpenURL(url) == 0;
}

}  // namespace video
