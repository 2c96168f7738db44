#pragma once
// Routes fatalError's message box to the desktop. The start-up calls this first thing, so that
// every fatal error after it is shown as well as written to stderr.
void installFatalMessageBox();

// A warning the player must see although the game's window is gone: on stderr and, with a
// display, in the desktop's message box (until the player closes it).
void showWarningBox(const char* caption, const char* text);
