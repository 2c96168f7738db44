/*
 * Forwards the address to the video layer's opener and reduces its result to 1 or 0.
 */
#include "engine/platform/web_address.h"

#include "sys/video/open_url.h"

int openWebAddress(const char* url) { return video::openUrl(url) ? 1 : 0; }
