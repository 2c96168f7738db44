// The editors as a player reaches them: opened from the title's extras page through the game's
// own links, left through the pause menu, opened again; and content loaded into them from the
// options menu's lists. Whole frames of the real game, headless.
#include "engine/platform/input.h"
#include "engine/steam/gaming.h"
#include "game/actors/player.h"
#include "game/world/blocks.h"
#include "game/world/map.h"
#include "game/world/room.h"
#include "game/core/app_globals.h"
#include "game/core/game.h"
#include "game/core/menu_widgets.h"
#include "game/editor/editor.h"
#include "game/ui/options_menu.h"
#include "game/ui/title_menu.h"
#include "game/world/character.h"
#include "game/world/content_storage.h"
#include "tests/play/play_test_support.h"
#include "tests/support/cloud_bytes.h"
#include "tests/support/headless_game.h"

#include <gtest/gtest.h>

#include <cstring>
#include <initializer_list>
#include <vector>

namespace {

constexpr int VK_ENTER = 13, VK_ESC = 27, VK_RIGHT_KEY = 39, VK_DOWN_KEY = 40;
constexpr int EXTRAS_LEVEL_EDITOR = 4;
constexpr int EXTRAS_CHARACTER_EDITOR = 5;
constexpr int EXTRAS_TILESET_EDITOR = 8;
constexpr int PAUSE_EXIT = 99;
// The game-over screen's entries.
constexpr int GAME_OVER_TRY_AGAIN = 1, GAME_OVER_CONTINUE = 2, GAME_OVER_EXIT = 4;

class EditorVisitsTest : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        ASSERT_EQ(startHeadlessEngine(), "");
        game.init();
    }
    static void TearDownTestSuite() { stopHeadlessGame(); }
    void SetUp() override
    {
        optionsMenu.reset();  // the first-run language page that game.init() opened
        titleMenu = t_titleMenu{};
        titleMenu.buildMenu();
        inputState = t_inputState{};
        player.msgText = nullptr;
    }

    // One frame with these key cells newly pressed (and held) and this character typed.
    void frame(std::initializer_list<int> cells = {}, int typed = 0)
    {
        inputState = t_inputState{};
        for (int c : cells)
            inputState.held[c] = inputState.pressed[c] = 1;
        inputState.pressed[KEY_CHAR] = typed;
        runHeadlessFrame();
    }
    void enter()
    {
        frame({KEY_RETURN, KEY_VK_BASE + VK_ENTER});
        frame();
    }
    // Moves the open list's cursor onto the entry with this id and chooses it.
    void chooseId(int id)
    {
        for (int guard = 0; menuList.ids[menuList.cursor] != id && guard < MENU_MAX_ENTRIES; guard++)
            frame({KEY_DOWN, KEY_VK_BASE + VK_DOWN_KEY});
        ASSERT_EQ(menuList.ids[menuList.cursor], id);
        enter();
    }
    // The extras page of the title, and one of its editors.
    void openEditorFromTitle(int extrasId)
    {
        ASSERT_EQ(game.screen, SCREEN_TITLE);
        if (!optionsMenu.active) {
            optionsMenu.reset();
            optionsMenu.active = 1;
            optionsMenu.page = OPTIONS_EXTRAS;
            frame();
        }
        ASSERT_EQ(optionsMenu.page, OPTIONS_EXTRAS);
        chooseId(extrasId);
        ASSERT_EQ(editor.active, 1);
        ASSERT_EQ(game.screen, SCREEN_PLAY);
    }
    // CTRL+S, typed as the keyboard gives it.
    void saveKey() { frame({KEY_CONTROL}, 19); }
    // ESC, then EXIT of the pause menu: back to the title's extras page.
    void leaveEditor()
    {
        player.msgText = nullptr;
        frame({KEY_ESCAPE, KEY_VK_BASE + VK_ESC});
        ASSERT_EQ(game.pauseOpen, 1);
        chooseId(PAUSE_EXIT);
        frame();
        ASSERT_EQ(game.screen, SCREEN_TITLE);
        ASSERT_EQ(optionsMenu.page, OPTIONS_EXTRAS);
    }
};

