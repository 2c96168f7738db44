// The Twitch friends: collecting, the gallery with its reveal, the reset key, the achievement and
// the friend boxes of a room.
#include "game/world/room.h"
#include "tests/menus/menu_frames.h"

#include <cstring>

namespace {

// Each test starts with no cloud file and the all-friends achievement flag cleared, so any save or
// unlock it sees comes from its own steps.
class TwitchGalleryTest : public MenuFrames {
protected:
    void SetUp() override
    {
        MenuFrames::SetUp();
        gaming.cloudDelete(twitchFileName);
        gaming.achievementFlags[ACHIEVEMENT_ALL_TWITCHERS] = 0;
    }
    // Reads the cloud file rather than the in-memory collection; -1 when loading fails, which
    // tells a file never written apart from a slot saved as 0.
    static int savedFound(int index)
    {
        uint8_t found[TWITCH_FOUND_SLOTS];
        return loadTwitchFile(found) ? found[index] : -1;
    }
};

TEST_F(TwitchGalleryTest, EmptyGalleryShowsTheHint)
{
    twitchFriends.open();
    frame();
    EXPECT_EQ(textAt(8, 128), "HAVEN'T YOU FOUND ANY TWITCH");
    EXPECT_EQ(drawnOfBank(&bankTwitch), 0);
    escape();
    EXPECT_EQ(game.screen, SCREEN_TITLE);
}

// collect marks the slot, saves at once, opens the gallery remembering the screen it came from and
// starts the reveal timer.
TEST_F(TwitchGalleryTest, CollectingRevealsTheFriendAndLocksTheCursor)
{
    game.screen = SCREEN_PLAY;
    twitchFriends.collect(5);
    EXPECT_EQ(twitchFriends.found[5], 1);
    EXPECT_EQ(savedFound(5), 1);
    EXPECT_EQ(game.screen, SCREEN_TWITCH_FRIENDS);
    EXPECT_EQ(twitchFriends.returnScreen, SCREEN_PLAY);
    EXPECT_FLOAT_EQ(twitchFriends.revealTimer, REVEAL_SECONDS);

    // During the reveal, right and down leave the cursor on the new friend, column 5 of row 0.
    right();
    down();
    EXPECT_EQ(twitchFriends.cursorX, 5);
    EXPECT_EQ(twitchFriends.cursorY, 0);
    const char* name = twitchFriendText(5, 0);
    EXPECT_EQ(textAt(16, 128), name);
    // The second text starts 32 px after the name at 8 px a character; a 10-character name puts it
    // at x 112.
    EXPECT_EQ(textAt(8.0f * float(std::strlen(name)) + 32, 128), twitchFriendText(5, 1));
    // The portrait blinks while it is revealed.
    int shown = 0, hidden = 0;
    // The expected positions place portraits 30 px apart from (8, 28), eight to a row: slot 5 at x
    // 158, slot 2 at x 68, slot 9 at (38, 58).
    for (int i = 0; i < 8; i++) {
        frame();
        (drawnAt(&bankTwitch, 5, 8 + 150, 28) ? shown : hidden)++;
    }
    EXPECT_GT(shown, 0);
    EXPECT_GT(hidden, 0);

    // Collecting it again changes nothing: no save, no reveal.
    gaming.cloudDelete(twitchFileName);
    twitchFriends.revealTimer = 0;
    twitchFriends.collect(5);
    EXPECT_EQ(savedFound(5), -1);
    EXPECT_EQ(twitchFriends.revealTimer, 0);

    // Fire during a reveal goes back to play.
    game.screen = SCREEN_PLAY;
    twitchFriends.collect(6);
    // Space is sent as both a key and a virtual key; during a reveal it returns to the remembered
    // play screen.
    frame({key(KEY_SPACE), vk(VK_SPACE_KEY)});
    EXPECT_EQ(game.screen, SCREEN_PLAY);
    // Outside a reveal fire stays.
    twitchFriends.open();
    frame({key(KEY_SPACE), vk(VK_SPACE_KEY)});
    EXPECT_EQ(game.screen, SCREEN_TWITCH_FRIENDS);
}

TEST_F(TwitchGalleryTest, OutOfRangeFriendsAreIgnored)
{
    twitchFriends.collect(24);
    twitchFriends.collect(-1);
    EXPECT_EQ(savedFound(0), -1);
    EXPECT_EQ(game.screen, SCREEN_TITLE);
    for (int i = 24; i < TWITCH_FOUND_SLOTS; i++)
        EXPECT_EQ(twitchFriends.found[i], 0);
}

TEST_F(TwitchGalleryTest, TheTwentyFourthFriendUnlocksTheAchievement)
{
    for (int i = 0; i < 23; i++)
        twitchFriends.found[i] = 1;
    // The first 23 are set directly without saving, so only this collect brings the count to 24.
    twitchFriends.collect(23);
    EXPECT_EQ(gaming.achievementFlags[ACHIEVEMENT_ALL_TWITCHERS], 1);

    // Every later start-up with all 24 found asks for it again.
    gaming.achievementFlags[ACHIEVEMENT_ALL_TWITCHERS] = 0;
    // A fresh collection loaded from the file saved above must find all 24 and request the
    // achievement again.
    twitchFriends = t_twitchFriends{};
    twitchFriends.load();
    EXPECT_EQ(twitchFriends.foundCount(), 24);
    EXPECT_EQ(gaming.achievementFlags[ACHIEVEMENT_ALL_TWITCHERS], 1);

    // A damaged file empties the collection and asks for nothing.
    gaming.achievementFlags[ACHIEVEMENT_ALL_TWITCHERS] = 0;
    Bytes bad;
    bad.tag("TWCH").i32(0);
    for (int i = 0; i < 32; i++)
        bad.u8(1);
    // The closing tag is wrong, so the load rejects the file, drops the 24 loaded before and
    // requests nothing.
    bad.tag("TWC?");
    ASSERT_TRUE(gaming.cloudWrite(twitchFileName, bad.b.data(), int(bad.b.size()), 0));
    twitchFriends.load();
    EXPECT_EQ(twitchFriends.foundCount(), 0);
    EXPECT_EQ(gaming.achievementFlags[ACHIEVEMENT_ALL_TWITCHERS], 0);
}

TEST_F(TwitchGalleryTest, ResetKeyClearsAndSavesEvenWhenEmpty)
{
    twitchFriends.open();
    // Reset on an empty gallery still plays the accept sound and saves.
    frame({typed('r')});
    EXPECT_TRUE(soundManager.playedThisFrame[soundManager.sfxIds[SFX_MENU_ACCEPT]]);
    EXPECT_EQ(savedFound(0), 0);  // an empty file was written

    twitchFriends.found[2] = twitchFriends.found[30] = 1;
    frame();
    EXPECT_EQ(drawnAt(&bankTwitch, 2, 68, 28), 1);
    frame({typed('R')});
    EXPECT_EQ(twitchFriends.found[2] | twitchFriends.found[30], 0);
    EXPECT_EQ(savedFound(2), 0);
}

TEST_F(TwitchGalleryTest, SpanishShowsTheSpanishPortraits)
{
    twitchFriends.found[9] = 1;
    language = 1;
    twitchFriends.open();
    frame();
    // With language 1 the portrait frames move up by 24, so slot 9 draws frame 33.
    EXPECT_EQ(drawnAt(&bankTwitch, 9 + 24, 8 + 30, 58), 1);
    EXPECT_EQ(textAt(84, 8), "VIDEO-GENTE");
}

TEST_F(TwitchGalleryTest, FriendBoxesOnlyInTwitchModeAndOnlyUnfound)
{
    currentRoom.roomX = 4;
    currentRoom.roomY = 2;
    // Room (4, 2) holds friend 0's box at (144, 96), but nothing spawns until twitch mode is on.
    twitchFriends.spawnInRoom();
    EXPECT_EQ(linkCalls.friendBoxes, 0);

    twitchFriends.twitchMode = 1;
    twitchFriends.spawnInRoom();
    EXPECT_EQ(linkCalls.friendBoxes, 1);
    EXPECT_EQ(linkCalls.lastFriend, 0);
    EXPECT_EQ(linkCalls.lastFriendX, 144);
    EXPECT_EQ(linkCalls.lastFriendY, 96);

    twitchFriends.found[0] = 1;
    twitchFriends.spawnInRoom();
    EXPECT_EQ(linkCalls.friendBoxes, 1);
}

} // namespace
