// The troll screen, one frame at a time, with the recording GL backend and a Steam user without
// friends (leaving the screen rebuilds the title, which probes the saved game in the cloud): the friend
// menu, the troll bar and firing, typing a message, the own messages and the aiming cross.
#include "engine/platform/input.h"
#include "game/core/actions.h"
#include "game/core/app_globals.h"
#include "game/core/game.h"
#include "game/core/menu_widgets.h"
#include "game/core/settings.h"
#include "game/troll/troll_link.h"
#include "game/ui/title_menu.h"
#include "steamworks/steam_api.h"
#include "tests/game/game_test_support.h"
#include "tests/support/recorded_text.h"
#include "tests/troll/troll_fakes.h"

#include <cstring>
#include <string>

namespace {

class TrollScreenTest : public DrawingTest {
protected:
    // Steam must be up for the whole suite because leaving the troll screen rebuilds the title
    // menu, and that touches the Steam Cloud.
    static void SetUpTestSuite() { ASSERT_TRUE(SteamAPI_Init()) << SteamAPI_LastInitError(); }
    static void TearDownTestSuite() { SteamAPI_Shutdown(); }
    void SetUp() override
    {
        DrawingTest::SetUp();
        troll.reset();
        installFakeRoom();
        // Leaving the troll screen goes through this hook; without it, back would not return to
        // the title menu.
        trollLinks.returnToTitleMenu = [] { titleMenu.returnFromTrollScreen(); };
        menuList.clear();
        actions = t_actions{};
        inputState = t_inputState{};
        // Starting on the title lets open() record it as the previous screen.
        game.screen = SCREEN_TITLE;
        zoom = 2;
    }
    void TearDown() override
    {
        removeFakeRoom();
        troll.reset();
        game.screen = 0;
        actions = t_actions{};
        inputState = t_inputState{};
        DrawingTest::TearDown();
    }
    // One frame of the screen after the given setting of actions and keys.
    void frame()
    {
        nextFrame();
        troll.updateScreen();
        actions = t_actions{};
        inputState = t_inputState{};
    }
    void type(int c)
    {
        inputState.pressed[KEY_CHAR] = c;
        frame();
    }
    // A friend picked and a (blank) screen of it stored.
    void watching(int state)
    {
        game.screen = SCREEN_TROLL;
        troll.friendCount = 1;
        troll.friendIds[0] = 0x0110000100000002ull;
        std::strcpy(troll.friendNames[0], "BOB");
        troll.selectedFriend = 0;
        troll.state = state;
        static const unsigned char blank[2] = {0, 0};
        std::memcpy(trollScreenBuffer, blank, 2);
        trollScreenLength = 2;
        troll.watchRequestTimer = troll.heroRequestTimer = troll.tilesetRequestTimer = 100;
    }
};

} // namespace

TEST_F(TrollScreenTest, WithNoFriendPlayingTheMenuOffersMessagesAndBack)
{
    // After back, the title's cursor must come back to this same entry 1.
    titleMenu.trollReturnCursor = 1;
    troll.open();
    EXPECT_EQ(game.screen, SCREEN_TROLL);
    EXPECT_EQ(troll.previousScreen, SCREEN_TITLE);
    frame();
    // With no friends, the state is 2 and the menu holds only messages and back.
    EXPECT_EQ(troll.state, 2);
    ASSERT_EQ(menuList.count, 2);
    EXPECT_STREQ(menuList.texts[0], "SETUP MY MESSAGES");
    EXPECT_STREQ(menuList.texts[1], "BACK");
    EXPECT_EQ(textAt(32, 8), "ONLINE FRIENDS TO TROLL");

    actions.backPressed = 1;
    frame();
    EXPECT_EQ(game.screen, SCREEN_TITLE);
    EXPECT_EQ(menuList.cursor, 1) << "the title's cursor comes back to TROLL FRIENDS";
}

TEST_F(TrollScreenTest, LongFriendNamesAreCutToTheMenuLine)
{
    game.screen = SCREEN_TROLL;
    troll.friendCount = 2;
    // A 40-character name is cut to 25 characters after "TROLL ".
    std::memset(troll.friendNames[0], 'W', 40);
    std::strcpy(troll.friendNames[1], "AL");
    troll.state = 1;
    frame();
    // The menu holds two friends, the messages entry and back. The second friend's entry carries
    // id 2.
    ASSERT_EQ(menuList.count, 4);
    EXPECT_EQ(std::string(menuList.texts[0]), "TROLL " + std::string(25, 'W'));
    EXPECT_STREQ(menuList.texts[1], "TROLL AL");
    EXPECT_EQ(menuList.ids[1], 2);
}

