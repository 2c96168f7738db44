// Every text-table row a screen draws, in every language: written, made only of bytes the font
// draws, and inside the box or line it is drawn in. Widths and line counts are measured by drawing
// the text with drawText itself and reading the recorded glyphs back.
#include "game/actors/item_alt_descriptions_table.h"
#include "game/actors/item_descriptions_table.h"
#include "game/actors/item_names_table.h"
#include "game/actors/pickup_texts_table.h"
#include "game/actors/player_messages_table.h"
#include "game/actors/achievement_descriptions_table.h"
#include "game/actors/achievement_names_table.h"
#include "game/core/settings.h"
#include "game/troll/troll_texts_table.h"
#include "game/actors/hud_texts_table.h"
#include "game/core/interface_texts_table.h"
#include "game/ui/inventory_texts_table.h"
#include "game/ui/menu_texts.h"
#include "game/ui/menu_texts_table.h"
#include "game/core/text.h"
#include "game/ui/twitch_friend_texts_table.h"
#include "game/world/legend_texts_table.h"
#include "game_test_support.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <initializer_list>
#include <string>
#include <vector>

namespace {

constexpr int FRENCH = 2;
constexpr int ALL_LANGUAGES = 0x1F, NOT_FRENCH = 0x1F & ~(1 << FRENCH), ONLY_FRENCH = 1 << FRENCH;

// A text table and how a row and a language pick an entry of it.
struct Table {
    const char* name;
    const char* const* texts;
    int size;
    int (*index)(int row, int lang);
};

template <int N> constexpr int countOf(const char* const (&)[N]) { return N; }

int rowMajor(int row, int lang) { return row * LANGUAGES + lang; }
int languageMajor(int row, int lang) { return lang * 24 + row; }
// Twitch friends: three texts (name, handle, description) per friend and language; row = friend × 3 + k.
int friendMajor(int row, int lang) { return (row / 3) * 15 + lang * 3 + row % 3; }

const Table interfaceTexts{"interface_texts", interfaceTextTable, countOf(interfaceTextTable), rowMajor};
const Table menuTexts{"menu_texts", menuTextTable, countOf(menuTextTable), rowMajor};
const Table hudTexts{"hud_texts", hudTextTable, countOf(hudTextTable), rowMajor};
const Table trollTexts{"troll_texts", trollTextTable, countOf(trollTextTable), rowMajor};
const Table playerMessages{"player_messages", playerMessageTable, countOf(playerMessageTable), rowMajor};
const Table pickupTexts{"pickup_texts", pickupTextTable, countOf(pickupTextTable), rowMajor};
const Table legendTexts{"legend_texts", legendTextTable, countOf(legendTextTable), rowMajor};
const Table inventoryTexts{"inventory_texts", inventoryTextTable, countOf(inventoryTextTable), rowMajor};
const Table itemNames{"item_names", itemNameTable, countOf(itemNameTable), languageMajor};
const Table itemDescriptions{"item_descriptions", itemDescriptionTable, countOf(itemDescriptionTable), rowMajor};
const Table itemAltDescriptions{"item_alt_descriptions", itemAltDescriptionTable, countOf(itemAltDescriptionTable),
                                rowMajor};
const Table achievementNames{"achievement_names", achievementNameTable, countOf(achievementNameTable),
                             languageMajor};
const Table achievementDescriptions{"achievement_descriptions", achievementDescriptionTable,
                                    countOf(achievementDescriptionTable), rowMajor};
const Table friendTexts{"twitch_friend_texts", twitchFriendTextTable, countOf(twitchFriendTextTable), friendMajor};

const char* entry(const Table& t, int row, int lang)
{
    const int i = t.index(row, lang);
    return i >= 0 && i < t.size ? t.texts[i] : nullptr;
}

// Where a text is drawn: the pen start and flags it is drawn with, the pixel columns its glyphs
// must stay within and the most lines it may take.
struct Place {
    int x, y, flags;
    int left, right, lines;
};

// The message box: 28 cells wide (29 in French) and 3 or 8 lines tall, text from (16, 72).
Place messageBox(int lang, int lines = 3, int flags = 0)
{
    return {16, 72, flags, 16, lang == FRENCH ? 248 : 240, lines};
}
// An entry of a menu box that sizes itself to its longest entry (drawMenuBox): 24 cells at most
// keep every page's box on the screen.
constexpr Place MENU_BOX_ENTRY{0, 100, 0, 0, 24 * 8, 1};
// A line of its own on the screen.
Place screenLine(int x, int y, int lines = 1, int flags = 0) { return {x, y, flags, 0, 256, lines}; }

struct Measured {
    int glyphs = 0, lines = 0;
    float left = 1e9f, right = -1e9f;
};

Measured measure(const char* text, const Place& p)
{
    spriteRecorder.clear();
    Measured m;
    m.lines = drawText(text, p.x, p.y, 0, 0xFFFFFF, p.flags);
    const float width = (p.flags & TEXT_HALF) ? 4 : 8;
    for (int i = 0; i < spriteRecorder.spriteCount; i++) {
        const t_sprite& s = spriteRecorder.sprites[i];
        m.glyphs++;
        m.left = std::min(m.left, s.x / 2);
        m.right = std::max(m.right, s.x / 2 + width);
    }
    return m;
}

// Bytes that show a letter of the font. Glyph slots of the misc bank that hold interface pieces
// ('$' the arrow, '<' '=' '[' ']' '_' bar parts and the cursor, '`' and '{' '|' '}' '~' other
// pictures) draw no letter; ';' and '\' are layout marks.
bool fontDraws(unsigned char b)
{
    if (b == ';' || b == '\\')
        return true;
    if (b < 0x20 || std::strchr("$<=[]_`{|}~", b) != nullptr || b == 0x7F)
        return false;
    const int image = glyphImage(b);
    return (image >= 0 && image <= 63) || (image >= 329 && image <= 363);
}

std::string describe(const char* table, int row, int lang, const char* text)
{
    char where[96];
    std::snprintf(where, sizeof where, "%s row %d language %d: ", table, row, lang);
    return where + std::string(text ? text : "(none)");
}

// Texts the design gives word for word that run past their box as given; only their bytes are checked.
struct GivenText {
    const char* table;
    int row, lang;
};
constexpr GivenText givenOverflowing[] = {
    {"interface_texts", 26, 3}, {"interface_texts", 96, 3}, {"player_messages", 0, 3},
    {"player_messages", 1, 3},  {"pickup_texts", 1, 3},     {"legend_texts", 4, 2},
    {"legend_texts", 5, 2},     {"legend_texts", 5, 3},     {"achievement_descriptions", 1, 3},
    {"item_descriptions", 4, 3}, {"item_descriptions", 6, 3}, {"item_descriptions", 19, 3},
    {"item_descriptions", 22, 3}, {"item_descriptions", 6, 2}, {"item_descriptions", 16, 2},
    {"item_names", 6, 2},
};

bool givenAsIs(const char* table, int row, int lang)
{
    for (const GivenText& g : givenOverflowing)
        if (std::strcmp(g.table, table) == 0 && g.row == row && g.lang == lang)
            return true;
    return false;
}

using TextTablesTest = DrawingTest;

// Checks one text: present, font bytes only, inside its place (unless the design gives it as is),
// and every mark over a capital clear of the letters above it.
void expectFits(const std::string& what, const char* text, const Place& p, bool mayBeEmpty = false,
                bool givenAsIs = false)
{
    ASSERT_NE(text, nullptr) << what;
    if (mayBeEmpty && !*text)
        return;
    for (const unsigned char* b = reinterpret_cast<const unsigned char*>(text); *b; b++)
        EXPECT_TRUE(fontDraws(*b)) << what << " (byte 0x" << std::hex << int(*b) << " has no glyph)";
    const Measured m = measure(text, p);
    const std::vector<std::string> crowded = crowdedMarks();
    EXPECT_TRUE(crowded.empty()) << what << " (" << (crowded.empty() ? "" : crowded.front()) << ")";
    EXPECT_GT(m.glyphs, 0) << what << " (nothing drawn)";
    if (m.glyphs == 0 || givenAsIs)
        return;
    EXPECT_LE(m.lines, p.lines) << what << " (too many lines)";
    EXPECT_GE(m.left, p.left) << what << " (starts left of its box)";
    EXPECT_LE(m.right, p.right) << what << " (runs past its box by " << (m.right - p.right) / 8 << " cells)";
}

struct RowsCase {
    const Table* table;
    std::vector<int> rows;
    int languages;
    Place (*place)(int lang, int row);
    bool mayBeEmpty = false;
};

TEST_F(TextTablesTest, EveryDrawnRowIsWrittenDrawableAndFitsItsBox)
{
    const auto rows = [](int first, int last) {
        std::vector<int> r;
        for (int i = first; i <= last; i++)
            r.push_back(i);
        return r;
    };
    const RowsCase cases[] = {
        // Interface texts: title menu, pause menu, game over, shop, message boxes, ending.
        {&interfaceTexts, {1, 2, 13, 31, 56, 111}, ALL_LANGUAGES, [](int, int) { return screenLine(80, 112); }},
        {&interfaceTexts, {2, 14, 15, 31}, ALL_LANGUAGES, [](int, int) { return Place{80, 72, 0, 48, 216, 1}; }},
        {&interfaceTexts, {0, 95}, ALL_LANGUAGES, [](int, int) { return screenLine(16, 80); }},
        {&interfaceTexts, {41, 13, 42, 94}, NOT_FRENCH, [](int, int) { return Place{56, 120, 0, 24, 232, 1}; }},
        {&interfaceTexts, {41, 13, 42, 94}, ONLY_FRENCH, [](int, int) { return Place{88, 120, 0, 56, 200, 1}; }},
        {&interfaceTexts, {28, 46}, ALL_LANGUAGES, [](int, int) { return Place{112, 160, 0, 72, 200, 1}; }},
        {&interfaceTexts, {25, 26, 27}, ALL_LANGUAGES, [](int, int) { return Place{32, 72, 0, 32, 224, 2}; }},
        {&interfaceTexts, {16, 18, 19, 20, 43}, ALL_LANGUAGES, [](int lang, int) { return messageBox(lang); }},
        {&interfaceTexts, {90, 96}, ALL_LANGUAGES, [](int lang, int) { return messageBox(lang, 8, TEXT_SLOW); }},
        {&interfaceTexts, {91}, ALL_LANGUAGES, [](int, int) { return screenLine(16, 24, 21, TEXT_SLOW); }},
        // The game's own notices: a line of the title's half-size notice each (the Steam client's
        // reason follows the friends' line), and the editors' damaged test map in the message box.
        {&interfaceTexts, {118, 119, 120, 121, 122, 123, 124, 126, 127}, ALL_LANGUAGES,
         [](int, int) { return Place{4, 4, TEXT_HALF, 4, 4 + 62 * 4, 1}; }},
        // Achievements or settings not stored, said on another screen than the title: a line in a
        // box at the foot of the screen.
        {&interfaceTexts, {118, 119}, ALL_LANGUAGES, [](int, int) { return Place{8, 176, TEXT_HALF, 8, 248, 1}; }},
        {&interfaceTexts, {125}, ALL_LANGUAGES, [](int lang, int) { return messageBox(lang); }},
        // HUD: labels before their bars, the flash and the no-time text on the timer row.
        {&hudTexts, {0, 1}, ALL_LANGUAGES, [](int, int) { return Place{24, 0, 0, 24, 40, 1}; }},
        {&hudTexts, {2}, ALL_LANGUAGES, [](int, int) { return Place{152, 0, 0, 152, 256 - 8 * 8, 1}; }},
        {&hudTexts, {3}, ALL_LANGUAGES, [](int, int) { return Place{152, 8, 0, 152, 184, 1}; }},
        {&hudTexts, {4}, ALL_LANGUAGES, [](int, int) { return screenLine(32, 16); }},
        {&hudTexts, {5}, ALL_LANGUAGES, [](int, int) { return screenLine(168, 16); }},
        // The hero's messages and the extra-weapon message, in the message box.
        {&playerMessages, rows(0, 3), ALL_LANGUAGES, [](int lang, int) { return messageBox(lang); }},
        {&pickupTexts, {1}, ALL_LANGUAGES, [](int lang, int) { return messageBox(lang); }},
        // The start room's legend: three columns of two labels.
        {&legendTexts, rows(0, 5), ALL_LANGUAGES,
         [](int, int row) {
             const int column[3][2] = {{48, 120}, {120, 216}, {216, 256}};
             return Place{column[row / 2][0], 27, 0, column[row / 2][0], column[row / 2][1], 1};
         }},
        {&inventoryTexts, {0}, ALL_LANGUAGES, [](int, int) { return screenLine(48, 24); }},
        // Items: the shop's description line under the price line; alternative descriptions may be empty.
        {&itemDescriptions, rows(0, 23), ALL_LANGUAGES, [](int, int) { return screenLine(24, 132, 2); }},
        {&itemAltDescriptions, rows(0, 23), ALL_LANGUAGES, [](int, int) { return screenLine(24, 132, 2); }, true},
        // Achievements page: the name, then up to three lines before the saving note.
        {&achievementNames, rows(0, 23), ALL_LANGUAGES, [](int, int) { return screenLine(24, 108); }},
        {&achievementDescriptions, rows(0, 23), ALL_LANGUAGES, [](int, int) { return screenLine(24, 124, 3); }},
        // Troll screen: the word before a friend's name in the list box, the action's name.
        {&trollTexts, {0}, ALL_LANGUAGES, [](int, int) { return Place{45, 48, 0, 45, 237 - 8 * 8, 1}; }},
        {&trollTexts, rows(1, 8), ALL_LANGUAGES, [](int, int) { return screenLine(128, 168); }},
        // Twitch gallery: descriptions below the portraits, above the reset hint.
        {&friendTexts, {2, 5, 8, 11, 14, 17, 20, 23, 26, 29, 32, 35, 38, 41, 44, 47, 50, 53, 56, 59, 62, 65, 68, 71},
         ALL_LANGUAGES, [](int, int) { return screenLine(8, 144, 4); }},
        // Options, extras pages, gallery and comic.
        {&menuTexts, rows(MT_EXTRA_OPTIONS, MT_BACK), ALL_LANGUAGES,
         [](int, int) { return Place{80, 64, 0, 48, 208, 1}; }},
        {&menuTexts, {MT_SET_WINDOWED, MT_SET_FULL_SCREEN, MT_FILTER_NONE, MT_FILTER_SQUARE, MT_FILTER_SCANLINES,
                      MT_NORMAL_GAME, MT_CUSTOM_MAP, MT_WORKSHOP_MAP, MT_TWITCH_MODE, MT_REDEFINE_KEYBOARD,
                      MT_REDEFINE_CONTROLLER, MT_LOAD_FROM_PAD_YES, MT_LOAD_FROM_PAD_NO, MT_SELECT_CHAR,
                      MT_ACHIEVEMENTS, MT_SPEEDRUNS, MT_TWITCH_FRIENDS_ITEM, MT_LEVEL_EDITOR, MT_TILESET_EDITOR,
                      MT_CHARACTER_EDITOR, MT_WORLD_LEADERBOARD, MT_RULES, MT_SHOW_TIMER_YES, MT_SHOW_TIMER_NO,
                      MT_FROM_CLOUD, MT_FROM_WORKSHOP, MT_ORIGINAL_TILESET},
         ALL_LANGUAGES, [](int, int) { return MENU_BOX_ENTRY; }},
        // Zoom and filter entries carry ": 4X4" and ": " plus the filter's name.
        {&menuTexts, {MT_GENERAL_SIZE, MT_FILTER}, ALL_LANGUAGES,
         [](int, int) { return Place{0, 100, 0, 0, 8 * (24 - 12), 1}; }},
        // The volume labels end a cell clear of their bars, which start at x 168.
        {&menuTexts, {MT_MUSIC_VOLUME, MT_FX_VOLUME}, ALL_LANGUAGES,
         [](int, int) { return Place{48, 80, 0, 48, 160, 1}; }},
        {&menuTexts, {MT_RESET_CONTROLS_HINT}, ALL_LANGUAGES, [](int, int) { return screenLine(16, 176, 2); }},
        {&menuTexts, {MT_LOAD_FROM_PAD_HINT}, ALL_LANGUAGES, [](int, int) { return screenLine(8, 152, 3); }},
        {&menuTexts, {MT_CREDIT_FRENCH, MT_CREDIT_ITALIAN, MT_CREDIT_RUSSIAN}, ALL_LANGUAGES,
         [](int, int) { return screenLine(8, 160, 4); }},
        {&menuTexts, {MT_WORLD_LEADERBOARD, MT_RULES, MT_SELECT_YOUR_CHARACTER}, ALL_LANGUAGES,
         [](int, int) { return screenLine(24, 8); }},
        {&menuTexts, {MT_RULES_TEXT}, ALL_LANGUAGES, [](int, int) { return screenLine(8, 32, 20); }},
        {&menuTexts, {MT_WATCH_VIDEO_HINT}, ALL_LANGUAGES, [](int, int) { return screenLine(1, 168, 3); }},
        {&menuTexts, {MT_SAVING_NOT_ALLOWED}, ALL_LANGUAGES, [](int, int) { return screenLine(24, 148); }},
        {&menuTexts, {MT_AVAILABLE_MAPS, MT_AVAILABLE_TILESETS, MT_GALLERY_TITLE}, ALL_LANGUAGES,
         [](int, int) { return screenLine(128, 8, 1, TEXT_CENTRE); }},
        {&menuTexts, {MT_DOWNLOADING}, ALL_LANGUAGES, [](int, int) { return screenLine(16, 80); }},
        {&menuTexts, {MT_DOWNLOADING}, ALL_LANGUAGES, [](int, int) { return screenLine(128, 64, 1, TEXT_CENTRE); }},
        {&menuTexts, {MT_HERO_NAME}, ALL_LANGUAGES, [](int, int) { return screenLine(8, 117); }},
        {&menuTexts, {MT_GALLERY_HINT}, ALL_LANGUAGES, [](int, int) { return screenLine(8, 128, 6); }},
        {&menuTexts, {MT_GALLERY_RESET_HINT}, ALL_LANGUAGES, [](int, int) { return screenLine(1, 176, 2); }},
        {&menuTexts, {MT_PRESS_SPACE}, ALL_LANGUAGES, [](int, int) { return screenLine(84, 185); }},
        // Action names on the controls pages, before the "OK" or "?" at x 176.
        {&menuTexts, rows(MT_ACTION_LABEL_FIRST, MT_ROWS - 1), ALL_LANGUAGES,
         [](int, int) { return Place{48, 24, 0, 48, 176, 1}; }},
    };
    for (const RowsCase& c : cases)
        for (int row : c.rows)
            for (int lang = 0; lang < LANGUAGES; lang++)
                if (c.languages & (1 << lang)) {
                    const char* text = entry(*c.table, row, lang);
                    expectFits(describe(c.table->name, row, lang, text), text, c.place(lang, row), c.mayBeEmpty,
                               givenAsIs(c.table->name, row, lang));
                }
}

// Texts the game puts together from several rows, measured as the screen shows them.
TEST_F(TextTablesTest, ComposedTextsFitTheirLines)
{
    for (int lang = 0; lang < LANGUAGES; lang++) {
        char line[512];
        // The HUD's cube counter with three-digit counts.
        std::snprintf(line, sizeof line, "%s:%3d/%3d", entry(hudTexts, 2, lang), 999, 999);
        expectFits(describe("hud_texts", 2, lang, line), line, screenLine(152, 0));
        // The achievement status line.
        for (int status : {MT_STATUS_DONE, MT_STATUS_FAILED, MT_STATUS_TODO}) {
            std::snprintf(line, sizeof line, "%s%s", entry(menuTexts, MT_STATUS, lang), entry(menuTexts, status, lang));
            expectFits(describe("menu_texts", status, lang, line), line, screenLine(24, 160));
        }
        // The inventory's map band, with the widest room name.
        std::snprintf(line, sizeof line, " %s (%c-%d) ", entry(inventoryTexts, 1, lang), 'H', 16);
        expectFits(describe("inventory_texts", 1, lang, line), line, screenLine(24, 120));
        for (int picture = 0; picture < 24; picture++) {
            const char* name = entry(itemNames, picture, lang);
            // The shop's price line, centred as the shop centres it.
            std::snprintf(line, sizeof line, "%s (%d %s)", name, 100, entry(interfaceTexts, 29, lang));
            expectFits(describe("item_names", picture, lang, line), line,
                       screenLine((16 - int(std::strlen(line)) / 2) * 8, 116), false,
                       givenAsIs("item_names", picture, lang));
            // The found-item message: prefix and name, then the description indented under the icon.
            const char* alt = entry(itemAltDescriptions, picture, lang);
            const char* description = alt && *alt ? alt : entry(itemDescriptions, picture, lang);
            std::snprintf(line, sizeof line, std::strchr(description, '\\') ? "%s: %s\\%s" : "%s: %s\\\\%s",
                          entry(pickupTexts, 0, lang), name, description);
            expectFits(describe("item_descriptions", picture, lang, line), line, messageBox(lang, 3, TEXT_INDENT), false,
                       givenAsIs("item_descriptions", picture, lang));
        }
        // A friend's name with the handle after it.
        for (int f = 0; f < 24; f++) {
            const char* name = entry(friendTexts, f * 3, lang);
            const char* handle = entry(friendTexts, f * 3 + 1, lang);
            expectFits(describe("twitch_friend_texts", f * 3, lang, name), name, screenLine(16, 128));
            const int handleX = 8 * int(std::strlen(name)) + 32;
            expectFits(describe("twitch_friend_texts", f * 3 + 1, lang, handle), handle, screenLine(handleX, 128));
        }
    }
}

// Twenty-four different people: no name, handle or description shared.
TEST_F(TextTablesTest, TwitchFriendsAreAllDifferent)
{
    for (int lang = 0; lang < LANGUAGES; lang++)
        for (int k = 0; k < 3; k++)
            for (int a = 0; a < 24; a++)
                for (int b = a + 1; b < 24; b++)
                    EXPECT_STRNE(entry(friendTexts, a * 3 + k, lang), entry(friendTexts, b * 3 + k, lang))
                        << "friends " << a << " and " << b << ", text " << k << ", language " << lang;
}

} // namespace
