/*
 * Draws one of three clocks as text: 1 the run time, 2 the boss-fight time, any other value the
 * play time.
 */
#include "game/core/game.h"

#include "game/actors/boss.h"
#include "game/core/text.h"

void t_game::drawTimer(int x, int y, int which)
{
    char text[32];
    formatClock(which == 1 ? runTime : which == 2 ? bossFightTime : playTime, text, sizeof text);
    drawText(text, x, y, 0, 0x0000C0, 0);
}
