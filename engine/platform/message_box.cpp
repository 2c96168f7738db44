/*
 * Sends fatalError's message box to the desktop warning box; the fatal variant skips stderr since
 * fatalError has already written the text there.
 */
#include "engine/platform/message_box.h"

#include "engine/memory/fatal.h"
#include "sys/video/message_box.h"

namespace {

// fatalError has already written the text to stderr.
void showFatalBox(const char* caption, const char* text) {
  video::showMessageBoxWithoutStderr(text, caption, video::MessageIcon::warning);
}

}  // namespace

void installFatalMessageBox() { setFatalMessageBox(showFatalBox); }

void showWarningBox(const char* caption, const char* text) {
  video::showMessageBox(text, caption, video::MessageIcon::warning);
}