// The pixel editor's clipboard, paste mode, region, painted frame and colour belong to the player,
// not to one visit: leaving and opening an editor again (of the same kind or another) keeps them.
TEST_F(EditorVisitsTest, ClipboardRegionAndColourOutliveLeavingTheEditor)
{
    openEditorFromTitle(EXTRAS_CHARACTER_EDITOR);
    editor.clipboard[3 * CLIPBOARD_SIZE + 2] = 0xFF123456u;
    editor.clipMode = CLIP_PASTE;
    editor.clipStartX = 1;
    editor.clipStartY = 2;
    editor.clipEndX = 5;
    editor.clipEndY = 6;
    editor.paintTarget = 4;
    editor.colourIndex = 41;
    const uint32_t paletteEntry = editor.palette[7];

    for (const int again : {EXTRAS_CHARACTER_EDITOR, EXTRAS_TILESET_EDITOR}) {
        SCOPED_TRACE(again);
        leaveEditor();
        openEditorFromTitle(again);
        EXPECT_EQ(editor.clipboard[3 * CLIPBOARD_SIZE + 2], 0xFF123456u);
        EXPECT_EQ(editor.clipMode, CLIP_PASTE);
        EXPECT_EQ(editor.clipStartX, 1);
        EXPECT_EQ(editor.clipStartY, 2);
        EXPECT_EQ(editor.clipEndX, 5);
        EXPECT_EQ(editor.clipEndY, 6);
        EXPECT_EQ(editor.paintTarget, 4);
        EXPECT_EQ(editor.colourIndex, 41);
        EXPECT_EQ(editor.palette[7], paletteEntry);
        EXPECT_EQ(editor.tab, EDITOR_TAB_HELP);
    }
    leaveEditor();
    optionsMenu.reset();
}

// CTRL+Z before the first stroke on a character just loaded has nothing of it to give back: the
// character keeps its title, Workshop id and pixels, and CTRL+S writes the same file again.
TEST_F(EditorVisitsTest, UndoBeforeTheFirstStrokeKeepsALoadedCharacter)
{
    currentCharacter.clear();
    std::strcpy(currentCharacter.title, "HERO");
    currentCharacter.publishedId = 77;
    currentCharacter.setPixel(3, 3, 0, 0xFF0000FFu);
    ASSERT_EQ(currentCharacter.save("HERO.CHR"), 1);
    const std::vector<uint8_t> saved = cloudBytes("chars/HERO.CHR");
    ASSERT_FALSE(saved.empty());

    openEditorFromTitle(EXTRAS_CHARACTER_EDITOR);
    ASSERT_STREQ(currentCharacter.title, "");
    // The DISK tab's LOAD: the character grid of the Steam Cloud, the first listed character.
    optionsMenu.reset();
    optionsMenu.active = 1;
    optionsMenu.page = OPTIONS_CHARACTER_GRID;
    optionsMenu.listSource = CONTENT_SOURCE_CLOUD;
    frame();
    ASSERT_GE(currentCharacter.count, 1);
    frame({KEY_RIGHT, KEY_VK_BASE + VK_RIGHT_KEY});
    enter();
    ASSERT_EQ(optionsMenu.active, 0);
    ASSERT_STREQ(currentCharacter.title, "HERO");
    ASSERT_STREQ(shortFileName, "HERO.CHR");

    frame({KEY_F1 + EDITOR_TAB_TILE});
    ASSERT_EQ(editor.tab, EDITOR_TAB_TILE);
    frame({KEY_CONTROL}, 26);
    EXPECT_STREQ(currentCharacter.title, "HERO");
    EXPECT_EQ(currentCharacter.publishedId, 77);
    EXPECT_EQ(currentCharacter.getPixel(3, 3, 0), 0xFF0000FFu);

    ASSERT_TRUE(gaming.cloudDelete("chars/HERO.CHR"));
    frame({KEY_CONTROL}, 19);
    frame();
    EXPECT_EQ(cloudBytes("chars/HERO.CHR"), saved);

    leaveEditor();
    optionsMenu.reset();
    gaming.cloudDelete("chars/HERO.CHR");
}


