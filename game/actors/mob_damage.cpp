/*
 * Settles the hits between mobs and the hero. A mob tests the hero's shots against its own
 * 16-pixel box. Contact with the hero goes through a fixed box or a widened one, and the widened
 * one can be deflected by the force field. The laser beam walks the room cell by cell. Every
 * outside part is reached through mobLinks, and a call is skipped when its link is null. Contact
 * does nothing while the hero's hurt timer runs or while the editor holds the world still.
 */
#include "game/actors/mob.h"

#include "engine/platform/timer.h"
#include "engine/util/random.h"
#include "engine/util/tools.h"
#include "game/actors/items.h"
#include "game/actors/mob_drawing.h"
#include "game/actors/mob_links.h"
#include "game/core/sound_manager.h"
#include "game/world/character.h"
#include "game/world/map.h"
#include "game/world/room.h"

namespace {

constexpr int SFX_HIT = 13;         // "snd_14"
constexpr int SFX_LASER = 19;       // "snd_20"
constexpr int SFX_DEFLECTED = 20;   // "snd_21"

// No contact while the hero is still hurt, nor while the editor holds the world still.
bool contactBlocked() { return heroHurtTimer() != 0 || !worldRuns(); }

void hurtHero(int damage, const char* killer)
{
    if (mobLinks.hurtHero)
        mobLinks.hurtHero(damage, killer);
}

} // namespace

int t_mob::checkShots()
{
    // Both links must be set; otherwise the mob sees no shots at all.
    const int n = mobLinks.shotCount && mobLinks.readShot ? mobLinks.shotCount() : 0;
    for (int i = 0; i < n; i++) {
        t_shotView s{};
        mobLinks.readShot(i, &s);
        int top = 0, bottom = 0, reach = 0;
        // A growing shot stretches the vertical test. With aux 1, top is -16 and bottom is 16, so
        // shots from y-16 to y+32 hit.
        if (s.type == SHOT_GROWING) {
            top = int(-8 - 8 * s.aux);
            bottom = int(8 * s.aux + 8);
        }
        // A laser hit box reaches back to the left of the mob by its width, which is carried in
        // speed.
        if (s.type == SHOT_LASER_BOX)
            reach = int(s.speed);
        if (!(x - float(reach) <= s.x && s.x <= x + 16 && y + float(top) <= s.y && s.y <= y + 16 + float(bottom)))
            continue;

        // Laser hit boxes are not ended, so they stay in the list for later mobs' tests.
        if (s.type != SHOT_LASER_BOX && mobLinks.endShot)
            mobLinks.endShot(i);
        // The boss loses only 1 HP to a ring shot, whatever that shot's damage is.
        health -= type == MOB_BOSS && s.type == SHOT_RING ? 1 : s.damage;
        const int r6 = randomNext() % 6;
        const int r8 = randomNext() % 8;
        int bx = int(s.x - 4), by = int(s.y - 3);
        // For these two shot types the blast sits on the mob instead of the shot point. The jitter
        // of 0..7 and 0..5 is added afterwards.
        if (s.type == SHOT_GROWING || s.type == SHOT_LASER_BOX) {
            bx = int(x + 4);
            by = int(y + 4);
        }
        addEffect(EFFECT_BLAST, bx + r8, by + r6, 0);
        soundManager.playSfx(SFX_HIT);
        // The boss is not removed here. It is held at 1 HP and put in state 20. If the room's item
        // is 13, 14 or 15 and the finishing shot was not a rocket, a laser hit box or a mine
        // respectively, one state-flag bit is added.
        if (type == MOB_BOSS && health <= 0) {
            health = 1;
            state = 20;
            const int item = currentRoom.itemId;
            if (item == 13 && s.type != SHOT_ROCKET)
                addHeroStateFlags(0x200);
            else if (item == 14 && s.type != SHOT_LASER_BOX)
                addHeroStateFlags(0x400);
            else if (item == 15 && s.type != SHOT_MINE)
                addHeroStateFlags(0x800);
        }
        // Only the first overlapping shot counts in each call.
        return 1;
    }
    return 0;
}

int t_mob::touchPlayer()
{
    if (contactBlocked())
        return 0;
    const float hx = heroX(), hy = heroY();
    // This is an open 24-pixel square around the hero's position, tested against the mob's
    // top-left corner.
    if (!(hx - 12 < x && x < hx + 12 && hy - 12 < y && y < hy + 12))
        return 0;
    hurtHero(1, killerName);
    // With KNIFE the mob also loses one HP per contact. A mob at 0 stays at 0.
    if (heroHasItem(ITEM_KNIFE) && health != 0)
        health--;
    return 1;
}

