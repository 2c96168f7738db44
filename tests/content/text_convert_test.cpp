// The UTF-8 to game-byte converter and the font share one Cyrillic table.
#include <gtest/gtest.h>

#include <fstream>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "tools/artgen/font.h"
#include "tools/textconv/cyrillic_map.h"
#include "tools/textconv/text_convert.h"
#include "tests/content/content_paths.h"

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

// A line marked as a file name is kept byte for byte (lower case included), only at a line's start
// and only as printable ASCII.
TEST(TextConvert, FileNameLinesPassAsTheyStand) {
    const Case kept[] = {
        {"file:image/comic_en.idb", "image/comic_en.idb"},
        {"A\nfile:image/comic_sp.idb\nB", "A\nimage/comic_sp.idb\nB"},
        {"file:x.idb\r\nfile:y.idb", "x.idb\r\ny.idb"},
    };
    for (const Case& c : kept) {
        textconv::ConvertResult r = textconv::toGameBytes(c.utf8);
        ASSERT_TRUE(r.ok) << c.utf8 << ": " << r.error;
        EXPECT_EQ(r.bytes, c.bytes) << c.utf8;
    }
    for (const char* refused : {"A file:image/comic.idb", "file:two words", "file:ÉTÉ"}) {
        textconv::ConvertResult r = textconv::toGameBytes(refused);
        EXPECT_FALSE(r.ok) << refused;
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

// The game's texts, as the build converts them: every Russian row goes to game bytes and back to
// the same letters, and is written in Cyrillic unless the text is the same in every language.
enum class Layout { RowOfFive, LanguageOf24, FriendTexts };
struct TextSource {
    const char* path;  // below the source tree
    Layout layout;
};

int languageOfLine(Layout layout, int line) {
    switch (layout) {
    case Layout::RowOfFive: return line % 5;
    case Layout::LanguageOf24: return line / 24;
    case Layout::FriendTexts: return (line / 3) % 5;
    }
    return -1;
}

// The line holding the same text in another language.
int lineInLanguage(Layout layout, int line, int lang) {
    switch (layout) {
    case Layout::RowOfFive: return line - line % 5 + lang;
    case Layout::LanguageOf24: return lang * 24 + line % 24;
    case Layout::FriendTexts: return line / 15 * 15 + lang * 3 + line % 3;
    }
    return -1;
}

// Game bytes back to the letters they draw: the Russian glyph slots as Cyrillic capitals.
std::u32string fromGameBytes(const std::string& bytes) {
    std::u32string out;
    for (unsigned char b : bytes) {
        if (b >= 'a' && b <= 'z') out += textconv::kCyrillicSlots[b - 'a'].capital;
        else if (b == 0x92) out += U'’';
        else out += char32_t(b);  // ASCII and the Windows-1252 accented capitals share their code points
    }
    return out;
}

std::string toUtf8(const std::u32string& text) {
    std::string out;
    for (char32_t c : text) {
        if (c < 0x80) out += char(c);
        else if (c < 0x800) out += {char(0xC0 | (c >> 6)), char(0x80 | (c & 0x3F))};
        else out += {char(0xE0 | (c >> 12)), char(0x80 | ((c >> 6) & 0x3F)), char(0x80 | (c & 0x3F))};
    }
    return out;
}

// What the round trip should give: capitals, with Cyrillic letters of Latin shape as the Latin letter.
std::string expectedLetters(const std::string& utf8) {
    std::u32string decoded;
    for (size_t i = 0; i < utf8.size();) {
        unsigned char b = static_cast<unsigned char>(utf8[i]);
        int n = b < 0x80 ? 1 : b < 0xE0 ? 2 : b < 0xF0 ? 3 : 4;
        char32_t c = n == 1 ? b : n == 2 ? (b & 0x1F) : n == 3 ? (b & 0x0F) : (b & 0x07);
        for (int k = 1; k < n; ++k) c = (c << 6) | (static_cast<unsigned char>(utf8[i + size_t(k)]) & 0x3F);
        for (const auto& slot : textconv::kCyrillicSlots)
            if (slot.small != 0 && slot.small == c) c = slot.capital;
        for (const auto& l : textconv::kCyrillicLookAlikes)
            if (l.capital == c || l.small == c) c = char32_t(l.latin);
        decoded += c;
        i += size_t(n);
    }
    return toUtf8(decoded);
}

std::vector<std::string> sourceLines(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::vector<std::string> lines;
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
}

TEST(TextConvert, EveryRussianRowRoundTripsAndIsCyrillic) {
    const TextSource sources[] = {
        {"game/core/interface_texts.txt", Layout::RowOfFive},
        {"game/ui/menu_texts.txt", Layout::RowOfFive},
        {"game/actors/hud_texts.txt", Layout::RowOfFive},
        {"game/ui/inventory_texts.txt", Layout::RowOfFive},
        {"game/ui/twitch_friend_texts.txt", Layout::FriendTexts},
        {"game/troll/troll_texts.txt", Layout::RowOfFive},
        {"game/actors/item_names.txt", Layout::LanguageOf24},
        {"game/actors/item_descriptions.txt", Layout::RowOfFive},
        {"game/actors/item_alt_descriptions.txt", Layout::RowOfFive},
        {"game/actors/player_messages.txt", Layout::RowOfFive},
        {"game/actors/pickup_texts.txt", Layout::RowOfFive},
        {"game/actors/achievement_names.txt", Layout::LanguageOf24},
        {"game/actors/achievement_descriptions.txt", Layout::RowOfFive},
        {"game/world/legend_texts.txt", Layout::RowOfFive},
    };
    for (const TextSource& source : sources) {
        const std::vector<std::string> lines = sourceLines(envPath("LUMA_SOURCE_DIR") + "/" + source.path);
        ASSERT_FALSE(lines.empty()) << source.path;
        for (int line = 0; line < int(lines.size()); ++line) {
            if (languageOfLine(source.layout, line) != 4 || lines[size_t(line)].empty()) continue;
            if (lines[size_t(line)].rfind(textconv::kFileLine, 0) == 0) continue;  // a file name, not a text
            const std::string& text = lines[size_t(line)];
            const std::string where = std::string(source.path) + " line " + std::to_string(line + 1) + ": " + text;
            const textconv::ConvertResult bytes = textconv::toGameBytes(text);
            ASSERT_TRUE(bytes.ok) << where << ": " << bytes.error;
            const std::string back = toUtf8(fromGameBytes(bytes.bytes));
            EXPECT_EQ(back, expectedLetters(text)) << where;
            const textconv::ConvertResult again = textconv::toGameBytes(back);
            EXPECT_TRUE(again.ok && again.bytes == bytes.bytes) << where;
            bool cyrillic = false, letters = false;
            for (unsigned char b : bytes.bytes) {
                cyrillic = cyrillic || (b >= 'a' && b <= 'z');
                letters = letters || (b >= 'A' && b <= 'Z') || (b >= 'a' && b <= 'z');
            }
            for (const auto& l : textconv::kCyrillicLookAlikes)
                cyrillic = cyrillic || text.find(toUtf8(std::u32string(1, l.capital))) != std::string::npos;
            bool sameEverywhere = true;
            for (int lang = 0; lang < 4; ++lang)
                sameEverywhere = sameEverywhere && lines[size_t(lineInLanguage(source.layout, line, lang))] == text;
            EXPECT_TRUE(cyrillic || !letters || sameEverywhere) << where << " (not written in Russian)";
        }
    }
}

}  // namespace
