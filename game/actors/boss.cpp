/*
 * Runs every boss fight as a state machine on the boss mob, stepped by one t_mob::updateBoss call
 * per frame. States 1–8 wait for the hero, close the door, count down and place the boss. States
 * 9–201 belong to zone bosses 1 and 2, 300–301 to the zone-3 corner dash and 400 to the final
 * boss. States 20–28 play the defeat, the falling debris and the item drop. The fight's data sits
 * in file-scope globals beside the mob record, and each frame scales frameTime.dt by a speed
 * factor and restores it before returning.
 */
#include "game/actors/boss.h"

#include "engine/platform/timer.h"
#include "engine/util/random.h"
#include "engine/util/tools.h"
#include "game/actors/items.h"
#include "game/actors/mob.h"
#include "game/actors/mob_drawing.h"
#include "game/actors/mob_links.h"
#include "game/core/game.h"
#include "game/core/image_banks.h"
#include "game/core/sound_manager.h"
#include "game/core/sprite_recorder.h"
#include "game/world/room.h"

#include <cmath>

// Taken from the mob's health while in state 0; a health of 0 gives 64.
int bossMaxHealth;
float bossTargetX, bossTargetY;
// Grows while the boss glides, so each glide speeds up the longer it lasts; reset to 0 whenever a
// new target is set.
float bossMoveClock;
int bossRepeatCount;
int bossShieldLevel;
float bossShieldClock;
// game.runTime at state 2. bossFightTime is runTime minus this and is recomputed each frame until
// the defeat states.
int bossFightStart;
int bossFightTime;
int bossFightTimeShown;
float bossDebrisX, bossDebrisY, bossDebrisVX, bossDebrisVY;
// Shared by defeatPuffs and debrisFall, which never run in the same state.
float bossPuffClock;

