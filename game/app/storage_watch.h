#pragma once
// Achievements and settings that could not be stored are said once, when it first fails: in a line
// of the title's notice or, on another screen, at its foot for a few seconds; and in
// log_initGame.txt. The Steam client stores the achievements
// again by itself; the settings are saved again here every few seconds, until they are. The title's
// QUIT names what is still not stored before the game ends (ui/title_menu.cpp).

// Once a frame, after the Steam callbacks.
void watchStorage();
// Over the frame's screen, while the line lasts.
void drawStorageNotice();
// At the end of the program, before the Steam client stops: what is being written is waited for, then
// a last try (a fraction of a second for a lock another program holds), and what is still not stored
// is written to the log and stderr — and,
// when the window was closed rather than quit from the title (where the player was told), shown in
// a message box.
void reportUnstoredAtExit(int windowClosed);
