// Texts from files and command lines checked and shown safely: the comments of a stream are
// UTF-8 by its format, but a file from elsewhere may hold anything.
#pragma once

#include <string>
#include <string_view>

// Well-formed UTF-8: no stray, overlong or surrogate sequences, nothing beyond U+10FFFF.
bool isValidUtf8(std::string_view text);

// The text with control characters, stray bytes and backslashes written as escapes (\n, \t,
// \\, \xNN), so that it shows on one line as it is.
std::string escapedForDisplay(std::string_view text);
