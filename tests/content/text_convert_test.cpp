// The UTF-8 to game-byte converter and the font share one Cyrillic table.
#include <gtest/gtest.h>

#include <set>
#include <string>

#include "tools/artgen/font.h"
#include "tools/textconv/cyrillic_map.h"
#include "tools/textconv/text_convert.h"

namespace {

struct Case {
    const char* utf8;
    std::string bytes;
};

TEST(TextConvert, ConvertsWhatTheFontDraws) {
    const Case cases[] = {
        {"HP 24/24", "HP 24/24"},
        {"ÉNERGIE ATOMIQUE", "\xC9NERGIE ATOMIQUE"},
        {"CARTE D’ACCÈS", "CARTE D\x92" "ACC\xC8S"},
        {"TRÊFLE À 4", "TR\xCA" "FLE \xC0 4"},
        {"ПРИВЕТ", "iPfBET"},           // П И own slots, Р В Е Т are Latin look-alikes
        {"привет", "iPfBET"},           // lower case goes to the same glyphs
        {"ЁЖ № «Я»", "vd w xuy"},
        {";;A\\B\r\n", ";;A\\B\r\n"},  // layout marks and line ends pass through
    };
    for (const Case& c : cases) {
        textconv::ConvertResult r = textconv::toGameBytes(c.utf8);
        ASSERT_TRUE(r.ok) << c.utf8 << ": " << r.error;
        EXPECT_EQ(r.bytes, c.bytes) << c.utf8;
    }
}

TEST(TextConvert, RefusesWhatTheFontCannotDraw) {
    const char* refused[] = {
        "hello",          // lower-case Latin bytes stand for Russian glyphs
        "ÉTÉ é",          // lower-case accents
        "ÑANDÚ",          // accented capitals the font lacks
        "ѢЛО",            // a Cyrillic letter outside the table
        "ΩMEGA",          // Greek
        "A\x01" "B",      // control characters
        "\xC3",           // a truncated sequence
        "\xC0\x80",       // an overlong encoding
        "\xED\xA0\x80",   // a surrogate
    };
    for (const char* text : refused) {
        textconv::ConvertResult r = textconv::toGameBytes(text);
        EXPECT_FALSE(r.ok) << text;
        EXPECT_FALSE(r.error.empty()) << text;
    }
    textconv::ConvertResult r = textconv::toGameBytes("OK\nSECOND LINE Ж, ФИ Ѣ");
    EXPECT_NE(r.error.find("line 2, column 19"), std::string::npos) << r.error;
}

TEST(CyrillicTable, EverySlotIsDistinctAndHasAGlyph) {
    std::set<char32_t> seen;
    for (const auto& slot : textconv::kCyrillicSlots) {
        EXPECT_TRUE(seen.insert(slot.capital).second);
        EXPECT_TRUE(artgen::hasGlyph(slot.capital)) << unsigned(slot.capital);
    }
    for (const auto& l : textconv::kCyrillicLookAlikes) {
        EXPECT_TRUE(seen.insert(l.capital).second);
        EXPECT_EQ(textconv::gameByte(l.capital), l.latin);
    }
    // The whole Russian alphabet is covered: 33 capitals.
    int covered = 0;
    for (char32_t c = U'А'; c <= U'Я'; ++c) covered += textconv::gameByte(c) >= 0;
    covered += textconv::gameByte(U'Ё') >= 0;
    EXPECT_EQ(covered, 33);
}

}  // namespace
