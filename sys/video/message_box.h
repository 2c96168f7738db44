#pragma once
// Message boxes. The text always goes to stderr as well, so that it survives in logs and on
// machines with no display, where stderr is all there is.

namespace video {

enum class MessageIcon { error, warning, information };

// Texts are Windows-1252. Blocks until the user closes the box (when one is shown).
void showMessageBox(const char* text, const char* caption, MessageIcon icon);

// The box alone, for callers that have already written the text to stderr themselves.
void showMessageBoxWithoutStderr(const char* text, const char* caption, MessageIcon icon);

// The stderr line the box writes: "caption: text" in UTF-8.
void writeMessageToStderr(const char* text, const char* caption);

}  // namespace video
