// Enemy projectiles, the turret that fires rockets, and the two ways enemies fire bullets.
#include "game/actors/mob.h"

#include "engine/platform/timer.h"
#include "engine/util/random.h"
#include "engine/util/tools.h"
#include "game/actors/mob_drawing.h"
#include "game/actors/mob_links.h"
#include "game/core/sound_manager.h"
#include "game/core/sprite_recorder.h"
#include "game/world/room.h"

#include <cmath>

namespace {

// True when the current room sits at the given room coordinates; the bullet uses it to pick which
// hero flag a hit adds.
bool inRoom(int rx, int ry) { return currentRoom.roomX == rx && currentRoom.roomY == ry; }

// Converts pixels to 8-pixel cells, so (20, 35) reads cell (2, 4); only cell value 1 counts as
// solid.
bool solidAt(float x, float y) { return cellAt(int(x * 0.125f), int(y * 0.125f)) == 1; }

} // namespace

// Aims at the hero's position plus 8 on each axis and splits speed into vx and vy by that angle;
// the sound plays only when a bullet was spawned.
void t_mob::fireAimed(int fx, int fy, int speed)
{
    const float angle = tools.angleOf(heroX() + 8 - float(fx), heroY() + 8 - float(fy));
    t_mob* b = mobs.spawn(MOB_BULLET, fx, fy, 0);
    if (!b)
        return;
    b->vx = std::cos(angle) * float(speed);
    b->vy = std::sin(angle) * float(speed);
    soundManager.playSfx(sfx(12));
}

// Returns the new bullet, or null when none could be spawned, so callers can change it afterwards,
// as the fire pot does with its type.
t_mob* t_mob::fire(int fx, int fy, int fvx, int fvy)
{
    t_mob* b = mobs.spawn(MOB_BULLET, fx, fy, 0);
    if (!b)
        return nullptr;
    b->vx = float(fvx);
    b->vy = float(fvy);
    soundManager.playSfx(sfx(12));
    return b;
}

void t_mob::updateBullet()
{
    const float dt = frameTime.dt;
    // Directions 2 and 3 wobble up and down by up to 8 pixels; the wobble is used only for the hit
    // test and drawing, never for the stored path.
    const bool cursed = dir == 2 || dir == 3;
    const float storedY = y;
    const float shownY = cursed ? y + 8 * std::cos(30 * frameTime.total) : y;
    if (state == 0) {
        // y is swapped for the shown height only for the touch test and restored at once, so the
        // movement below still follows the straight path.
        y = shownY;
        const int hit = touchPlayerBox(4, 4, dir == 3 ? -2 : dir == 2 ? -1 : 1);
        y = storedY;
        if (hit) {
            health = 0;
            if (inRoom(2, 4))
                addHeroStateFlags(0x4);
            if (inRoom(0, 2))
                addHeroStateFlags(0x10);
        }
    }
    x += vx * dt;
    y += vy * dt;
    if (x < 0 || x > 256 || y < 24 || y > 192)
        health = 0;
    const int image = dir == 3 ? 320 : dir == 2 ? 319 : 120 + tools.blink(0.3f, 0.5f);
    // shownY - storedY is the wobble offset, added to the already moved y.
    drawMiscImage(image, x, cursed ? shownY - storedY + y : y, 0);
}

void t_mob::updateGroundFire()
{
    const float dt = frameTime.dt;
    if (state == 0 && touchPlayerBox(4, 4, 1))
        health = 0;
    x += vx * dt;
    y += vy * dt;
    if (x < 1 || x > 248 || y < 24 || y > 180)
        health = 0;
    // The cell checked is one column ahead in the travel direction: fire at x 100 moving right
    // looks at column 13; a wall there, or no floor under it, puts it out.
    const int c = int(x * 0.125f) + (vx > 0 ? 1 : -1);
    const int r = int(y * 0.125f);
    if (cellAt(c, r) == 1 || cellAt(c, r + 1) == 0)
        health = 0;
    drawMiscImage(218 + int(frameTime.total * 32) % 3, x - 4, y + 2, 0);
}

void t_mob::updateEnemyRocket()
{
    const float dt = frameTime.dt;
    if (touchPlayerBox(4, 4, 2))
        health = 0;
    x += vx * dt;
    // The push has the sign of dir, the same sign the turret and rocket soldier give the starting
    // vx, so rockets gain 80 pixels per second of speed each second.
    vx += 80 * float(dir) * dt;
    if (solidAt(x, y))
        health = 0;
    if (dir == -1)
        drawMiscImage(142, x, y, 1);
    else
        drawMiscImage(142, x - 8, y, 0);
    // vy keeps the x of the last smoke puff.
    if (std::fabs(vy - x) > 6) {
        vy = x;
        addEffect(EFFECT_SMOKE, int(x + 4 - 8 * float(dir)), int(y + 4), 0);
    }
}

void t_mob::updateFlame()
{
    const float dt = frameTime.dt;
    if (touchPlayerBox(4, 4, 2))
        health = 0;
    x += vx * dt;
    y += vy * dt;
    if (solidAt(x, y))
        health = 0;
    timer += dt;
    // Frames 126 to 130 step every 0.1 s; at 0.25 s it shows 128, and past 0.6 s it dies.
    drawMiscImage(126 + tools.clampInt(int(timer * 10), 0, 4), x, y, 0);
    if (timer > 0.6f)
        health = 0;
}

namespace {

void moveBossProjectile(t_mob& m)
{
    const float dt = frameTime.dt;
    m.x += m.vx * dt;
    m.y += m.vy * dt;
    // vx drifts toward -240 at 100 per second whatever its start, so boss pieces curve away to the
    // left.
    m.vx = tools.approachLinear(m.vx, -240, 100 * dt);
    if (m.x < 0 || m.x > 256 || m.y < 24 || m.y > 180 || solidAt(m.x, m.y))
        m.health = 0;
    if (m.dir == 1)
        m.checkShots();
}

} // namespace

void t_mob::updateBossShot()
{
    if (state == 0 && touchPlayerBox(4, 4, 1)) {
        if (mobLinks.setWeaponLock)
            mobLinks.setWeaponLock(1);
        health = 0;
    }
    moveBossProjectile(*this);
    drawMiscImage(198 + randomNext() % 4, x, y, 0);
}

void t_mob::updateBossBlock()
{
    if (state == 0 && touchPlayer())
        health = 0;
    moveBossProjectile(*this);
    drawMiscImage(72, x, y, 0);
}

void t_mob::updateTurret()
{
    const float dt = frameTime.dt;
    checkShots();
    if (state == 0) {
        // State 0 stores the hero's current y in vx as the height to move to; the turret uses vx
        // for nothing else.
        vx = heroY();
        timer = 0;
        state = 1;
    } else if (state == 1) {
        dir = x > heroX() ? -1 : 1;
        timer += dt;
        y = tools.approachClamped(y, vx, 12, timer * 100);
        // Once it sits at that height and more than a second has passed, it returns to state 0 to
        // take a new target.
        if (y == vx && timer > 1)
            state = 0;
    }
    fireTimer += dt;
    if (fireTimer > 1.5f) {
        // Resetting to 1.0 rather than 0 spaces every shot after the first 0.5 s apart; the sound
        // plays even when no rocket spawned.
        fireTimer = 1.0f;
        t_mob* rocket = mobs.spawn(MOB_ROCKET, int(x), int(y), 0);
        if (rocket) {
            rocket->vx = 80 * float(dir);
            rocket->dir = dir;
        }
        soundManager.playSfx(sfx(13));
    }
    drawMiscImage(235, x - 8, y - 8, dir == -1);
}
