// Whole play frames: pause menu, message box, save and load keys, death and the custom map's start.

#include "tests/play/play_test_support.h"
#include "tests/support/recorded_text.h"
#include "tools/textconv/text_convert.h"

#include <cstring>
#include <map>
#include <string>

using PlayScreenTest = PlayTest;

// With map flags 0 the pause menu has four entries; with MAP_NO_SAVING it has three. In both cases
// the last entry carries id 99, so the saving rule never removes the final entry.
TEST_F(PlayScreenTest, MenuKeyOpensThePauseMenuAndItsEntriesFollowTheSavingRule)
{
    struct Case {
        int mapFlags;
        int entries;
    };
    for (const Case c : {Case{0, 4}, Case{MAP_NO_SAVING, 3}}) {
        SCOPED_TRACE(c.mapFlags);
        worldMap.flags = c.mapFlags;
        // Each case closes the pause first, so that the key press opens it afresh and rebuilds the
        // list under that case's map flags.
        game.pauseOpen = 0;
        frame(pressed(&t_actions::menuPressed));
        EXPECT_EQ(game.pauseOpen, 1);
        EXPECT_EQ(menuList.count, c.entries);
        EXPECT_EQ(menuList.ids[menuList.count - 1], 99);
    }
}

// The text bytes of the font glyphs a frame drew on one line, left to right (the menu cursor and
// other pieces kept in glyph slots are not letters).
static std::string recordedLine(float y)
{
    // Keyed by the sprite's x, so walking the map yields the glyphs from left to right.
    std::map<float, std::string> byX;
    for (int i = 0; i < spriteRecorder.spriteCount; i++) {
        const t_sprite& s = spriteRecorder.sprites[i];
        // Recorded sprite coordinates are twice the logical ones, so logical row y is matched at
        // 2*y. Sprites from other banks are skipped.
        if (s.bank != &bankMisc || s.y != 2 * y)
            continue;
        // The glyph's image number is its offset into the bank's image list.
        const int image = int(s.imgChosen - bankMisc.images.list);
        // The first byte whose glyph uses this image is taken. Bytes in the excluded set are never
        // reported, and the scan runs over bytes 0x20..0xFF only.
        for (int b = 0x20; b < 0x100; b++)
            if (!std::strchr(";\\$<=[]_`{|}~", b) && glyphImage(static_cast<unsigned char>(b)) == image) {
                // A second glyph at the same x replaces the first one.
                byX[s.x] = std::string(1, char(b));
                break;
            }
    }
    std::string line;
    for (const auto& [x, text] : byX)
        line += text;
    return line;
}

TEST_F(PlayScreenTest, PauseMenuShowsItsFourEntriesInEveryLanguage)
{
    // Expected entries per language, in menu order. Each string is converted to the game's own
    // byte encoding before the comparison, which lets the Cyrillic row be matched against glyph
    // bytes.
    const char* const entries[LANGUAGES][4] = {
        {"CONTINUE", "SAVE AND EXIT", "OPTIONS", "EXIT"},
        {"CONTINUAR", "GUARDAR Y SALIR", "OPCIONES", "MENU PRINCIPAL"},
        {"CONTINUER", "SAUVER ET QUITTER", "OPTIONS", "MENU PRINCIPAL"},
        {"CONTINUA", "SALVA ED ESCI", "OPZIONI", "MENU PRINCIPALE"},
        {"ПРОДОЛЖИТЬ", "СОХРАНИТЬ И ВЫЙТИ", "НАСТРОЙКИ", "ГЛАВНОЕ МЕНЮ"},
    };
    for (int lang = 0; lang < LANGUAGES; lang++) {
        SCOPED_TRACE(lang);
        language = lang;
        game.pauseOpen = 0;
        frame(pressed(&t_actions::menuPressed));
        ASSERT_EQ(game.pauseOpen, 1);
        // frame() clears the recorder first, so only this second frame's sprites are read, not
        // those of the frame that opened the menu.
        frame();
        for (int i = 0; i < 4; i++) {
            const textconv::ConvertResult expected = textconv::toGameBytes(entries[lang][i]);
            ASSERT_TRUE(expected.ok) << expected.error;
            // The entries sit 16 apart from y 72, at 72, 88, 104 and 120.
            EXPECT_EQ(recordedLine(float(72 + 16 * i)), expected.bytes) << "entry " << i;
        }
    }
}

