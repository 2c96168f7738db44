// The play and run clocks in hundredths, and the countdown of limited-time maps.
#include "game/core/game.h"
#include "game/core/sound_manager.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

class GameClocksTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        game = t_game{};
        playClockCarry = runClockCarry = 0;
        playClockOn = runClockOn = 1;
        soundManager = t_soundManager{};
        for (int i = 0; i < SFX_COUNT; i++)
            soundManager.sfxIds[i] = i;
    }
};

TEST_F(GameClocksTest, WholeHundredthsAreCountedAndTheRestCarried)
{
    game.advanceClocks(0.035f, 0);
    EXPECT_EQ(game.playTime, 3);
    EXPECT_EQ(game.runTime, 3);
    EXPECT_NEAR(playClockCarry, 0.005f, 1e-6);
    playClockCarry = 0;
    game.advanceClocks(0.01f, 0);  // exactly one hundredth waiting: not yet counted
    EXPECT_EQ(game.playTime, 3);
    game.advanceClocks(0.0001f, 0);
    EXPECT_EQ(game.playTime, 4);
    runClockCarry = 0;

    playClockOn = 0;  // the pause menu stops only the play clock
    game.advanceClocks(0.025f, 0);
    EXPECT_EQ(game.playTime, 4);
    EXPECT_EQ(game.runTime, 6);
}

TEST_F(GameClocksTest, LimitedTimeCountdown)
{
    game.runTime = 6000;  // a one-minute map
    std::vector<int> beeps;
    int musicFrom = -1, timeOuts = 0, firstTimeOut = -1;
    // Frames of one hundredth, with the per-frame effect flags cleared as the game frame does.
    for (int step = 0; step < 6005 && !timeOuts; step++) {
        soundManager.beginFrame();
        timeOuts = game.advanceClocks(0.0101f, 1);
        runClockCarry = 0;
        if (soundManager.playedThisFrame[SFX_MENU_MOVE])
            beeps.push_back(game.runTime);
        if (musicFrom < 0 && soundManager.track == MUSIC_BOSS)
            musicFrom = game.runTime;
        if (timeOuts)
            firstTimeOut = step;
    }
    EXPECT_EQ(musicFrom, 1609);  // 16.09 s left
    EXPECT_EQ(soundManager.priority, 2);
    EXPECT_EQ(soundManager.loop, 1);
    ASSERT_FALSE(beeps.empty());
    EXPECT_EQ(beeps.front(), 1600);
    EXPECT_EQ(beeps.back(), 13);
    int between8and12 = 0, below4 = 0;
    for (int t : beeps) {
        between8and12 += t >= 800 && t <= 1200;
        below4 += t < 400;
    }
    EXPECT_EQ(between8and12, 9);  // every half second from 12 to 8
    EXPECT_EQ(below4, 30);        // every 0.13 s from 3.90 to 0.13
    EXPECT_EQ(int(beeps.size()), 4 + 9 + 16 + 30);
    EXPECT_EQ(firstTimeOut, 6000);  // one hundredth after 0
    EXPECT_EQ(game.runTime, 0);
    // While the blow does not land, it comes again every hundredth.
    EXPECT_EQ(game.advanceClocks(0.0101f, 1), 1);
}

TEST_F(GameClocksTest, TimerText)
{
    char text[32];
    formatClock(360000 + 6000 * 2 + 300 + 7, text, sizeof text);
    EXPECT_STREQ(text, "01:02:03:07");
    formatClock(0, text, sizeof text);
    EXPECT_STREQ(text, "00:00:00:00");
}

} // namespace
