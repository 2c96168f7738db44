#pragma once

// Audio errors are shown only while this is on; it starts off.
extern bool audioErrorsShown;

// Shows a formatted audio error captioned with the reporting method's name, when they are shown.
// At most 1,023 characters. Only %d (int), %f (double) and %s (text) take an argument; any other
// per-cent sequence, %% included, is copied as it is.
void showAudioError(const char* caption, const char* format, ...);