TEST_F(PlayScreenTest, PauseFreezesTheWorldAndBackCloses)
{
    mobs.spawn(6, 100, 20, 0);  // a drone moves every frame
    game.pauseOpen = 1;
    // The pause is opened directly, with a one-entry list, so the back press further down is the
    // only input this test gives.
    menuList.clear();
    menuList.add("X", 1);
    const float x = mobs.list[0].x, y = mobs.list[0].y;
    for (int i = 0; i < 10; i++)
        frame();
    EXPECT_EQ(mobs.list[0].x, x);
    EXPECT_EQ(mobs.list[0].y, y);
    frame(pressed(&t_actions::backPressed));
    EXPECT_EQ(game.pauseOpen, 0);
}

TEST_F(PlayScreenTest, LosingFocusPausesButNotUnderAMessage)
{
    // With the window inactive, an open message keeps the pause shut; the first frame after the
    // message is gone opens it.
    windowActive = 0;
    player.msgText = "HELLO";
    frame();
    EXPECT_EQ(game.pauseOpen, 0);
    player.msgText = nullptr;
    frame();
    EXPECT_EQ(game.pauseOpen, 1);
}

TEST_F(PlayScreenTest, SaveKeyIsRefusedWithAnEnemyAndClosesAnOpenBox)
{
    // Every interface row this file compares against must hold text, so that no expectation can
    // pass by matching an empty row.
    for (int row : {16, 18, 19, 20, 43, 90, 91, 96})
        EXPECT_NE(interfaceText(row)[0], 0) << row;
    // With an enemy in the room the save key shows row 16 and writes no file.
    mobs.spawn(10, 150, 48, 0);
    frame(pressed(&t_actions::savePressed));
    EXPECT_EQ(player.msgText, interfaceText(16));
    EXPECT_EQ(gaming.cloudExists("lumabrook.sav"), false);
    // A second press while the refusal is showing closes the box rather than trying to save again.
    frame(pressed(&t_actions::savePressed));
    EXPECT_EQ(player.msgText, nullptr);

    mobs.clear();
    frame(pressed(&t_actions::savePressed));
    EXPECT_EQ(player.msgText, interfaceText(19));
    EXPECT_TRUE(gaming.cloudExists("lumabrook.sav"));
    // A successful save also sets bit 0 of the run flags.
    EXPECT_TRUE(player.stateFlags & 1);
}

TEST_F(PlayScreenTest, SaveKeyDoesNothingWhereTheMapForbidsSaving)
{
    // Where the map forbids saving, the key is silent: no message and no file.
    worldMap.flags = MAP_NO_SAVING;
    frame(pressed(&t_actions::savePressed));
    EXPECT_EQ(player.msgText, nullptr);
    EXPECT_FALSE(gaming.cloudExists("lumabrook.sav"));
}

TEST_F(PlayScreenTest, LoadKeyAsksFirstAndTheQuestionLapsesWithItsMessage)
{
    frame(pressed(&t_actions::loadPressed));
    EXPECT_EQ(player.msgText, interfaceText(43));
    EXPECT_EQ(game.loadArmed, 1);
    // Closed (complete text, no timer): the next press asks again.
    frame(pressed(&t_actions::acceptPressed));
    EXPECT_EQ(player.msgText, nullptr);
    // loadArmed is checked one frame after the box closed, and by then it must have lapsed.
    frame();
    EXPECT_EQ(game.loadArmed, 0);
    frame(pressed(&t_actions::loadPressed));
    EXPECT_EQ(player.msgText, interfaceText(43));
    // Second press with the question open: no saved game, so the failure shows.
    frame(pressed(&t_actions::loadPressed));
    EXPECT_EQ(player.msgText, interfaceText(18));
    EXPECT_EQ(game.loadArmed, 0);
}

TEST_F(PlayScreenTest, DeathEndsInTheGameOverScreen)
{
    // A 99-point hit leaves the hero at exactly 0 hp.
    player.hurt(99, nullptr);
    ASSERT_EQ(player.hp, 0);
    // At a dt of 0.02 s, 500 frames allow 10 seconds of game time for the death sequence; the loop
    // stops as soon as the screen changes.
    for (int i = 0; i < 500 && game.screen == SCREEN_PLAY; i++)
        frame();
    EXPECT_EQ(game.screen, SCREEN_GAME_OVER);
}