namespace {


// Achievement indices.
constexpr int ACH_1CC = 1;
constexpr int ACH_END_GAME = 5;
constexpr int ACH_BOSS_RUSH = 10;
// Offset by variant - 1 in defeatStart: variant 1 unlocks 13 and 21, variant 3 unlocks 15 and 23.
constexpr int ACH_PERF_BOSS_1 = 13;
constexpr int ACH_SPEEDRUN = 18;
constexpr int ACH_NO_SECONDARY = 19;
constexpr int ACH_1CC_EXTRA = 20;
constexpr int ACH_BOSS1_EXTRA = 21;

constexpr int MUSIC_BOSS_KILLED = 6;

void unlock(int index)
{
    // Without the link, no unlock happens.
    if (mobLinks.unlockAchievement)
        mobLinks.unlockAchievement(index);
}

void unlockUnlessFailed(int index)
{
    // Unlocks when there is no failure check or the check answers 0.
    if (!(mobLinks.achievementIsFailed && mobLinks.achievementIsFailed(index)))
        unlock(index);
}

struct Corner {
    float x, y;
};
// Corners 0..3 run top-left, top-right, bottom-right, bottom-left, so each corner's neighbours are
// the index one above and one below it.
const Corner corners[4] = {{32, 32}, {146, 32}, {146, 130}, {32, 130}};

// The zone-3 boss dashes only along an edge: to one of the two corners next to where it stands.
int nextCorner(float x, float y)
{
    // Even odds between the two neighbours. For example, at (146, 130), which is corner 2, the
    // result is 1 or 3.
    const bool first = randomNext() % 100 < 50;
    if (x > 100)
        return y > 80 ? (first ? 1 : 3) : (first ? 0 : 2);
    return y > 80 ? (first ? 0 : 2) : (first ? 1 : 3);
}

void defeatStart(t_mob& boss, int variant)
{
    // A fight time of 0 or of 4000 and more earns nothing here.
    if (bossFightTime >= 1 && bossFightTime <= 3999)
        unlock(ACH_BOSS_RUSH);
    if (variant == 4) {
        playClockOn = 0;
        runClockOn = 0;
    }
    boss.state = 21;
    boss.timer = 0;
    soundManager.requestMusic(MUSIC_SILENCE, 2, 1);
    // Every other mob is killed, except doors and bosses.
    for (int i = 0; i < mobs.count; i++) {
        t_mob& m = mobs.list[i];
        if (&m != &boss && m.type != MOB_DOOR && m.type != MOB_BOSS)
            m.health = 0;
    }
    if (variant <= 3) {
        unlockUnlessFailed(ACH_PERF_BOSS_1 + variant - 1);
        unlockUnlessFailed(ACH_BOSS1_EXTRA + variant - 1);
    } else {
        // The end-game achievement is unconditional; the run-dependent ones still pass the failure
        // check.
        unlock(ACH_END_GAME);
        unlockUnlessFailed(ACH_1CC);
        unlockUnlessFailed(ACH_1CC_EXTRA);
        unlockUnlessFailed(ACH_SPEEDRUN);
        unlockUnlessFailed(ACH_NO_SECONDARY);
    }
}

void defeatPuffs(const t_mob& boss)
{
    // Paces the puffs at one per 0.025 s, each at a random point in a 64×32 box starting 20 below
    // the boss's y. A quarter of the puffs also play a sound.
    if (!tools.countDownDt(&bossPuffClock))
        return;
    bossPuffClock = 0.025f;
    const int dy = randomNext() % 32;
    const int dx = randomNext() % 64;
    addEffect(EFFECT_BLAST, int(boss.x) + dx, int(boss.y) + 20 + dy, 0);
    if (randomNext() % 4 == 0)
        soundManager.playSfx(sfx(1));
}

void debrisFall()
{
    // Position moves before velocity, with gravity 250 px/s². Launched from y 200 with vy -280, it
    // peaks about 157 px higher, after 1.12 s.
    const float dt = frameTime.dt;
    bossDebrisX += bossDebrisVX * dt;
    bossDebrisY += bossDebrisVY * dt;
    bossDebrisVY += 250 * dt;
    drawMiscImage(72, bossDebrisX, bossDebrisY, 0);
    if (tools.countDownDt(&bossPuffClock)) {
        bossPuffClock = 0.01f;
        const int dy = randomNext() % 16;
        const int dx = randomNext() % 16;
        addEffect(EFFECT_SMOKE, int(bossDebrisX) + dx, int(bossDebrisY) + dy, 0);
    }
}

// The final boss's shield takes the shots that reach its hull; its openings just swallow them.
void shieldAgainstShots(t_mob& boss)
{
    // Without both shot links, the loop doesn't run and shots pass freely.
    const int n = mobLinks.shotCount && mobLinks.readShot ? mobLinks.shotCount() : 0;
    for (int i = 0; i < n; i++) {
        t_shotView s{};
        mobLinks.readShot(i, &s);
        // Only shots inside the 16-px column from boss.x - 24 to boss.x - 8 are tested.
        if (s.x < boss.x - 24 || s.x > boss.x - 8)
            continue;
        // The two 8-px bands at the hull's top and bottom end the shot without any effect.
        const bool opening = (s.y >= boss.y + 48 && s.y <= boss.y + 56) || (s.y >= boss.y && s.y <= boss.y + 8);
        if (opening) {
            if (mobLinks.endShot)
                mobLinks.endShot(i);
            continue;
        }
        // With the shield at 0, shots in the middle band are not ended here.
        if (bossShieldLevel == 0 || s.y < boss.y + 8 || s.y > boss.y + 48)
            continue;
        if (mobLinks.endShot)
            mobLinks.endShot(i);
        addEffect(EFFECT_BLAST, int(s.x), int(s.y), 0);
        // Only atomic power wears the shield down: twin shot takes 2 a hit, so 32 hits empty a
        // full shield of 64.
        if (heroHasItem(ITEM_ATOMIC_POWER)) {
            bossShieldLevel -= heroHasItem(ITEM_TWIN_SHOT) ? 2 : 1;
            if (bossShieldLevel < 0)
                bossShieldLevel = 0;
            soundManager.playSfx(sfx(14));
            bossShieldClock = 0;
            // A shield hit also wakes a boss still in state 0.
            if (boss.state == 0)
                boss.state = 1;
        }
    }
}

void drawFinalHull(const t_mob& boss, float total, bool shielded)
{
    t_sprite lower;
    lower.reset();
    lower.setImage(&bankBoss, 4);
    // The lower half sits at y 112; the upper half is the same image flipped at y 64, both 24 px
    // left of boss.x.
    lower.setPosition(boss.x - 24, 112);
    drawSprite(lower);
    t_sprite upper = lower;
    upper.setPosition(boss.x - 24, 64);
    upper.setFlipY(1);
    drawSprite(upper);
    if (!shielded || bossShieldLevel == 0)
        return;
    t_sprite shield;
    shield.reset();
    shield.setImage(&bankBoss, 5);
    shield.setAlignX(2);
    shield.setAlignY(0);
    // Maps shield level 0..64 onto an x scale of 0.15..1.0, pulsing by ±10 % with cos(40 · total).
    shield.setXScale(tools.interpolate(float(bossShieldLevel), 0, 64, 0.15f, 1.0f, 0) *
                     (1 + 0.1f * std::cos(40 * total)));
    shield.setPosition(boss.x - 19, boss.y + 8);
    drawSprite(shield);
}

void summonAndFans(t_mob& boss, float ratio, float k, bool lostHealth)
{
    // A hit with no fan in progress arms three fans and picks a new open row 0..4, always
    // different from the last one.
    if (lostHealth && boss.burstCount == 0) {
        boss.burstCount = 3;
        const int previous = boss.gapRow;
        do
            boss.gapRow = randomNext() % 5;
        while (boss.gapRow == previous);
    }
    // Below 90 % health, cube mobs are killed every frame. While no mob of type 9 is present, a
    // wave spawns every 10 s, larger below 70 % and 30 % health.
    if (ratio < 0.9f) {
        bool gunnerPresent = false;
        for (int i = 0; i < mobs.count; i++) {
            if (mobs.list[i].type == MOB_CUBE)
                mobs.list[i].health = 0;
            gunnerPresent |= mobs.list[i].type == 9;
        }
        if (!gunnerPresent && tools.countDownDt(&boss.summonTimer)) {
            boss.summonTimer = 10;
            mobs.spawn(9, 128, 40, 0);
            if (ratio < 0.7f)
                mobs.spawn(9, 32, 40, 0);
            if (ratio < 0.3f) {
                t_mob* hopper = mobs.spawn(11, 32, 40, 0);
                if (hopper) {
                    hopper->state = 3;
                    hopper->vx = 104;
                }
            }
        }
    }
    if (boss.burstCount == 0 || !tools.countDownDt(&boss.burstTimer))
        return;
    boss.burstCount--;
    // Fans are 0.25/k s apart, with 0.85 s after the last. For example, at k = 1.25, vx =
    // int(-46.875) = -46 and the gap is 0.2 s.
    boss.burstTimer = boss.burstCount ? 0.25f / k : 0.85f;
    const int vx = int(-30 * k * k);
    const int x = int(boss.x);
    const int Y = int(boss.y + 32);
    const int gap = boss.gapRow;
    // Six rows from Y + 16 up to Y - 24; the fan leaves two neighbouring rows open.
    for (int row = 0; row < 6; row++)
        if (gap != row && gap != row - 1)
            spawnBossShot(x, Y + 16 - 8 * row, vx, 0);
    spawnBossShot(x, Y, vx, -35);
    // The block spawns at row gap + 1's height.
    t_mob* chunk = mobs.spawn(MOB_BOSS_BLOCK, x, Y + 8 - 8 * gap, 0);
    if (chunk)
        chunk->vx = float(vx);
}

// The boss's hit boxes: the shot test is run with the boss moved to each box in turn.
void hitBoxes(t_mob& boss, int variant)
{
    // The real position is saved and put back after all boxes are tested.
    const float x = boss.x, y = boss.y;
    auto at = [&](float bx, float by) {
        boss.x = bx;
        boss.y = by;
        boss.checkShots();
    };
    switch (variant) {
    case 1:
        at(x, y + 16);
        at(x + 24, y + 32);
        at(x + 16, y + 16);
        break;
    case 2:
        at(x + 8, y + 8);
        at(x, y + 24);
        at(x + 8, y + 40);
        at(x + 16, y + 24);
        break;
    case 3:
        for (int i = 0; i < 3; i++)
            for (int j = 0; j < 3; j++)
                at(x + 8 + 16 * float(i), y + 8 + 16 * float(j));
        break;
    default:
        for (int col = 0; col < 2; col++)
            for (float dy : {0.0f, 16.0f, 24.0f, 32.0f})
                at(x + 16 * float(col), y + dy);
        break;
    }
    boss.x = x;
    boss.y = y;
}

} // namespace

