// The game's own files damaged in the player's cloud folder or in the game folder: the settings,
// the found friends and the editors' test map. The real start-up (game.init() of the headless
// game over the local Steam client) or the real editor start reads them; the game keeps what the
// file format lets it keep, says so in one line on screen and in log_initGame.txt, and rewrites
// nothing at start-up.
#include "engine/files/log.h"
#include "engine/platform/input.h"
#include "engine/steam/gaming.h"
#include "game/actors/player.h"
#include "game/core/actions.h"
#include "game/core/app_globals.h"
#include "game/core/game.h"
#include "game/core/interface_texts.h"
#include "game/core/menu_widgets.h"
#include "game/core/settings.h"
#include "game/core/text.h"
#include "game/editor/editor.h"
#include "game/ui/options_menu.h"
#include "game/ui/title_menu.h"
#include "game/ui/twitch_friends.h"
#include "game/world/map.h"
#include "tests/support/bytes.h"
#include "tests/support/cloud_bytes.h"
#include "tests/support/headless_game.h"
#include "tests/support/recorded_text.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <initializer_list>
#include <sstream>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

constexpr int VK_ENTER = 13, VK_DOWN_KEY = 40;
constexpr int EXTRAS_CHARACTER_EDITOR = 5;

std::string readFile(const fs::path& p)
{
    std::ifstream in(p, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

// The game's lines on its first screen: the title's notice, or the first start's language page.
std::string noticeShown()
{
    return textAt(4, 4, 4) + "|" + textAt(4, 12, 4);
}

// Rows of the interface text table the game says its damaged files with.
constexpr int ROW_SETTINGS_ALL_DEFAULT = 121, ROW_SETTINGS_CONTROLS_DEFAULT = 122, ROW_SETTINGS_OUT_OF_RANGE = 123,
              ROW_FRIENDS_FILE_DAMAGED = 124, ROW_TEST_MAP_NOT_LOADED = 125, NO_ROW = -1;

// A row in a language as noticeShown reads it back: glyph by glyph, image index + 32.
std::string asShown(int row, int lang)
{
    std::string out;
    if (row == NO_ROW)
        return out;
    for (const unsigned char* b = reinterpret_cast<const unsigned char*>(interfaceTextIn(row, lang)); *b; b++) {
        const int image = glyphImage(*b);
        out += image == 0 ? ' ' : char(image + 32);
    }
    return out;
}

class DamagedGameFilesTest : public ::testing::Test {
protected:
    // A game folder of its own, so that its log and its test map are this test's alone.
    static void SetUpTestSuite()
    {
        const char* shipped = std::getenv("LUMA_GAME_DIR");
        ASSERT_NE(shipped, nullptr);
        shippedFolder() = shipped;
        const fs::path folder = fs::current_path() / "game";
        fs::remove_all(folder);
        fs::create_directories(folder / "data");
        for (const char* item : {"image", "sound", "icon.ico"})
            fs::create_symlink(shippedFolder() / item, folder / item);
        for (const char* item : {"map.dat", "speedrun.txt"})
            fs::create_symlink(shippedFolder() / "data" / item, folder / "data" / item);
        fs::copy_file(shippedFolder() / "data/map_test.map", folder / "data/map_test.map");
        setenv("LUMA_GAME_DIR", folder.c_str(), 1);
    }
    static fs::path& shippedFolder()
    {
        static fs::path path;
        return path;
    }
    static fs::path folder() { return fs::path(std::getenv("LUMA_GAME_DIR")); }

    void SetUp() override { ASSERT_EQ(startHeadlessEngine(), ""); }
    void TearDown() override { stopHeadlessGame(); }

    // A start of the game over what is in the cloud now, from an empty log and title.
    void startGame()
    {
        logInitGame.release();
        fs::remove(folder() / "log_initGame.txt");
        titleMenu = t_titleMenu{};
        optionsMenu.reset();
        language = 0;  // as at a program's start: a file that gives none leaves these
        musicVolume = 10;
        game.init();
        frame();
    }
    // A game started before this one, with nothing damaged: the cloud files of these values.
    void writeWholeFiles(uint8_t foundFriend)
    {
        gaming.cloudDelete(settingsFileName);
        gaming.cloudDelete(twitchFileName);
        language = 2;
        zoom = 3;
        musicVolume = 7;
        filter = 1;
        config.reset();
        keys[ACTION_FIRE] = 'Z';
        tools.copyString(trollMessages[2], TROLL_MESSAGE_SIZE, "GG");
        config.save();
        std::memset(twitchFriends.found, 0, sizeof twitchFriends.found);
        twitchFriends.found[foundFriend] = 1;
        ASSERT_EQ(twitchFriends.save(), 1);
        language = 0;
        musicVolume = 10;
        filter = 2;
        config.reset();
    }
    static void putCloud(const char* name, const std::vector<uint8_t>& bytes)
    {
        std::vector<uint8_t> copy = bytes;
        ASSERT_TRUE(gaming.cloudWrite(name, copy.data(), int(copy.size()), 0)) << name;
    }
    std::string log() const { return readFile(folder() / "log_initGame.txt"); }

    void frame(std::initializer_list<int> cells = {})
    {
        inputState = t_inputState{};
        for (int c : cells)
            inputState.held[c] = inputState.pressed[c] = 1;
        runHeadlessFrame();
    }
    void enter()
    {
        frame({KEY_RETURN, KEY_VK_BASE + VK_ENTER});
        frame();
    }
};

struct SettingsCase {
    std::string what;
    std::vector<uint8_t> bytes;  // empty: no file
    bool noFile;
    int screenRow;               // the row of the line shown (in the game's language), or NO_ROW
    std::string logged;          // what the log says of it, empty for nothing
    bool languagePage;           // the first start's question (a file that was not read whole)
    int language, musicVolume, fireKey;
    std::string trollMessage;
};

// A copy of a file with one byte changed.
std::vector<uint8_t> withByte(const std::vector<uint8_t>& whole, size_t at, uint8_t value)
{
    std::vector<uint8_t> b = whole;
    b[at] = value;
    return b;
}

TEST_F(DamagedGameFilesTest, DamagedSettingsAreSaidKeptAsFarAsReadableAndNotRewrittenAtStart)
{
    writeWholeFiles(0);
    const std::vector<uint8_t> whole = cloudBytes(settingsFileName);
    ASSERT_EQ(whole.size(), size_t(SETTINGS_FILE_SIZE_V3));
    auto changed = [&whole](size_t at, uint8_t value) { return withByte(whole, at, value); };
    auto cut = [&whole](size_t size) { return std::vector<uint8_t>(whole.begin(), whole.begin() + long(size)); };
    const int cutLine = ROW_SETTINGS_CONTROLS_DEFAULT;
    const std::string cutLog = "settings file config_lumabrook.bin is damaged (cut short, or its closing tag is wrong)";
    const int unreadableLine = ROW_SETTINGS_ALL_DEFAULT;
    const std::string unreadableLog = "settings file config_lumabrook.bin is damaged (empty, or not a settings file)";
    const int rangeLine = ROW_SETTINGS_OUT_OF_RANGE;
    const std::string rangeLog = "settings file config_lumabrook.bin is damaged (values out of range)";
    // Bytes: tag 0, version 4, language 8, zoom 9, full screen 10, music 11, effects 12, filter 13,
    // timer 14, keys 15, pad 79, troll messages 143, pad loading 271, closing tag 272.
    const SettingsCase cases[] = {
        {"no file: a first start", {}, true, NO_ROW, "", true, 0, 10, 32, "SPEEDRUN!"},
        {"whole", whole, false, NO_ROW, "", false, 2, 7, 'Z', "GG"},
        {"empty", {}, false, unreadableLine, unreadableLog, true, 0, 10, 32, "SPEEDRUN!"},
        {"not a settings file", changed(0, 'X'), false, unreadableLine, unreadableLog, true, 0, 10, 32, "SPEEDRUN!"},
        {"cut before the volumes", cut(11), false, cutLine, cutLog, true, 2, 10, 32, "SPEEDRUN!"},
        {"cut inside the bindings", cut(100), false, cutLine, cutLog, true, 2, 7, 32, "SPEEDRUN!"},
        {"cut inside the closing tag", cut(274), false, cutLine, cutLog, true, 2, 7, 32, "SPEEDRUN!"},
        {"closing tag wrong", changed(275, 'g'), false, cutLine, cutLog, true, 2, 7, 32, "SPEEDRUN!"},
        {"language past the last", changed(8, 9), false, rangeLine, rangeLog, false, 4, 7, 'Z', "GG"},
        {"music volume past 10", changed(11, 99), false, rangeLine, rangeLog, false, 2, 10, 'Z', "GG"},
        {"a troll message without its end", changed(143 + 2 * 16 + 15, 'Q'), false, rangeLine, rangeLog, false, 2, 7,
         'Z', "GG"},
    };
    for (const SettingsCase& c : cases) {
        SCOPED_TRACE(c.what);
        gaming.cloudDelete(settingsFileName);
        if (!c.noFile)
            putCloud(settingsFileName, c.bytes);
        startGame();

        EXPECT_EQ(optionsMenu.active && optionsMenu.page == OPTIONS_LANGUAGES, c.languagePage);
        // Said in the language the game starts in: the file's, or English for want of one.
        EXPECT_EQ(noticeShown(), asShown(c.screenRow, c.language) + "|");
        const std::string logged = log();
        if (c.logged.empty()) {
            EXPECT_EQ(logged.find("config_lumabrook.bin"), std::string::npos) << logged;
        } else {
            EXPECT_NE(logged.find(c.logged), std::string::npos) << logged;
            EXPECT_NE(logged.find("the next save of the settings replaces it\r\n"), std::string::npos) << logged;
            const std::string named = "settings file config_lumabrook.bin";
            EXPECT_EQ(logged.find(named), logged.rfind(named)) << "said once: " << logged;
        }
        // What the file gave, and the defaults for the rest.
        EXPECT_EQ(language, c.language);
        EXPECT_EQ(musicVolume, c.musicVolume);
        EXPECT_EQ(keys[ACTION_FIRE], c.fireKey);
        EXPECT_EQ(std::string(trollMessages[2]), c.trollMessage);
        // Starting wrote nothing over it.
        EXPECT_EQ(cloudBytes(settingsFileName), c.bytes);
        EXPECT_EQ(gaming.cloudExists(settingsFileName), !c.noFile);
        stopHeadlessGame();
        ASSERT_EQ(startHeadlessEngine(), "");
    }
    gaming.cloudDelete(settingsFileName);
    language = 0;
    musicVolume = 10;
}

TEST_F(DamagedGameFilesTest, DamagedFoundFriendsAreSaidAndTheFileStaysUntilTheNextFriend)
{
    writeWholeFiles(5);
    const std::vector<uint8_t> whole = cloudBytes(twitchFileName);
    ASSERT_EQ(whole.size(), size_t(TWITCH_FILE_SIZE));
    auto changed = [&whole](size_t at, uint8_t value) { return withByte(whole, at, value); };
    // The settings file of writeWholeFiles is whole and French.
    const std::string line = asShown(ROW_FRIENDS_FILE_DAMAGED, 2);
    struct Case {
        std::string what;
        std::vector<uint8_t> bytes;
        bool damaged;
    } cases[] = {
        {"whole", whole, false},
        {"empty", {}, true},
        {"not a found-friends file", changed(0, 'X'), true},
        {"cut inside the flags", std::vector<uint8_t>(whole.begin(), whole.begin() + 20), true},
        {"closing tag wrong", changed(43, 'X'), true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        putCloud(twitchFileName, c.bytes);
        startGame();

        // The settings are whole: the title is up, with the line of the damaged file alone.
        ASSERT_EQ(game.screen, SCREEN_TITLE);
        ASSERT_FALSE(optionsMenu.active);
        EXPECT_EQ(noticeShown(), (c.damaged ? line : "") + "|");
        const std::string logged = log();
        EXPECT_EQ(logged.find("found-friends file twitch.dat is damaged: no Twitch friend counts as found; the next "
                              "friend found, or a reset of the gallery, replaces it\r\n") != std::string::npos,
                  c.damaged)
            << logged;
        // A damaged file gives an empty collection; a whole one its friend.
        EXPECT_EQ(twitchFriends.foundCount(), c.damaged ? 0 : 1);
        EXPECT_EQ(twitchFriends.found[5], c.damaged ? 0 : 1);
        EXPECT_EQ(cloudBytes(twitchFileName), c.bytes) << "rewritten at start-up";
        stopHeadlessGame();
        ASSERT_EQ(startHeadlessEngine(), "");
    }

    // Both files damaged: a line for each, in English for want of a language.
    putCloud(settingsFileName, std::vector<uint8_t>{'C', 'N', 'F'});
    putCloud(twitchFileName, changed(43, 'X'));
    startGame();
    EXPECT_EQ(noticeShown(), "SETTINGS FILE DAMAGED: EVERY SETTING BACK TO ITS DEFAULT|"
                             "TWITCH FRIENDS FILE DAMAGED: NO FRIEND COUNTS AS FOUND");
    gaming.cloudDelete(twitchFileName);
    gaming.cloudDelete(settingsFileName);
}

// A settings file with nothing readable leaves the game in English, and the first start asks for
// a language: its notice, said in English over the question, is said in the language chosen from
// then on, until the player's first choice on the title.
TEST_F(DamagedGameFilesTest, TheNoticeIsSaidInTheLanguageChosenAfterIt)
{
    gaming.cloudDelete(twitchFileName);
    putCloud(settingsFileName, std::vector<uint8_t>{'C', 'N', 'F'});
    startGame();
    ASSERT_TRUE(optionsMenu.active && optionsMenu.page == OPTIONS_LANGUAGES);
    EXPECT_EQ(noticeShown(), "SETTINGS FILE DAMAGED: EVERY SETTING BACK TO ITS DEFAULT|");

    frame({KEY_DOWN, KEY_VK_BASE + VK_DOWN_KEY});
    frame({KEY_DOWN, KEY_VK_BASE + VK_DOWN_KEY});
    enter();  // FRANÇAIS
    ASSERT_EQ(language, 2);
    frame();
    ASSERT_EQ(game.screen, SCREEN_TITLE);
    ASSERT_FALSE(optionsMenu.active);
    EXPECT_EQ(noticeShown(), asShown(ROW_SETTINGS_ALL_DEFAULT, 2) + "|");
    EXPECT_NE(asShown(ROW_SETTINGS_ALL_DEFAULT, 2), asShown(ROW_SETTINGS_ALL_DEFAULT, 0));

    enter();  // the title's first entry
    frame();
    EXPECT_EQ(titleMenu.noticeText()[0], 0) << "said until the first choice";
    gaming.cloudDelete(settingsFileName);
    language = 0;
}

// The test map of the character and tileset editors, damaged in the game folder: the editor opens
// over what could be read of it, and says that the map did not load.
TEST_F(DamagedGameFilesTest, ADamagedTestMapIsSaidWhenTheEditorOpensOverWhatWasRead)
{
    const std::string good = readFile(shippedFolder() / "data/map_test.map");
    ASSERT_GT(good.size(), 1000u);
    // The world's blocks follow a header of 320 bytes.
    constexpr size_t blocksAt = 320;
    struct Case {
        std::string what;
        std::string bytes;
        bool present, damaged;
        size_t blocksKept;  // how many of the world's blocks come from the file
    } cases[] = {
        {"whole", good, true, false, WORLD_BLOCKS},
        {"missing", "", false, true, 0},
        {"cut inside the header", good.substr(0, 100), true, true, 0},
        {"cut inside the world", good.substr(0, 1000), true, true, 1000 - blocksAt},
        {"closing tag wrong", good.substr(0, good.size() - 1) + "X", true, true, WORLD_BLOCKS},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const fs::path map = folder() / "data/map_test.map";
        fs::remove(map);
        if (c.present)
            std::ofstream(map, std::ios::binary) << c.bytes;
        writeWholeFiles(0);
        startGame();
        ASSERT_EQ(game.screen, SCREEN_TITLE);
        player.msgText = nullptr;

        // OPTIONS, EXTRA OPTIONS, CHARACTER EDITOR, as a player goes.
        optionsMenu.active = 1;
        optionsMenu.page = OPTIONS_EXTRAS;
        frame();
        for (int guard = 0; menuList.ids[menuList.cursor] != EXTRAS_CHARACTER_EDITOR && guard < MENU_MAX_ENTRIES; guard++)
            frame({KEY_DOWN, KEY_VK_BASE + VK_DOWN_KEY});
        enter();
        ASSERT_EQ(editor.active, 1);
        ASSERT_EQ(game.screen, SCREEN_PLAY);

        // In the player's language: the settings of writeWholeFiles are French.
        const std::string shown = player.msgText ? player.msgText : "";
        EXPECT_EQ(shown, c.damaged ? interfaceTextIn(ROW_TEST_MAP_NOT_LOADED, 2) : "");
        EXPECT_NE(shown, "TEST MAP COULD NOT BE LOADED");
        const std::string logged = log();
        EXPECT_EQ(logged.find("test map data/map_test.map is missing or damaged: the editor opens over what of it "
                              "could be read\r\n") != std::string::npos,
                  c.damaged)
            << logged;
        for (size_t i = 0; i < c.blocksKept; i++)
            if (worldMap.blocks[i] != uint8_t(good[blocksAt + i])) {
                ADD_FAILURE() << "block " << i << " is not the file's";
                break;
            }
        stopHeadlessGame();
        ASSERT_EQ(startHeadlessEngine(), "");
    }
    fs::copy_file(shippedFolder() / "data/map_test.map", folder() / "data/map_test.map",
                  fs::copy_options::overwrite_existing);
    gaming.cloudDelete(twitchFileName);
    gaming.cloudDelete(settingsFileName);
}

} // namespace
