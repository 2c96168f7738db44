// The shared menu list, the text-entry popup and the menu box.
#include "engine/platform/input.h"
#include "game/core/actions.h"
#include "game/core/menu_widgets.h"
#include "game_test_support.h"

#include <gtest/gtest.h>

namespace {

// The list, popup, input state and actions are globals, so SetUp clears each after the drawing
// setup; otherwise one test's entries, typed text or held keys would carry into the next.
class MenuWidgetsTest : public DrawingTest {
protected:
    void SetUp() override
    {
        DrawingTest::SetUp();
        menuList.clear();
        textInput.reset();
        inputState = t_inputState{};
        actions = t_actions{};
    }
    // One frame of the list with these actions.
    void listFrame(t_actions a = {}, int visibleRows = 0)
    {
        nextFrame();
        // Actions are set after nextFrame, which clears the per-frame sound flags, so played()
        // afterwards reports only this update's sounds.
        actions = a;
        menuList.update(56, 128, 1, visibleRows);
    }
    static t_actions up() { t_actions a{}; a.menuUp = 1; return a; }
    static t_actions down() { t_actions a{}; a.menuDown = 1; return a; }
    static t_actions accept() { t_actions a{}; a.acceptPressed = 1; return a; }

    // Each keystroke is a frame of its own: KEY_CHAR carries the typed character, and cell, when
    // given, marks one more key as pressed in the same frame.
    void typed(int character, int cell = -1)
    {
        nextFrame();
        inputState = t_inputState{};
        inputState.pressed[KEY_CHAR] = character;
        if (cell >= 0)
            inputState.pressed[cell] = 1;
        actions = t_actions{};
        // Only escape raises backPressed, so cancelling comes through the actions while return and
        // backspace come from the input state.
        actions.backPressed = cell == KEY_ESCAPE;
        textInput.update();
    }
};

// Ids are 10 + index, so cursorId and cursor always differ and mixing them up would fail a check.
const char* const names[4] = {"ONE", "TWO", "THREE", "FOUR"};

TEST_F(MenuWidgetsTest, CursorWrapsAndPlaysTheMoveSound)
{
    for (int i = 0; i < 4; i++)
        menuList.add(names[i], 10 + i);
    listFrame();
    EXPECT_EQ(menuList.cursorId, 10);
    // Up from the first row wraps to the last: cursor 3, id 13.
    listFrame(up());
    EXPECT_EQ(menuList.cursor, 3);
    EXPECT_EQ(menuList.cursorId, 13);
    EXPECT_TRUE(played(SFX_MENU_MOVE));
    // Down from the last row wraps back to 0; the next down gives id 11.
    listFrame(down());
    EXPECT_EQ(menuList.cursor, 0);
    listFrame(down());
    EXPECT_EQ(menuList.cursorId, 11);
    listFrame();
    EXPECT_FALSE(played(SFX_MENU_MOVE));

    // Rows 16 apart from x + 24; the entry texts are drawn every frame.
    auto d = drawnSprites();
    // d[0] is the 'O' of ONE at 56 + 24 = 80; ONE takes d[0] to d[2], so d[3] starts TWO one row
    // lower, at 128 + 16.
    EXPECT_EQ(d[0], (Drawn{'O' - 32, 80, 128}));
    EXPECT_EQ(d[3], (Drawn{'T' - 32, 80, 144}));
}

TEST_F(MenuWidgetsTest, AcceptReportsAfterTheFlashAndIgnoresMoves)
{
    for (int i = 0; i < 4; i++)
        menuList.add(names[i], 10 + i);
    listFrame(down());
    listFrame(accept());
    EXPECT_TRUE(played(SFX_MENU_ACCEPT));
    // On the accept frame nothing is reported yet; selectedId stays 0 until a later frame.
    EXPECT_EQ(menuList.selectedId, 0);
    listFrame(up());  // within the flash: ignored, and the choice is reported
    EXPECT_EQ(menuList.cursor, 1);
    EXPECT_EQ(menuList.selectedId, 11);
    EXPECT_EQ(menuList.chosenRow, 2);
    EXPECT_FLOAT_EQ(menuList.confirmTimer, 0.1f);
}

TEST_F(MenuWidgetsTest, LongListsScrollAroundTheCursor)
{
    static char texts[33][8];
    for (int i = 0; i < 33; i++) {
        std::snprintf(texts[i], sizeof texts[i], "E%d", i);
        menuList.add(texts[i], i);
    }
    EXPECT_EQ(menuList.count, 32);  // the 33rd is dropped
    // With 20 entries and 9 rows: cursor 15 gives first row 11, cursor 19 also gives 11 since 20 -
    // 9 = 11 is the last start, and cursor 3 is clamped to 0.
    menuList.count = 20;
    int first, shown;
    menuList.cursor = 15;
    menuList.visibleRange(9, &first, &shown);
    EXPECT_EQ(first, 11);
    EXPECT_EQ(shown, 9);
    menuList.cursor = 19;
    menuList.visibleRange(9, &first, &shown);
    EXPECT_EQ(first, 11);
    menuList.cursor = 3;
    menuList.visibleRange(9, &first, &shown);
    EXPECT_EQ(first, 0);

    menuList.cursor = 15;
    dt = 0.001f;
    total = 0.1f;  // the blinking cursor sign is on at this time
    listFrame({}, 9);
    auto d = drawnSprites();
    EXPECT_EQ(d.front(), (Drawn{'E' - 32, 80, 128}));  // "E11" in the first row
    EXPECT_EQ(d[1].image, '1' - 32);
    // The cursor sign is drawn last, on row 15 - 11 = 4, at the list's own x of 56.
    EXPECT_EQ(d.back(), (Drawn{MENU_CURSOR_IMAGE, 56, 128 + 4 * 16}));
}

TEST_F(MenuWidgetsTest, TextInputTypesUpperCaseLettersAndDigits)
{
    textInput.open("NAME:", 7, nullptr);
    // Lowercase is raised to capitals, while '#' and the space are dropped.
    for (int c : {'a', 'b', '1', '#', ' '})
        typed(c);
    EXPECT_STREQ(textInput.text, "AB1");
    for (int c : {'c', 'd', 'e', 'f', 'g', 'h'})
        typed(c);
    EXPECT_STREQ(textInput.text, "AB1CDEFG");  // at most 8
    typed('x', KEY_BACKSPACE);
    EXPECT_STREQ(textInput.text, "AB1CDEF");
    typed('Z', KEY_BACKSPACE);  // typed with the backspace: dropped with it
    EXPECT_STREQ(textInput.text, "AB1CDE");

    EXPECT_EQ(textInput.wasAccepted(7), 0);
    typed(0, KEY_RETURN);
    EXPECT_EQ(textInput.active, 0);
    EXPECT_EQ(textInput.wasAccepted(8), 0);  // someone else's popup
    EXPECT_EQ(textInput.wasAccepted(7), 1);
    EXPECT_EQ(textInput.wasAccepted(7), 0);  // once
    nextFrame();
    EXPECT_EQ(textInput.update(), 0);
}

TEST_F(MenuWidgetsTest, TextInputEmptyTextCannotBeAcceptedButCanBeCancelled)
{
    textInput.open(nullptr, 3, "");
    typed(0, KEY_BACKSPACE);
    EXPECT_STREQ(textInput.text, "");
    // Return on empty text keeps the popup open; only escape closes it, and then it counts as
    // cancelled.
    typed(0, KEY_RETURN);
    EXPECT_EQ(textInput.active, 1);
    typed(0, KEY_ESCAPE);
    EXPECT_EQ(textInput.active, 0);
    EXPECT_EQ(textInput.wasAccepted(3), 0);
    EXPECT_EQ(textInput.wasCancelled(3), 1);
}

TEST_F(MenuWidgetsTest, MenuBoxGrowsToTheLongestEntry)
{
    static const char* entries[4] = {"A", "TWENTY CHARACTERS...", "B", "C"};
    for (int i = 0; i < 4; i++)
        menuList.add(entries[i], i);
    // The 20-character entry makes the box wider than the 23 asked for.
    drawMenuBox(32, 23);
    auto d = drawnSprites();
    // Need 25: x 24, width 25; top row 7, 9 units tall at y 56.
    EXPECT_EQ(d[0], (Drawn{-1, 32, 64}));
    EXPECT_FLOAT_EQ(spriteRecorder.sprites[0].baseWidth, 25 * 16);
    EXPECT_FLOAT_EQ(spriteRecorder.sprites[0].baseHeight, 9 * 16);
    EXPECT_EQ(d[1], (Drawn{85, 24, 56}));
    EXPECT_EQ(d[9], (Drawn{'A' - 32, 24 + 16 + 24, 56 + 16}));
}

} // namespace