TEST_F(TrollScreenTest, TheBarFillsToSixtyAndActionsSpendIt)
{
    watching(11);
    // 1600 frames are more than enough to reach 60, where the bar stops filling.
    for (int i = 0; i < 1600; i++)
        frame();
    EXPECT_EQ(troll.trollBar, 60);

    watching(31);
    troll.trollBar = 60;
    troll.action = TROLL_SHOOT;
    actions.firePressed = 1;
    frame();
    // SHOOT costs 4, and the bar refills by dt in the same frame, so it reads 56 + dt.
    EXPECT_FLOAT_EQ(troll.trollBar, 56 + dt);
    EXPECT_TRUE(played(11));

    troll.trollBar = 60;
    troll.action = TROLL_KANGAROO;
    actions.firePressed = 1;
    frame();
    // A kangaroo costs 30, so 60 leaves 30 + dt. A bar of exactly 30 then cannot pay for a second
    // one.
    EXPECT_FLOAT_EQ(troll.trollBar, 30 + dt);
    troll.trollBar = 30;
    actions.firePressed = 1;
    frame();
    EXPECT_FLOAT_EQ(troll.trollBar, 30 + dt) << "the bar must exceed the price";
}

TEST_F(TrollScreenTest, NoAimingOrFiringWithoutAScreen)
{
    watching(31);
    // With no stored screen, neither the fire nor the right-held key has any effect.
    trollScreenLength = 0;
    troll.trollBar = 60;
    actions.firePressed = 1;
    actions.rightHeld = 1;
    frame();
    EXPECT_FLOAT_EQ(troll.trollBar, 60);
    EXPECT_EQ(troll.aimX, 0);
    EXPECT_EQ(textAt(48, 80), "CONNECTING...");
}

TEST_F(TrollScreenTest, TypingAMessage)
{
    watching(12);
    type('h');
    type('i');
    // '#' is dropped, and the letters become upper case.
    type('#');  // not in the font's message set
    type(' ');
    type('?');
    EXPECT_STREQ(troll.typedMessage, "HI ?");
    inputState.pressed[KEY_BACKSPACE] = 1;
    frame();
    EXPECT_STREQ(troll.typedMessage, "HI ");
    // Forty more characters stop at 27.
    for (int i = 0; i < 40; i++)
        type('x');
    EXPECT_EQ(std::strlen(troll.typedMessage), 27u);

    // Enter goes back to the action menu with SEND MESSAGE under the cursor.
    inputState.pressed[KEY_RETURN] = 1;
    // Enter leads to state 10 for one frame and then to state 11 with the cursor on entry 2.
    frame();
    EXPECT_EQ(troll.state, 10);
    frame();
    EXPECT_EQ(troll.state, 11);
    EXPECT_EQ(menuList.cursor, 2);

    // Shift held keeps the last text; without it the text starts empty.
    menuList.selectedId = 3;
    inputState.held[KEY_SHIFT] = 1;
    frame();
    EXPECT_EQ(troll.state, 12);
    EXPECT_EQ(std::strlen(troll.typedMessage), 27u);
    troll.state = 11;
    menuList.selectedId = 3;
    frame();
    EXPECT_STREQ(troll.typedMessage, "");

    // Enter on an empty text sends nothing and plays nothing.
    inputState.pressed[KEY_RETURN] = 1;
    // On an empty text, Enter returns to state 10 with the cursor on 3 and no sound.
    frame();
    EXPECT_EQ(troll.state, 10);
    EXPECT_EQ(troll.actionMenuCursor, 3);
    EXPECT_FALSE(played(SFX_MENU_ACCEPT));
}

