#pragma once
// The zone bosses and the final boss: one mob of type 19 per boss room, driven by
// t_mob::updateBoss, with the few globals the fight keeps beside the mob record (one boss at a
// time) and that the HUD reads.

extern int bossMaxHealth;
extern float bossTargetX, bossTargetY;
extern float bossMoveClock;
extern int bossRepeatCount;
extern int bossShieldLevel;
extern float bossShieldClock;
extern int bossFightStart;
extern int bossFightTime;
extern int bossFightTimeShown;  // the HUD shows bossFightTime while set, and clears it
extern float bossDebrisX, bossDebrisY, bossDebrisVX, bossDebrisVY;
extern float bossPuffClock;

// States of the fight the rest of the game names.
constexpr int BOSS_DEFEATED = 20;

// A shot of the final boss's fans at (x, y), which the hero cannot shoot down.
void spawnBossShot(int x, int y, int vx, int vy);

// The variant of the boss in a room with this item: 1..3 the zone bosses, 4 the final boss.
int bossVariant(int roomItem);
