/*
 * Three parallel tables, indexed by achievement number, hold each achievement's API name, short
 * English name and English description. achievementFailed reads a snapshot of the run and decides
 * whether an achievement can no longer be earned; it only reads the snapshot it is given.
 */
#include "game/app/achievements.h"

// The order here fixes the numbers the rest of the game uses: 12 is LOGRO_PACIFIST, 16
// LOGRO_QUICK_ITEM and 20 LOGRO_1CC_EXTRA. The other two tables follow the same order.
const char* const achievementApiNames[ACHIEVEMENT_COUNT] = {
    "LOGRO_HIDDEN_ROOM", "LOGRO_1CC",        "LOGRO_CARD_2",        "LOGRO_CARD_3",
    "LOGRO_CARD_4",      "LOGRO_END_GAME",   "LOGRO_SHOP",          "LOGRO_ALL_ITEMS",
    "LOGRO_ALL_HP",      "LOGRO_ALL_TWITCHERS", "LOGRO_BOSS_RUSH",  "LOGRO_GOOGLES",
    "LOGRO_PACIFIST",    "LOGRO_PERF_BOSS_1", "LOGRO_PERF_BOSS_2",  "LOGRO_PERF_BOSS_3",
    "LOGRO_QUICK_ITEM",  "LOGRO_TROLL",      "LOGRO_SPEEDRUN",      "LOGRO_NO_SECONDARY",
    "LOGRO_1CC_EXTRA",   "LOGRO_BOSS1_EXTRA", "LOGRO_BOSS2_EXTRA",  "LOGRO_BOSS3_EXTRA"};

const char* const achievementNamesEnglish[ACHIEVEMENT_COUNT] = {
    "SECRET",    "1CC",       "CARD 2",    "CARD 3",       "CARD 4",        "BEAT IT",
    "SHOPPING",  "DIOGENES",  "FULL HP",   "TWITCH FRIENDS", "BOSS RUSH",   "NIGHT VISION",
    "PACIFIST",  "PERFECT 1", "PERFECT 2", "PERFECT 3",    "ITEM RUSH",     "TROLL A FRIEND",
    "SPEEDRUN",  "EXTRA OUT", "1CC+",      "BOSS EXTRA 1", "BOSS EXTRA 2",  "BOSS EXTRA 3"};

const char* const achievementDescriptionsEnglish[ACHIEVEMENT_COUNT] = {
    "FIND SECRET ROOM",
    "BEAT THE GAME WITHOUT\\DYING.",
    "OBTAIN CARD 2",
    "OBTAIN CARD 3",
    "OBTAIN CARD 4",
    "BEAT THE GAME",
    "BUY EVERYTHING AVAILABLE",
    "ALL ITEMS IN INVENTORY",
    "ALL HP BAR UNLOCKED",
    "ALL TWITCH FRIENDS FOUND",
    "DESTROY A BOSS IN LESS\\THAN 40 SECONDS",
    "FIND NIGHT VISION GOGGLES",
    "REACH BOSS ZONE 1 WITHOUT\\;KILLING ANY ENEMY OR\\BEING DAMAGED BY THEM",
    "KILL BOSS ZONE 1 RECEIVING\\NO DAMAGE FROM IT",
    "KILL BOSS ZONE 2 RECEIVING\\NO DAMAGE FROM IT",
    "KILL BOSS ZONE 3 RECEIVING\\NO DAMAGE FROM IT",
    "PICK UP ANY ITEM IN LESS\\THAN 16 SECONDS",
    "CHANGE A FRIEND'S CHARACTER\\WHILE HE/SHE IS PLAYING",
    "BEAT THE GAME IN LESS THAN\\45 MINUTES",
    "BEAT THE GAME WITHOUT USING\\SECONDARY WEAPONS",
    "BEAT THE GAME WITHOUT DYING\\OR BEING ASSISTED BY DOCTORS",
    "DESTROY BOSS ZONE 1 WITH\\A ROCKET",
    "DESTROY BOSS ZONE 2 WITH\\A LASER",
    "DESTROY BOSS ZONE 3 WITH\\A MINE"};

// Returns 1 when the run already rules out achievement a, else 0. Any index without a rule below,
// such as 0 or 5, never fails. Index 20 passes both early checks and then the healed case, so it
// fails on a save, a death or a heal.
int achievementFailed(int a, const t_runFacts& run)
{
    const int f = run.stateFlags;
    if ((a == 12 || a == 16 || a == 20) && (f & RUN_SAVED))
        return 1;
    if ((a == 1 || a == 20) && (f & RUN_DIED))
        return 1;
    switch (a) {
    // Failing starts strictly above 270000. That is 45 × 6000, which matches the 45-minute
    // description if play time counts hundredths, as the map clock does.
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
    // Fails on a custom map, when no item is owned, or from 1600 on. A run at 1599 that owns an
    // item still counts.
    case 16: return run.customMap || run.playTime >= 1600 || !run.anyItem;
    default: return 0;
    }
}
