/*
 * Keeps the play and run clocks in whole hundredths of a second, carrying each frame's leftover
 * time, and picks the countdown beeps.
 */
#include "game/core/game.h"

#include "game/core/sound_manager.h"

#include <cstdio>

int playClockOn = 0;
int runClockOn = 0;
float playClockCarry = 0;
float runClockCarry = 0;

int countdownBeepAt(int t)
{
    if (t == 1600 || t == 1500 || t == 1400 || t == 1300)
        return 1;
    // From 12 to 8 seconds left it beeps each half second, below 8 down to 4 each quarter second,
    // then every 13 hundredths.
    if (t >= 800 && t <= 1200)
        return t % 50 == 0;
    if (t >= 400 && t < 800)
        return t % 25 == 0;
    return t >= 13 && t <= 390 && t % 13 == 0;
}

void formatClock(int n, char* out, int capacity)
{
    std::snprintf(out, size_t(capacity), "%02d:%02d:%02d:%02d", n / 360000, (n / 6000) % 60, (n / 100) % 60,
                  n % 100);
}

int t_game::advanceClocks(float dt, int limitedTime)
{
    if (playClockOn) {
        playClockCarry += dt;
        // Example: a carry of 0.035 gives three hundredths and keeps about 0.005 for the next
        // frame.
        while (playClockCarry > 0.01f) {
            playClockCarry -= 0.01f;
            playTime++;
        }
    }
    int timeOuts = 0;
    if (runClockOn) {
        runClockCarry += dt;
        while (runClockCarry > 0.01f) {
            runClockCarry -= 0.01f;
            if (!limitedTime) {
                runTime++;
                continue;
            }
            const int t = --runTime;
            if (t != 0 && t < 1610) {
                if (countdownBeepAt(t))
                    soundManager.playSfx(SFX_MENU_MOVE);
                soundManager.requestMusic(MUSIC_BOSS, 2, 1);
            }
            // Once the clock reaches zero it is held there, so every later hundredth counts as one
            // more time-out.
            if (t < 0) {
                runTime = 0;
                timeOuts++;
            }
        }
    }
    return timeOuts;
}
