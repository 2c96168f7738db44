#pragma once
// The game side of the 24 Steam achievements: their order and Steam API names, and whether one
// can still be earned in the current run.

constexpr int ACHIEVEMENT_COUNT = 24;

// Run flags of the hero that spoil achievements.
constexpr int RUN_SAVED = 0x1;
constexpr int RUN_DIED = 0x2;
constexpr int RUN_HIT_BY_BOSS_1 = 0x4;
constexpr int RUN_HIT_BY_BOSS_2 = 0x8;
constexpr int RUN_HIT_BY_BOSS_3 = 0x10;
constexpr int RUN_KILLED_ENEMY = 0x20;
constexpr int RUN_HIT_BY_ENEMY = 0x40;
constexpr int RUN_USED_EXTRA = 0x80;
constexpr int RUN_HEALED = 0x100;
constexpr int RUN_BOSS_1_NOT_ROCKET = 0x200;
constexpr int RUN_BOSS_2_NOT_LASER = 0x400;
constexpr int RUN_BOSS_3_NOT_MINE = 0x800;

extern const char* const achievementApiNames[ACHIEVEMENT_COUNT];

// The achievement's name and description in the current language (the game's text bytes).
const char* achievementName(int index);
const char* achievementDescription(int index);

// The facts of the current run that the failure rules read.
struct t_runFacts {
    int stateFlags;
    int playTime;    // hundredths of a second
    int anyItem;     // the hero owns at least one item
    int customMap;
};

// 1 when achievement index can no longer be earned in a run with these facts.
int achievementFailed(int index, const t_runFacts& run);

struct t_achievements {
    // Registers the 24 achievements with the Steam services in index order.
    void registerAll();
    // Unlocks an achievement earned in the story: nothing on a custom map or in the editor. A new
    // unlock flashes the HUD's banner and plays its jingle.
    void unlock(int index);
};

extern t_achievements achievements;