TEST_F(PlayScreenTest, CustomMapStartsWithItsItemsAndFailsClearedWhenMissing)
{
    // startItems is a bitmask in which item n is bit n-1.
    worldMap.startItems = (1 << (ITEM_MAP - 1)) | (1 << (ITEM_SNIPER - 1));
    worldMap.flags = MAP_LIMITED_TIME;
    // A 3-minute limit is expected as a runTime of 3*6000, so runTime counts 100 units per second.
    worldMap.timeLimitMinutes = 3;
    // The map is saved as playtest.map but opened below as maps/playtest.map, so the save puts it
    // under maps/. contentFileName keeps the full path and shortFileName keeps the base name.
    ASSERT_EQ(worldMap.save("playtest.map", 1), 1);

    ASSERT_EQ(game.startCustomMap("maps/playtest.map"), 1);
    EXPECT_EQ(customMap, 1);
    EXPECT_EQ(game.screen, SCREEN_PLAY);
    EXPECT_TRUE(player.hasItem(ITEM_MAP - 1));
    EXPECT_TRUE(player.hasItem(ITEM_SNIPER - 1));
    EXPECT_FALSE(player.hasItem(ITEM_KNIFE - 1));
    EXPECT_EQ(game.runTime, 3 * 6000);
    EXPECT_STREQ(contentFileName, "maps/playtest.map");
    EXPECT_STREQ(shortFileName, "playtest.map");
    gaming.cloudDelete("maps/playtest.map");

    // playTime is set here so that the failed start is seen to reset it, together with the map's
    // start items.
    game.playTime = 55;
    EXPECT_EQ(game.startCustomMap("gone.map"), 0);
    EXPECT_EQ(game.playTime, 0);
    EXPECT_EQ(worldMap.startItems, 0);
}

TEST_F(PlayScreenTest, CustomMapEndingReturnsToTheTitleAndInTheEditorToEditing)
{
    for (int inEditor : {0, 1}) {
        SCOPED_TRACE(inEditor);
        customMap = 1;
        editor.active = inEditor;
        game.startEnding();
        EXPECT_EQ(game.screen, SCREEN_ENDING);
        frame();
        EXPECT_EQ(game.screen, SCREEN_ENDING);
        EXPECT_EQ(player.msgText, interfaceText(96));
        // Marks the text as fully typed, so the accept pressed two frames later closes the box.
        textTypingClock = 9999;
        frame();
        frame(pressed(&t_actions::acceptPressed));
        // The same ending returns to play inside the editor and to the title outside it, and both
        // paths reset endingStep.
        EXPECT_EQ(game.screen, inEditor ? SCREEN_PLAY : SCREEN_TITLE);
        EXPECT_EQ(game.endingStep, 0);
        EXPECT_EQ(player.msgText, nullptr);
    }
    editor.active = 0;
}

TEST_F(PlayScreenTest, PauseSaveAndExitSavesAndLeavesForTheTitle)
{
    frame(pressed(&t_actions::menuPressed));
    ASSERT_EQ(game.pauseOpen, 1);
    // Id 2 is SAVE AND EXIT. choose keeps running frames until the screen leaves play.
    choose(2);
    EXPECT_EQ(game.screen, SCREEN_TITLE);
    EXPECT_EQ(game.pauseOpen, 0);
    EXPECT_TRUE(gaming.cloudExists("lumabrook.sav"));
}

TEST_F(PlayScreenTest, BlindnessDarkensThePlayingFramesOnly)
{
    // Scans the last frame's sprites for one particular misc image.
    auto holeDrawn = [] {
        for (int i = 0; i < spriteRecorder.spriteCount; i++) {
            const t_sprite& s = spriteRecorder.sprites[i];
            if (s.bank == &bankMisc && s.imgChosen == bankMisc.images.list + 309)
                return true;
        }
        return false;
    };
    player.blindTimer = 1;
    frame();
    EXPECT_TRUE(holeDrawn());
    // A playing frame both draws the darkness and counts the blind timer down.
    EXPECT_LT(player.blindTimer, 1);
    const float left = player.blindTimer;
    // A message that pauses play suppresses the darkness and stops the timer, so the next frame
    // leaves it exactly as it was.
    player.msgText = "WAIT";
    player.msgPausesPlay = 1;
    frame();
    EXPECT_FALSE(holeDrawn());
    EXPECT_EQ(player.blindTimer, left);
}

