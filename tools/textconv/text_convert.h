#pragma once
// Converts UTF-8 text (how the game's texts are written in the sources) to the game's byte
// encoding: Windows-1252 capitals, punctuation and digits, the nine accented capitals the font
// has, and the 26 Russian glyphs reached by the bytes 'a'..'z'.
#include <string>
#include <string_view>

namespace textconv {

struct ConvertResult {
    bool ok = false;
    std::string bytes;  // the converted text when ok
    std::string error;  // "line L, column C: reason" when not
};

// A line that starts with this holds a file name, not a text: the rest of the line is kept as it
// stands (printable ASCII, no spaces). Lower case marks it, so no drawable text can look like it.
inline constexpr std::string_view kFileLine = "file:";

// Refuses anything the font cannot draw: a letter outside the mapping (including lower-case
// Latin, whose bytes stand for Russian glyphs), a control character other than CR, LF and tab,
// and malformed UTF-8.
ConvertResult toGameBytes(std::string_view utf8);

// The game byte of one character, or -1 when it has none.
int gameByte(char32_t ch);

}  // namespace textconv
