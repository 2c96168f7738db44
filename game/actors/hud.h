#pragma once
// The status band along the top of the screen: extra weapon and charges, HP and XP bars, cubes,
// the boss bar, the achievement flash, the run timer and the troll-link counters.

constexpr int BOSS_BAR_NONE = -1;

struct t_hud {
    float xpFlashTimer;
    int bossBar;  // filled segments of the boss bar for the next draw; -1 none
    float achievementFlashTimer;

    void reset();
    void draw();
};

extern t_hud hud;

enum t_hudText {
    HUD_HP = 0,
    HUD_XP = 1,
    HUD_CUBES = 2,
    HUD_BOSS = 3,
    HUD_ACHIEVEMENT = 4,
    HUD_NO_TIME = 5,
};
// A HUD text in the current language.
const char* hudText(int which);
