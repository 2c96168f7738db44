/*
 * Converts UTF-8 text into the game's one-byte-per-glyph encoding, stopping at the first problem
 * with a line and column message. toGameBytes decodes each character with decode and maps it with
 * gameByte, which tries ASCII, then the accented Windows-1252 bytes, then the Cyrillic slots and
 * look-alikes. Lines that start with kFileLine are copied raw.
 */
#include "tools/textconv/text_convert.h"

#include <cstdio>

#include "tools/textconv/cyrillic_map.h"

namespace textconv {
namespace {

struct Windows1252 {
    char32_t ch;
    unsigned char byte;
};

// The only characters above ASCII that the font draws outside the Russian set.
constexpr Windows1252 kAccented[] = {
    {U'É', 0xC9}, {U'È', 0xC8}, {U'Ç', 0xC7}, {U'Ô', 0xD4}, {U'Û', 0xDB},
    {U'À', 0xC0}, {U'Ê', 0xCA}, {U'Â', 0xC2}, {U'Ï', 0xCF}, {U'’', 0x92},
};

// Decodes one UTF-8 sequence at text[i]; returns its length, 0 when malformed.
int decode(std::string_view text, size_t i, char32_t& out) {
    unsigned char b = static_cast<unsigned char>(text[i]);
    // The lead byte sets the length; 'Б' is D0 91, so n is 2 and the result is (0x10 << 6) | 0x11
    // = 0x411.
    int n = b < 0x80 ? 1 : (b >> 5) == 0x6 ? 2 : (b >> 4) == 0xE ? 3 : (b >> 3) == 0x1E ? 4 : 0;
    if (n == 0 || i + size_t(n) > text.size()) return 0;
    char32_t cp = n == 1 ? b : n == 2 ? (b & 0x1F) : n == 3 ? (b & 0x0F) : (b & 0x07);
    for (int k = 1; k < n; ++k) {
        unsigned char c = static_cast<unsigned char>(text[i + size_t(k)]);
        if ((c >> 6) != 0x2) return 0;
        cp = (cp << 6) | (c & 0x3F);
    }
    static const char32_t minimum[5] = {0, 0, 0x80, 0x800, 0x10000};
    // Rejects overlong forms, surrogates and values above the Unicode range.
    if (cp < minimum[n] || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return 0;
    out = cp;
    return n;
}

}  // namespace

int gameByte(char32_t ch) {
    if (ch == U'\r' || ch == U'\n' || ch == U'\t') return int(ch);
    // Lower-case Latin bytes are excluded because the font uses them for the Cyrillic slots.
    if (ch >= 0x20 && ch < 0x7F && !(ch >= U'a' && ch <= U'z')) return int(ch);
    for (const auto& a : kAccented)
        if (a.ch == ch) return a.byte;
    // Slot index i becomes byte 'a' + i, so 'Г' at index 1 becomes 'b'; signs have small 0, which
    // must not match.
    for (int i = 0; i < 26; ++i)
        if (kCyrillicSlots[i].capital == ch || (kCyrillicSlots[i].small != 0 && kCyrillicSlots[i].small == ch))
            return 'a' + i;
    for (const auto& l : kCyrillicLookAlikes)
        if (l.capital == ch || l.small == ch) return l.latin;
    return -1;
}

ConvertResult toGameBytes(std::string_view utf8) {
    ConvertResult r;
    int line = 1, column = 1;
    for (size_t i = 0; i < utf8.size();) {
        // A file name: never drawn, so kept byte for byte.
        if (column == 1 && utf8.substr(i, kFileLine.size()) == kFileLine) {
            i += kFileLine.size();
            for (; i < utf8.size() && utf8[i] != '\n' && utf8[i] != '\r'; ++i) {
                const unsigned char b = static_cast<unsigned char>(utf8[i]);
                // Space and control bytes are refused as well as non-ASCII ones.
                if (b <= 0x20 || b >= 0x7F) {
                    char where[80];
                    std::snprintf(where, sizeof where, "line %d: a file name takes printable ASCII only", line);
                    r.error = where;
                    return r;
                }
                r.bytes.push_back(char(b));
            }
            // The name's characters are not counted; the newline that follows resets the column.
            column = 2;
            continue;
        }
        char32_t ch = 0;
        int n = decode(utf8, i, ch);
        char where[64];
        std::snprintf(where, sizeof where, "line %d, column %d: ", line, column);
        if (n == 0) {
            r.error = std::string(where) + "malformed UTF-8";
            return r;
        }
        int b = gameByte(ch);
        if (b < 0) {
            char what[64];
            if (ch >= U'a' && ch <= U'z')
                std::snprintf(what, sizeof what, "lower-case Latin '%c' (the font has capitals only)", char(ch));
            else
                std::snprintf(what, sizeof what, "U+%04X has no glyph in the game's font", unsigned(ch));
            r.error = std::string(where) + what;
            return r;
        }
        r.bytes.push_back(char(b));
        // Only '\n' ends a line, so a CRLF pair counts once.
        if (ch == U'\n') {
            ++line;
            column = 1;
        } else {
            ++column;
        }
        i += size_t(n);
    }
    // ok is set only after the whole input converts; every error path returns before this.
    r.ok = true;
    return r;
}

}  // namespace textconv