int t_mob::touchPlayerBox(int left, int top, int damage)
{
    if (contactBlocked())
        return 0;
    const float hx = heroX(), hy = heroY();
    // left and top widen the box to the left and upward. The right and bottom edges stay at 12, as
    // in touchPlayer.
    if (!(hx - float(left) < x && x < hx + 12 && hy - float(top) < y && y < hy + 12))
        return 0;
    if (type >= 0 && type < MOB_TYPE_COUNT && (mobTypes[type].flags & MOB_FORCE_FIELD)) {
        // Every contact with a force-field mob bumps the counter, even without the item. With
        // FORCE FIELD, counts 3, 7, 11 and so on are deflected. If the link is null the count is
        // 0, so nothing is ever deflected.
        const int hits = mobLinks.addForceFieldHit ? mobLinks.addForceFieldHit() : 0;
        if (heroHasItem(ITEM_FORCE_FIELD) && hits % 4 == 3) {
            soundManager.playSfx(SFX_DEFLECTED);
            // A deflected bullet goes back along its path with state 1. Any other force-field mob
            // gets health 0 and is removed after the passes.
            if (type == MOB_BULLET) {
                state = 1;
                vx = -vx;
                vy = -vy;
            } else {
                health = 0;
            }
            // A deflection does not count as a touch.
            return 0;
        }
    }
    // Negative damage codes replace the HP loss: -1 sets the blind timer to 10 and -2 sets the
    // kangaroo timer to 20.
    if (damage == -1) {
        if (mobLinks.setBlindTimer)
            mobLinks.setBlindTimer(10);
    } else if (damage == -2) {
        if (mobLinks.setKangarooTimer)
            mobLinks.setKangarooTimer(20);
    } else {
        hurtHero(damage, killerName);
    }
    return 1;
}

int t_mob::allowsSave() const
{
    switch (type) {
    case 1: case 4: case 12: case 13: case 14: case 18: case 20: case 21: case 28: case 29: case 34: case 36:
    case 37: case 38:
        return 1;
    case MOB_BULLET:
        return dir > 1;
    default:
        return 0;
    }
}

int t_mob::hasCustomSkin(int t) const
{
    // -1 stands for the mob's own type. An out-of-range type reports no skin.
    if (t == -1)
        t = type;
    return t >= 0 && t < MOB_TYPE_COUNT ? mobSkinFlags[t] : 0;
}

void t_mobs::setTypeSkin(int t, const char* fileName, int source)
{
    if (t < 0 || t >= MOB_TYPE_COUNT)
        return;
    // The file's frames go into the type's slots starting at skinFirst. The type is then flagged,
    // and the textures are refreshed so the new frames are used.
    currentCharacter.load(fileName, source, mobTypes[t].skinMask, mobTypes[t].skinFirst);
    mobSkinFlags[t] = 1;
    currentCharacter.refreshTextures();
}

int traceLaserBeam(t_mob* r, int x, int y, int d, int heroOwned, int spawnHitBox)
{
    const bool bright = tools.blink(0.1f, 0.5f);
    // The sound plays on frames where the hundredths of the total time are a multiple of 4.
    if (int(frameTime.total * 100) % 4 == 0)
        soundManager.playSfx(SFX_LASER);
    int result = 0;
    // The beam starts at the 8-pixel cell holding x, one cell further when facing right. For x 21,
    // d 1 gives g 24 and d -1 gives g 16.
    int g = ((d == 1 ? x + 8 : x) / 8) * 8;
    for (;;) {
        // The walk stops at the room's horizontal edge (0..255) or at a solid cell (value 1).
        if (g < 0 || g >= 256 || currentRoom.getCell(g / 8, y / 8) == 1)
            break;
        // A mob's beam is tested cell by cell. It is skipped while the hero's hurt timer runs or
        // while the world is held.
        if (!heroOwned && heroHurtTimer() == 0 && worldRuns()) {
            const float hx = heroX(), hy = heroY();
            if (hx - 8 < float(g) && float(g) < hx + 12 && hy - 6 < float(y) && float(y) < hy + 14) {
                if (mobLinks.hurtHero)
                    mobLinks.hurtHero(2, r ? r->killerName : nullptr);
                result = 1;
            }
        }
        drawMiscImage(bright ? 156 : 154, float(g), float(y), 0);
        g += 8 * d;
    }
    drawMiscImage(bright ? 155 : 153, float(x), float(y), 0);
    if (heroOwned && spawnHitBox && mobLinks.spawnLaserHitBox) {
        // The box runs from the start to the stopping cell plus one cell: x 20 and g 60 give left
        // 20 and width 48. It carries no damage when heroOwned is -1.
        const int left = x < g ? x : g;
        const int width = (g > x ? g - x : x - g) + 8;
        mobLinks.spawnLaserHitBox(left, y, width, heroOwned == -1);
    }
    return result;
}