TEST_F(TrollScreenTest, OwnMessagesRefuseLeadingAndDoubleSpacesAndBackDropsEdits)
{
    // The messages live in the settings file in the Steam Cloud.
    ASSERT_TRUE(SteamAPI_Init()) << SteamAPI_LastInitError();
    game.screen = SCREEN_TROLL;
    troll.state = 40;
    // The saved file holds "STORED" in the first message before any edit, so back can restore it.
    config.reset();
    std::strcpy(trollMessages[0], "STORED");
    config.save();
    const std::string stored = trollMessages[0];
    trollMessages[0][0] = 0;
    // A leading space is refused, the second of two spaces is refused, and 'a' becomes 'A'.
    type(' ');
    type('a');
    type(' ');
    type(' ');
    type('b');
    type('\'');
    EXPECT_STREQ(trollMessages[0], "A B'");
    // A message stops at 15 characters.
    for (int i = 0; i < 20; i++)
        type('c');
    EXPECT_EQ(std::strlen(trollMessages[0]), 15u);

    actions.downPressed = 1;
    frame();
    EXPECT_EQ(troll.messageSlot, 1);
    // Back leaves to state 1 and reloads the stored messages, undoing the edits.
    actions.backPressed = 1;
    frame();
    EXPECT_EQ(troll.state, 1);
    EXPECT_EQ(std::string(trollMessages[0]), stored) << "the stored messages come back";

    // Enter keeps the edits in the file.
    troll.state = 40;
    troll.messageSlot = 0;
    type('z');
    inputState.pressed[KEY_RETURN] = 1;
    frame();
    EXPECT_EQ(troll.state, 1);
    trollMessages[0][0] = 0;
    // Reading the file back shows "STOREDZ", so Enter saved the edit.
    config.load();
    EXPECT_STREQ(trollMessages[0], "STOREDZ");
    SteamAPI_Shutdown();
}

TEST_F(TrollScreenTest, ThePickedActionCyclesAndTheCrossStaysOnTheScreen)
{
    watching(30);
    // Extra fire steps the action 1 through 7 and then wraps to 0.
    for (int i = 1; i <= 8; i++) {
        actions.fireExtraPressed = 1;
        frame();
        EXPECT_EQ(troll.action, i % 8);
    }
    // The grid: right from an even action, down by rows, not past the last row.
    actions.rightPressed = 1;
    frame();
    EXPECT_EQ(troll.action, 1);
    for (int i = 0; i < 4; i++) {
        actions.downPressed = 1;
        frame();
    }
    EXPECT_EQ(troll.action, 7);

    actions.acceptPressed = 1;
    frame();
    EXPECT_EQ(troll.state, 31);
    // A hundred frames hold the cross at its limits: x from 8 to 248 and y from 32 to 184.
    for (int i = 0; i < 100; i++) {
        actions.rightHeld = actions.downHeld = 1;
        frame();
    }
    EXPECT_EQ(troll.aimX, 248);
    EXPECT_EQ(troll.aimY, 184);
    for (int i = 0; i < 100; i++) {
        actions.leftHeld = actions.upHeld = 1;
        frame();
    }
    EXPECT_EQ(troll.aimX, 8);
    EXPECT_EQ(troll.aimY, 32);

    // Back goes from aiming (31) to the action grid (30), and then to state 10.
    actions.backPressed = 1;
    frame();
    EXPECT_EQ(troll.state, 30);
    actions.backPressed = 1;
    frame();
    EXPECT_EQ(troll.state, 10);
}

TEST_F(TrollScreenTest, WithoutAScreenForFourSecondsTheWindowConnectsAgain)
{
    watching(11);
    // With the timer at 4, the stored screen survives 99 frames and is dropped by the 101st, and a
    // new request restarts the timer near 4.
    troll.watchRequestTimer = 4;
    for (int i = 0; i < 99; i++)
        frame();
    EXPECT_EQ(trollScreenLength, 2);
    for (int i = 0; i < 2; i++)
        frame();
    EXPECT_EQ(trollScreenLength, 0);
    EXPECT_GT(troll.watchRequestTimer, 3.9f) << "asked again, the next request in 4 s";
    frame();
    EXPECT_EQ(textAt(24, 56), "CONNECTING...");
}

TEST_F(TrollScreenTest, ChangingTheCharacterOpensThePickerThenSendsOnlyWhenOnePicked)
{
    watching(11);
    // Entry 1 opens the character picker, state 20. With nothing picked, the next frame returns to
    // 10 without sending.
    menuList.selectedId = 1;
    frame();
    EXPECT_EQ(troll.state, 20);
    EXPECT_EQ(fakeRoom().pickerOpened, 1);
    frame();
    EXPECT_EQ(troll.state, 10);
}
