/*
 * Looks up achievement names and descriptions in the current language, decides from a run's facts
 * whether an achievement has failed, registers the achievements with the gaming layer, and unlocks
 * them. registerAll adds the names in array order before initAchievements, so an achievement's
 * index is its position in achievementApiNames. Unlocking does nothing on a custom map or while
 * the editor is active.
 */
#include "game/actors/achievements.h"

#include "engine/steam/gaming.h"
#include "game/actors/achievement_descriptions_table.h"
#include "game/actors/achievement_names_table.h"
#include "game/actors/hud.h"
#include "game/core/game.h"
#include "game/core/settings.h"
#include "game/core/sound_manager.h"
#include "game/editor/editor.h"

t_achievements achievements;

// The order here fixes the indices used by unlock and achievementFailed, e.g. index 12 is
// "LOGRO_PACIFIST".
const char* const achievementApiNames[ACHIEVEMENT_COUNT] = {
    "LOGRO_HIDDEN_ROOM", "LOGRO_1CC",        "LOGRO_CARD_2",        "LOGRO_CARD_3",
    "LOGRO_CARD_4",      "LOGRO_END_GAME",   "LOGRO_SHOP",          "LOGRO_ALL_ITEMS",
    "LOGRO_ALL_HP",      "LOGRO_ALL_TWITCHERS", "LOGRO_BOSS_RUSH",  "LOGRO_GOOGLES",
    "LOGRO_PACIFIST",    "LOGRO_PERF_BOSS_1", "LOGRO_PERF_BOSS_2",  "LOGRO_PERF_BOSS_3",
    "LOGRO_QUICK_ITEM",  "LOGRO_TROLL",      "LOGRO_SPEEDRUN",      "LOGRO_NO_SECONDARY",
    "LOGRO_1CC_EXTRA",   "LOGRO_BOSS1_EXTRA", "LOGRO_BOSS2_EXTRA",  "LOGRO_BOSS3_EXTRA"};

// Names by language × 24 + index, descriptions by index × 5 + language, as the texts are laid out.
static_assert(sizeof achievementNameTable / sizeof achievementNameTable[0] == ACHIEVEMENT_COUNT * LANGUAGES);
static_assert(sizeof achievementDescriptionTable / sizeof achievementDescriptionTable[0] ==
              ACHIEVEMENT_COUNT * LANGUAGES);

namespace {

// A language outside 0 to LANGUAGES-1 falls back to 0.
int currentLanguage() { return language >= 0 && language < LANGUAGES ? language : 0; }
bool validIndex(int index) { return index >= 0 && index < ACHIEVEMENT_COUNT; }

} // namespace

const char* achievementName(int index)
{
    // E.g. language 2 and index 5 read entry 2 × 24 + 5 = 53; an invalid index gives an empty
    // string.
    return validIndex(index) ? achievementNameTable[currentLanguage() * ACHIEVEMENT_COUNT + index] : "";
}

const char* achievementDescription(int index)
{
    // E.g. index 5 in language 2 reads entry 5 × 5 + 2 = 27.
    return validIndex(index) ? achievementDescriptionTable[index * LANGUAGES + currentLanguage()] : "";
}

// Returns 1 when the run's facts rule achievement a out. Index 20 fails on a save, a death or
// healing, and index 12 on a save or any contact with enemies. Indices without a rule return 0.
int achievementFailed(int a, const t_runFacts& run)
{
    const int f = run.stateFlags;
    if ((a == 12 || a == 16 || a == 20) && (f & RUN_SAVED))
        return 1;
    if ((a == 1 || a == 20) && (f & RUN_DIED))
        return 1;
    switch (a) {
    case 18: return run.playTime > 270000;
    case 19: return (f & RUN_USED_EXTRA) != 0;
    case 13: return (f & RUN_HIT_BY_BOSS_1) != 0;
    case 14: return (f & RUN_HIT_BY_BOSS_2) != 0;
    case 15: return (f & RUN_HIT_BY_BOSS_3) != 0;
    case 20: return (f & RUN_HEALED) != 0;
    case 12: return (f & (RUN_KILLED_ENEMY | RUN_HIT_BY_ENEMY)) != 0;
    case 21: return (f & RUN_BOSS_1_NOT_ROCKET) != 0;
    case 22: return (f & RUN_BOSS_2_NOT_LASER) != 0;
    case 23: return (f & RUN_BOSS_3_NOT_MINE) != 0;
    // Fails on a custom map, a play time of 1600 or more, or a run with no item.
    case 16: return run.customMap || run.playTime >= 1600 || !run.anyItem;
    default: return 0;
    }
}

void t_achievements::registerAll()
{
    for (const char* name : achievementApiNames)
        gaming.addAchievement(name);
    gaming.initAchievements();
}

void t_achievements::unlock(int index)
{
    if (customMap || editor.active)
        return;
    // The flash and sound play only when the gaming layer reports the unlock as done.
    if (gaming.unlockAchievement(index)) {
        hud.achievementFlashTimer = 3.0f;
        soundManager.playSfx(10);  // "snd_11"
    }
}
