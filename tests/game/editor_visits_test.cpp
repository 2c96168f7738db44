// The editors as a player reaches them: opened from the title's extras page through the game's
// own links, left through the pause menu, opened again; and content loaded into them from the
// options menu's lists. Whole frames of the real game, headless.
#include "engine/platform/input.h"
#include "engine/platform/window.h"
#include "engine/steam/gaming.h"
#include "game/actors/mob.h"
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

#include <algorithm>
#include <cstring>
#include <initializer_list>
#include <tuple>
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
        mainWindow.input.snapshotMouse = t_mouse{};
        player.msgText = nullptr;
    }

    // One frame with these key cells newly pressed (and held) and this character typed.
    void frame(std::initializer_list<int> cells = {}, int typed = 0, float dt = 0.04f)
    {
        inputState = t_inputState{};
        for (int c : cells)
            inputState.held[c] = inputState.pressed[c] = 1;
        inputState.pressed[KEY_CHAR] = typed;
        runHeadlessFrame(dt);
    }
    // The mouse over (x, y) of the drawing space, pressed or not: the headless window is zoom 4
    // with the full layout 16 pixels in.
    void pointAt(int x, int y, bool press = false)
    {
        t_mouse& m = mainWindow.input.snapshotMouse;
        m = t_mouse{};
        m.x = 2 * x + 16;
        m.y = 2 * y + 16;
        m.leftPressed = m.leftHeld = press;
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

// Enemies and traps of the small map's start room (1, 1): block codes by column and row.
struct RoomMob {
    int column, row, block;
};
constexpr RoomMob START_ROOM_MOBS[] = {
    {12, 1, 15},  // drone
    {13, 3, 19},  // crawler
    {9, 1, 29},   // spike trap, under the ceiling
    {10, 3, 22},  // hidden mine
};

// The mobs the start room spawned, by type and spawn point (what it drops or fires is left out).
std::vector<std::tuple<int, int, int>> startRoomMobs()
{
    std::vector<std::tuple<int, int, int>> found;
    for (int i = 0; i < mobs.count; i++)
        if (mobs.list[i].spawnX || mobs.list[i].spawnY)
            found.emplace_back(mobs.list[i].type, mobs.list[i].spawnX, mobs.list[i].spawnY);
    std::sort(found.begin(), found.end());
    return found;
}

// The map being made has enemies and traps in its start room. Whichever way the test play goes on
// after a death (a new body, or TRY AGAIN where death ends the run), the start room is as the first
// start of the test play showed it: every enemy and trap back, the one killed before the death too.
TEST_F(EditorVisitsTest, TestPlayAfterADeathStartsWithTheStartRoomsEnemiesAndTraps)
{
    const struct Case {
        const char* what;
        int rules, choice;
    } cases[] = {
        {"a new body", 0, GAME_OVER_CONTINUE},
        {"death ends the run: try again", MAP_DEATH_ENDS_GAME, GAME_OVER_TRY_AGAIN},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        openEditorFromTitle(EXTRAS_LEVEL_EDITOR);
        makeSmallMap(c.rules);
        for (const RoomMob& m : START_ROOM_MOBS)
            worldMap.block(16 + m.column, 6 + m.row) = uint8_t(m.block);

        frame({KEY_F1 + EDITOR_TAB_PLAY});
        ASSERT_EQ(editor.tab, EDITOR_TAB_PLAY);
        const auto firstStart = startRoomMobs();
        ASSERT_EQ(firstStart.size(), std::size(START_ROOM_MOBS));
        // The drone is shot down: the ring keeps it from coming back while the run goes on.
        const RoomMob& drone = START_ROOM_MOBS[0];
        for (int i = 0; i < mobs.count; i++)
            if (mobs.list[i].spawnX == 16 * drone.column && mobs.list[i].spawnY == 32 * drone.row + 8)
                mobs.list[i].health = 0;
        frame();
        ASSERT_EQ(killedMobs.countAt(1, 1, 16 * drone.column, 32 * drone.row + 8), 1);

        player.hurt(99, nullptr);
        ASSERT_EQ(player.hp, 0);
        for (int i = 0; i < 500 && game.screen == SCREEN_PLAY; i++)
            frame();
        ASSERT_EQ(game.screen, SCREEN_GAME_OVER);
        chooseId(c.choice);
        for (int i = 0; i < 100 && game.screen == SCREEN_GAME_OVER; i++)
            frame();
        ASSERT_EQ(game.screen, SCREEN_PLAY);
        EXPECT_EQ(editor.tab, EDITOR_TAB_PLAY);
        EXPECT_EQ(startRoomMobs(), firstStart);
        EXPECT_EQ(player.hp, player.maxHp);

        leaveEditor();
        optionsMenu.reset();
    }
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

// A message of the DISK tab is open over the description field, the mouse on the field: the Return
// that shows the message's whole text and the one that closes it are the box's, not line breaks of
// the description; once the box is closed, Return breaks the line again. At frame times of 16 to
// 40 ms, as the box's close timer counts by them.
TEST_F(EditorVisitsTest, TheReturnThatClosesAMessageIsNotTypedIntoTheDescription)
{
    constexpr int VK_RETURN_KEY = 13;
    // Rectangles of the DISK tab in the drawing space: the title and description fields, the upload
    // button.
    const int titleField[2] = {200, 94}, descriptionField[2] = {200, 200}, uploadButton[2] = {40, 368};
    for (const float dt : {0.016f, 0.025f, 0.04f}) {
        SCOPED_TRACE(dt);
        openEditorFromTitle(EXTRAS_LEVEL_EDITOR);
        frame({KEY_F1 + EDITOR_TAB_DISK}, 0, dt);
        ASSERT_EQ(editor.tab, EDITOR_TAB_DISK);
        pointAt(titleField[0], titleField[1]);
        frame({}, 'T', dt);
        pointAt(descriptionField[0], descriptionField[1]);
        frame({}, 'D', dt);
        ASSERT_STREQ(worldMap.title, "T");
        ASSERT_STREQ(worldMap.description, "D");

        // Published unsaved: the box says why not.
        pointAt(uploadButton[0], uploadButton[1], true);
        frame({}, 0, dt);
        ASSERT_STREQ(player.msgText, "MAP MUST BE SAVED FIRST");
        pointAt(descriptionField[0], descriptionField[1]);
        int returns = 0;
        while (player.msgText && returns < 200) {
            frame({KEY_RETURN, KEY_VK_BASE + VK_RETURN_KEY}, VK_RETURN_KEY, dt);
            returns++;
            EXPECT_STREQ(worldMap.description, "D") << "after Return " << returns;
            frame({}, 0, dt);
        }
        EXPECT_EQ(player.msgText, nullptr) << "the box closes";
        EXPECT_GE(returns, 2) << "one Return shows the whole text, another closes the box";

        frame({KEY_RETURN, KEY_VK_BASE + VK_RETURN_KEY}, VK_RETURN_KEY, dt);
        EXPECT_STREQ(worldMap.description, "D\r") << "the field takes Return again";

        leaveEditor();
        optionsMenu.reset();
    }
}

} // namespace