TEST_F(PlayScreenTest, OptionsFromThePauseMenuComeBackToIt)
{
    frame(pressed(&t_actions::menuPressed));
    // Cursor index 2 is the third entry, OPTIONS, whose id is 3.
    menuList.cursor = 2;  // OPTIONS
    frame(pressed(&t_actions::acceptPressed));
    // The options menu may take several frames to open; at most 20 are run.
    for (int i = 0; i < 20 && !optionsMenu.active; i++)
        frame();
    EXPECT_EQ(optionsMenu.active, 1);
    EXPECT_EQ(game.pauseRequest, -3);
    // Once options close, the next frame reopens the pause menu with the cursor on id 3, the entry
    // that led into options.
    optionsMenu.active = 0;
    frame();
    EXPECT_EQ(game.pauseOpen, 1);
    EXPECT_EQ(menuList.ids[menuList.cursor], 3);
}

namespace {

// Whether the frame drew misc image `image` at logical (x, y).
bool miscImageAt(int image, float x, float y)
{
    for (int i = 0; i < spriteRecorder.spriteCount; i++) {
        const t_sprite& s = spriteRecorder.sprites[i];
        // Positions are compared exactly, at twice the logical coordinates.
        if (s.bank == &bankMisc && s.imgChosen == bankMisc.images.list + image && s.x == 2 * x && s.y == 2 * y)
            return true;
    }
    return false;
}

} // namespace

// Flag 1 shows the room's item beside the text; the HP and capacity pickups share their pictures.
TEST_F(PlayScreenTest, MessageBoxShowsTheRoomItemWithTheIconFlag)
{
    // Each case expects exactly one image among misc images 91..114 at logical (16, 80), or none
    // at all. Flags 0 and item 0 both draw none.
    struct Case {
        int itemId, flags, image;  // image -1: no picture
    } cases[] = {
        {5, MSG_ITEM_ICON, 91 + 4},
        {26, MSG_ITEM_ICON | MSG_TALL, 91 + 15},
        {31, MSG_ITEM_ICON, 91 + 16},
        {5, 0, -1},
        {0, MSG_ITEM_ICON, -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << "item " << c.itemId << " flags " << c.flags);
        currentRoom.itemId = c.itemId;
        player.msgText = "A NEW ITEM";
        player.msgFlags = c.flags;
        frame();
        int icons = 0;
        // All 24 images are counted, so a wrong picture in the slot also fails the count.
        for (int image = 91; image < 91 + 24; image++)
            icons += miscImageAt(image, 16, 80);
        EXPECT_EQ(icons, c.image < 0 ? 0 : 1);
        if (c.image >= 0) {
            EXPECT_TRUE(miscImageAt(c.image, 16, 80));
        }
    }
    // Item 0 is put back so that later tests do not inherit an item in the room.
    currentRoom.itemId = 0;
}

// The epilogue's text is skipped with Escape, typed or not.
TEST_F(PlayScreenTest, EscapeSkipsTheEpilogue)
{
    game.screen = SCREEN_ENDING;
    game.endingStep = 21;
    // A frame without keys leaves the epilogue at its step.
    frame();
    EXPECT_EQ(game.endingStep, 21);
    // Escape is given through the raw input state rather than an action. It is released right
    // after the frame so that it does not carry into the following checks.
    inputState.pressed[KEY_VK_BASE + 27] = 1;
    frame();
    inputState.pressed[KEY_VK_BASE + 27] = 0;
    EXPECT_EQ(game.screen, SCREEN_TITLE);
    EXPECT_EQ(titleMenu.gameInProgress, 0);
}

// Four entries, 16 apart, in the tall box: CONTINUE, SAVE AND EXIT, OPTIONS, EXIT. The entries
// carry the interface rows; the layout is checked with texts of our own in them.
TEST_F(PlayScreenTest, PauseMenuDrawsEveryEntry)
{
    frame(pressed(&t_actions::menuPressed));
    ASSERT_EQ(menuList.count, 4);
    // These are the interface rows the four entries carry, in menu order.
    const int rows[4] = {2, 15, 31, 14};
    const int ids[4] = {1, 2, 3, 99};
    const char* const shown[4] = {"RESUME", "STORE", "SETUP", "LEAVE"};
    for (int i = 0; i < 4; i++) {
        EXPECT_EQ(menuList.texts[i], interfaceText(rows[i])) << i;
        EXPECT_EQ(menuList.ids[i], ids[i]) << i;
        // The entries are replaced with fixed ASCII texts, so the layout check does not depend on
        // the language or the font.
        menuList.texts[i] = shown[i];
    }
    frame();
    for (int i = 0; i < 4; i++)
        EXPECT_EQ(textAt(80, float(72 + 16 * i)), shown[i]) << i;
    // The list is cleared so that its replaced texts do not reach the next test.
    menuList.clear();
}