// A small map made in the map editor: one walled room with a floor, the hero's start on it.
void makeSmallMap(int rules)
{
    PlayTest::paintTestRoom(1, 1);
    const uint8_t start[4] = {1, 1, 48, 104};
    std::memcpy(worldMap.start, start, sizeof start);
    worldMap.flags = rules;
    worldMap.fixUp();
    currentRoom.roomX = 1;
    currentRoom.roomY = 1;
    currentRoom.enter();
}

// The hero dies on the map editor's PLAY tab. The game-over screen offers nothing that would put
// another world in place of the map being made (no LOAD SAVED GAME, though the story's saved game
// is there to load), and what it offers plays that map again as it stands in memory: the map,
// an edit not yet saved included, and its file stay as they were, and the next CTRL+S writes it.
TEST_F(EditorVisitsTest, ADeathInTestPlayKeepsTheMapBeingMadeAndItsFile)
{
    ASSERT_TRUE(worldMap.load(nullptr, 0, 0));
    game.newGame();
    player.hp = player.maxHp;
    ASSERT_EQ(game.saveGame(), 1);
    ASSERT_EQ(game.loadGame(1), 1) << "a saved game the title would offer";

    struct Case {
        const char* what;
        int rules;
        std::vector<int> offered;
        int choice;
    } cases[] = {
        {"a new body", 0, {GAME_OVER_CONTINUE, GAME_OVER_EXIT}, GAME_OVER_CONTINUE},
        {"death ends the run: try again", MAP_DEATH_ENDS_GAME, {GAME_OVER_TRY_AGAIN, GAME_OVER_EXIT},
         GAME_OVER_TRY_AGAIN},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        openEditorFromTitle(EXTRAS_LEVEL_EDITOR);
        makeSmallMap(c.rules);
        saveKey();
        ASSERT_TRUE(textInput.active) << "CTRL+S asks for a name";
        for (const char* p = "DEATHS"; *p; p++)
            frame({}, *p);
        frame({KEY_RETURN});
        frame();
        const std::vector<uint8_t> file = cloudBytes("maps/DEATHS.MAP");
        ASSERT_FALSE(file.empty());
        // An edit after the save: the map in memory is newer than its file.
        worldMap.block(16 + 5, 6 + 3) = BLOCK_FLOOR;
        const t_map made = worldMap;

        frame({KEY_F1 + EDITOR_TAB_PLAY});
        ASSERT_EQ(editor.tab, EDITOR_TAB_PLAY);
        player.hurt(99, nullptr);
        for (int i = 0; i < 500 && game.screen == SCREEN_PLAY; i++)
            frame();
        ASSERT_EQ(game.screen, SCREEN_GAME_OVER);
        EXPECT_EQ(std::vector<int>(menuList.ids, menuList.ids + menuList.count), c.offered);

        chooseId(c.choice);
        for (int i = 0; i < 100 && game.screen == SCREEN_GAME_OVER; i++)
            frame();
        EXPECT_EQ(game.screen, SCREEN_PLAY);
        EXPECT_EQ(editor.active, 1);
        EXPECT_EQ(std::memcmp(&worldMap, &made, sizeof made), 0) << "the map being made changed";
        EXPECT_EQ(cloudBytes("maps/DEATHS.MAP"), file);
        EXPECT_EQ(currentRoom.roomX, 1);
        EXPECT_EQ(currentRoom.roomY, 1);
        EXPECT_EQ(player.hp, player.maxHp);

        // The editor's save writes the map being made, the edit included.
        ASSERT_EQ(worldMap.save("EXPECTED.MAP", 1), 1);
        saveKey();
        frame();
        EXPECT_EQ(cloudBytes("maps/DEATHS.MAP"), cloudBytes("maps/EXPECTED.MAP"));
        EXPECT_NE(cloudBytes("maps/DEATHS.MAP"), file);

        leaveEditor();
        optionsMenu.reset();
        gaming.cloudDelete("maps/DEATHS.MAP");
        gaming.cloudDelete("maps/EXPECTED.MAP");
    }
    gaming.cloudDelete("lumabrook.sav");
}

} // namespace