int bossVariant(int roomItem)
{
    // Any other item, 0 included, gives the final boss.
    return roomItem == 13 ? 1 : roomItem == 14 ? 2 : roomItem == 15 ? 3 : 4;
}

void spawnBossShot(int x, int y, int vx, int vy)
{
    t_mob* shot = mobs.spawn(MOB_BOSS_SHOT, x, y, 0);
    // With the mob list full, nothing spawns and no sound plays.
    if (!shot)
        return;
    shot->dir = 0;
    shot->vx = float(vx);
    shot->vy = float(vy);
    soundManager.playSfx(sfx(12));
}

void t_mob::updateBoss()
{
    // Returns before dt is scaled, so the frame's dt stays untouched while the editor is open.
    if (editorActive())
        return;
    const int variant = bossVariant(currentRoom.itemId);
    if (state == 0 || bossMaxHealth == 0)
        bossMaxHealth = health ? health : 64;
    const float ratio = float(health) / float(bossMaxHealth);
    const bool defeat = state >= 20 && state <= 29;
    // Speed factor: variant 2 goes from 1 at full health to 3 at none, the others from 1 to 1.5.
    // At ratio 0.25, variant 2 gets 2.5 and the others 1.375.
    float k = variant == 2 ? 1 + (1 - ratio) * 2 : 1 + (1 - ratio) * 0.5f;
    if (defeat || k < 1)
        k = 1;
    const float frameDt = frameTime.dt;
    // Every timer, countdown and approach below runs on the scaled dt. Any new return must restore
    // frameDt first.
    frameTime.dt *= k;
    const float dt = frameTime.dt;

    // The final boss stays pinned outside the defeat states, and a hero above y 100 is pushed back
    // to x 128.
    if (variant == 4 && !(state >= 20 && state <= 30)) {
        x = 174;
        y = 64;
        if (heroY() < 100 && heroX() > 128 && mobLinks.setHeroX)
            mobLinks.setHeroX(128);
    }
    // The bar runs 0..15 with integer division: health 32 of 64 gives 7.
    if (state >= 3 && mobLinks.setBossBar)
        mobLinks.setBossBar(health * 15 / bossMaxHealth);
    if (state == 0) {
        bossShieldLevel = 64;
        // A zone boss whose item the hero already owns stays in state 0. The final boss leaves
        // state 0 through shieldAgainstShots.
        if (variant <= 3 && !playerOwnsItem(currentRoom.itemId))
            state = 1;
    }
    if (state >= 2) {
        // Set every frame from state 2 on. The fight time freezes only during states 20..29.
        bossFightTimeShown = 1;
        if (!defeat)
            bossFightTime = game.runTime - bossFightStart;
    }

    // Each state sets these flags, and the shared drawing, gliding, hit test and beams after the
    // switch act on them.
    bool drawn = false, shootable = false, gliding = false;
    int beams = 0;  // 1: one beam from (x + 8, y + 24); 2: two from x - 8
    switch (state) {
    case 1:
        if (heroX() > 64 && heroY() < 138) {
            state = 2;
            timer = 0;
        }
        break;
    case 2:
        bossFightStart = game.runTime;
        bossFightTime = 0;
        // The door closes behind the hero: at (216, 168) in zone 3, otherwise at (16, 104).
        if (variant == 3)
            mobs.spawn(MOB_DOOR, 216, 168, 0);
        else
            mobs.spawn(MOB_DOOR, 16, 104, 0);
        state = 3;
        break;
    case 3: case 4: case 5: case 6:
        soundManager.requestMusic(MUSIC_SILENCE, 2, 1);
        // Each tick plays the sound and rearms 0.75 s, walking from state 3 to state 7.
        if (tools.countDownDt(&timer)) {
            soundManager.playSfx(sfx(16));
            timer = 0.75f;
            state++;
        }
        break;
    case 7:
        timer += dt;
        if (timer > 1.5f) {
            soundManager.requestMusic(MUSIC_BOSS, 2, 1);
            state = 8;
        }
        break;
    case 8:
        bossMoveClock = 0;
        // Zone bosses 1 and 2 glide up from below the screen to y 80. Zone 3 drops in from y -80
        // to corner 2, and the final boss starts at state 400.
        if (variant <= 2) {
            x = 170;
            y = 200;
            bossTargetX = 170;
            bossTargetY = 80;
            state = 9;
        } else if (variant == 3) {
            x = 146;
            y = -80;
            bossTargetX = 146;
            bossTargetY = 130;
            state = 301;
        } else {
            x = 174;
            y = 64;
            state = 400;
        }
        break;
    case 9:
        drawn = shootable = gliding = true;
        // Waits for an exact match with the target, which the glide reaches.
        if (y == bossTargetY) {
            timer = 0;
            bossRepeatCount = 0;
            if (variant == 1) {
                state = 100;
            } else {
                state = 200;
                // Starting at 0.26 keeps state 200's beams off until 0.75 s.
                timer = 0.26f;
            }
        }
        break;
    case 100:
        drawn = shootable = gliding = true;
        // Picks 3 to 6 stops, and picks again on each return from state 110, which leaves the
        // count at 0.
        if (bossRepeatCount == 0)
            bossRepeatCount = 3 + randomNext() % 4;
        if (y == bossTargetY) {
            beams = 1;
            timer += dt;
            if (timer > 1) {
                timer = 0;
                bossMoveClock = 0;
                // Each stop fires the beam for 1 s, then swaps the target between 80 and 112.
                bossTargetY = bossTargetY < 82 ? 112 : 80;
                if (--bossRepeatCount == 0) {
                    state = 110;
                    timer = 0;
                    dir = 1;
                    bossRepeatCount = 12;
                }
            }
        }
        break;
    case 110:
        drawn = shootable = true;
        // Bobs between 80 and 120, with vy capped at ±20.
        vy += dt * 120 * float(dir);
        y += dt * vy;
        if (y > 120)
            dir = -1;
        if (y < 80)
            dir = 1;
        vy = tools.clamp(vy, -20, 20);
        if (tools.countDownDt(&timer)) {
            timer = 0.85f;
            // Fires 12 shots, 0.85 s apart, at speed -50k, then goes back to state 100.
            fire(int(x + 16), int(y + 40), int(-50 * k), 0);
            if (--bossRepeatCount == 0) {
                state = 100;
                bossTargetY = 80;
                timer = 0;
            }
        }
        break;
    case 200:
        drawn = shootable = true;
        timer += dt;
        // Within each 1-s cycle, the beams are on for the first and last quarter.
        if (timer < 0.25f || timer > 0.75f)
            beams = 2;
        if (timer > 1) {
            state = 201;
            // Heads away from the nearer end: above 80, it moves up to 36; otherwise it moves down
            // to 100.
            dir = y > 80 ? -1 : 1;
            bossTargetY = y;
            timer = 0;
        }
        break;
    case 201: {
        drawn = shootable = gliding = true;
        beams = 2;
        const float end = dir == -1 ? 36.0f : 100.0f;
        // The target moves 10 px/s at k = 1, so 80 to 36 takes 4.4 s, after which the boss waits 1
        // s at the end.
        bossTargetY += 10 * dt * float(dir);
        if ((dir == -1 && bossTargetY <= end) || (dir == 1 && bossTargetY >= end)) {
            bossTargetY = end;
            timer += dt;
            if (timer > 1) {
                state = 200;
                timer = 0;
            }
        }
        break;
    }
    case 300:
    case 301: {
        drawn = shootable = true;
        if (state == 300) {
            timer += dt;
            if (timer > 1.5f) {
                timer = 0;
                state = 301;
                const Corner& c = corners[nextCorner(x, y)];
                bossTargetX = c.x;
                bossTargetY = c.y;
                fireAimed(int(x + 24), int(y + 24), 40);
            }
        } else {
            // The dash speeds up: timer grows 10 per second up to 4, and the step is 80 · dt ·
            // timer, so the top speed is 320 px/s.
            timer = timer + 10 * dt < 4 ? timer + 10 * dt : 4;
            const float step = 80 * dt * timer;
            x = tools.approachLinear(x, bossTargetX, step);
            y = tools.approachLinear(y, bossTargetY, step);
            if (x == bossTargetX && y == bossTargetY) {
                soundManager.playSfx(sfx(18));
                timer = 0;
                state = 300;
            }
        }
        // The contact box is tested 5 px to the right and then shifted back. The flag 0x10 has the
        // same value as RUN_HIT_BY_BOSS_3.
        x += 5;
        const int hit = touchPlayerBox(53, 60, 2);
        x -= 5;
        if (hit)
            addHeroStateFlags(0x10);
        break;
    }
    case 400:
        drawn = shootable = true;
        // While the shield is 16 or more, one rocket per second flies left from one of six
        // heights, y + 40 down to y.
        if (tools.countDownDt(&timer) && bossShieldLevel >= 16) {
            timer = 1;
            t_mob* shot = mobs.spawn(MOB_ROCKET, int(x), int(y + 40 - 8 * float(randomNext() % 6)), 0);
            if (shot) {
                shot->dir = -1;
                shot->vx = -80;
            }
            soundManager.playSfx(sfx(13));
        }
        break;
    case 20:
        // Moves on to state 21, so defeatStart runs once.
        defeatStart(*this, variant);
        break;
    case 21:
        if (variant == 4) {
            playClockOn = 0;
            runClockOn = 0;
        }
        drawn = tools.blink(0.1f, 0.5f);
        timer += dt;
        if (variant != 4) {
            // Zone bosses sink 20 px/s after 2 s; the final boss waits 4 s, then jumps to state
            // 28.
            if (timer > 2)
                y += 20 * dt;
            if (y > 200)
                state = 22;
        } else if (timer > 4) {
            y = 200;
            soundManager.requestMusic(MUSIC_BOSS_KILLED, 3, 0);
            timer = 0;
            state = 28;
        }
        defeatPuffs(*this);
        break;
    case 22:
        bossDebrisX = variant == 2 ? 166 : variant == 3 ? x + 16 : 198;
        bossDebrisY = 200;
        bossDebrisVX = variant == 3 ? 0 : -50;
        bossDebrisVY = -280;
        soundManager.playSfx(sfx(13));
        state = 23;
        break;
    case 23: {
        debrisFall();
        const float floorY = variant == 3 ? 168.0f : 136.0f;
        if (bossDebrisY > floorY && bossDebrisVY > 0) {
            bossDebrisY = floorY;
            // Snaps down to a multiple of 8: 166 becomes 160.
            bossDebrisX = 8 * std::trunc(bossDebrisX / 8);
            mobs.spawn(MOB_ITEM_CONTAINER, int(bossDebrisX), int(bossDebrisY), 0);
            soundManager.playSfx(sfx(18));
            timer = 0;
            state = 24;
        }
        break;
    }
    case 24:
        // Waits until the hero has picked up the dropped item.
        if (playerOwnsItem(currentRoom.itemId)) {
            timer += dt;
            if (timer > 0.1f) {
                soundManager.requestMusic(MUSIC_BOSS_KILLED, 3, 0);
                health = 0;
                state = 0;
            }
        }
        break;
    case 28:
        if (mobLinks.freezeHero)
            mobLinks.freezeHero();
        playClockOn = 0;
        runClockOn = 0;
        soundManager.requestMusic(MUSIC_SILENCE, 1, 1);
        timer += dt;
        if (timer > 5) {
            // Restores dt itself, because this return skips the restore at the end.
            frameTime.dt = frameDt;
            if (mobLinks.startEnding)
                mobLinks.startEnding();
            return;
        }
        break;
    default:
        break;
    }

    if (variant == 4) {
        if (state < 20)
            drawn = true;
        if (health > 1) {
            bossShieldClock += dt;
            // Regains 12 every 3 s up to 64, so an empty shield is full again after 18 s. At
            // health 1 or less, the shield is neither drawn nor blocking.
            if (bossShieldClock > 3) {
                bossShieldLevel = bossShieldLevel + 12 > 64 ? 64 : bossShieldLevel + 12;
                bossShieldClock = 0;
            }
        }
        drawFinalHull(*this, frameTime.total, health > 1);
        if (health > 1)
            shieldAgainstShots(*this);
    }
    if (gliding) {
        bossMoveClock += dt;
        x = tools.approach(x, bossTargetX, 10 * bossMoveClock, 0.01f);
        y = tools.approach(y, bossTargetY, 10 * bossMoveClock, 0.01f);
    }
    if (drawn) {
        t_sprite s;
        s.reset();
        s.setImage(&bankBoss, variant - 1);
        s.setPosition(x, y);
        drawSprite(s);
    }
    if (shootable) {
        // Health is compared before and after the hit test, so summonAndFans knows whether a hit
        // landed this frame.
        const int before = health;
        hitBoxes(*this, variant);
        if (variant == 4 && state == 400)
            summonAndFans(*this, ratio, k, health < before);
    }
    if (beams == 1 && traceLaserBeam(this, int(x + 8), int(y + 24), -1, 0, 0))
        addHeroStateFlags(0x4);
    if (beams == 2) {
        const int a = traceLaserBeam(this, int(x - 8), int(y + 6), -1, 0, 0);
        const int b = traceLaserBeam(this, int(x - 8), int(y + 46), -1, 0, 0);
        if (a || b)
            addHeroStateFlags(0x8);
    }
    frameTime.dt = frameDt;
}
