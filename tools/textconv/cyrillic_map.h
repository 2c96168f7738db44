#pragma once
// The game's font has 26 extra glyphs, reached by the text bytes 'a'..'z', for the Russian texts.
// Cyrillic capitals that look like Latin ones are written with the Latin glyph; the others each
// own one slot. This one table drives both the glyph art and the UTF-8 text converter, so the
// two can never disagree.
#include <cstdint>

namespace textconv {

struct CyrillicSlot {
    char32_t capital;  // the letter drawn in the slot
    char32_t small;    // its lower-case form, converted to the same slot (0 for signs)
};

// Index 0 is text byte 'a', index 25 byte 'z'.
inline constexpr CyrillicSlot kCyrillicSlots[26] = {
    {U'Б', U'б'}, {U'Г', U'г'}, {U'Д', U'д'}, {U'Ж', U'ж'}, {U'З', U'з'}, {U'И', U'и'}, {U'Й', U'й'},
    {U'Л', U'л'}, {U'П', U'п'}, {U'У', U'у'}, {U'Ф', U'ф'}, {U'Ц', U'ц'}, {U'Ч', U'ч'}, {U'Ш', U'ш'},
    {U'Щ', U'щ'}, {U'Ъ', U'ъ'}, {U'Ы', U'ы'}, {U'Ь', U'ь'}, {U'Э', U'э'}, {U'Ю', U'ю'}, {U'Я', U'я'},
    {U'Ё', U'ё'}, {U'№', 0},      {U'«', 0},      {U'»', 0},      {U'—', 0},
};

// Cyrillic letters drawn with the Latin capital of the same shape.
struct CyrillicLookAlike {
    char32_t capital, small;
    char latin;
};

inline constexpr CyrillicLookAlike kCyrillicLookAlikes[11] = {
    {U'А', U'а', 'A'}, {U'В', U'в', 'B'}, {U'Е', U'е', 'E'}, {U'К', U'к', 'K'}, {U'М', U'м', 'M'}, {U'Н', U'н', 'H'},
    {U'О', U'о', 'O'}, {U'Р', U'р', 'P'}, {U'С', U'с', 'C'}, {U'Т', U'т', 'T'}, {U'Х', U'х', 'X'},
};

}  // namespace textconv
