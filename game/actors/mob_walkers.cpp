// Enemies that walk, fly or hop about the room.
#include "game/actors/mob.h"

#include "engine/platform/timer.h"
#include "engine/util/random.h"
#include "engine/util/tools.h"
#include "game/actors/mob_drawing.h"
#include "game/actors/mob_links.h"
#include "game/core/sound_manager.h"
#include "game/core/sprite_recorder.h"

#include <cmath>

namespace {

struct Heading {
    float vx, vy;
};
// Eight headings, clockwise from straight up (negative vy); diagonals use 15 on each axis, close
// to the straight speed of 20.
const Heading droneHeadings[8] = {{0, -20}, {15, -15}, {20, 0},  {15, 15},
                                  {0, 20},  {-15, 15}, {-20, 0}, {-15, -15}};

// Picks a random heading and also snaps the position to whole pixels.
void newHeading(t_mob& m)
{
    const Heading& h = droneHeadings[randomNext() % 8];
    m.vx = h.vx;
    m.vy = h.vy;
    m.x = float(int(m.x));
    m.y = float(int(m.y));
}

// Flies straight and bounces off a margin inside the room.
void fly(t_mob& m)
{
    const float dt = frameTime.dt;
    m.x += m.vx * dt;
    m.y += m.vy * dt;
    // Past a margin the speed on that axis is set to 20 pointing back in, so a diagonal heading
    // keeps its other axis.
    if (m.x < 8)
        m.vx = 20;
    if (m.x > 230)
        m.vx = -20;
    if (m.y < 24)
        m.vy = 20;
    if (m.y > 170)
        m.vy = -20;
}

void drawBody(const t_mob& m, int image, int skinFrame, float x, float y, int flip)
{
    if (m.hasCustomSkin(-1))
        drawSkinFrame(m.type, skinFrame, x, y, flip);
    else
        drawMiscImage(image, x, y, flip);
}

// The crawler's walk: turn where the way ends, and step on (also in the frame of the turn).
void crawl(t_mob& m, float speed)
{
    if (walkerBlocked(m, m.dir))
        m.dir = -m.dir;
    m.x += speed * float(m.dir) * frameTime.dt;
}

bool heroInFront(const t_mob& m)
{
    const float hx = heroX(), hy = heroY();
    // The hero counts as in front when within 12 pixels vertically and on the side dir faces.
    return m.y - 12 < hy && hy < m.y + 12 && ((m.dir == 1 && m.x < hx) || (m.dir == -1 && m.x > hx));
}

// The walk, turn and fire cycle both soldiers share; returns the frame to draw.
int soldierStep(t_mob& m, float walkRate, bool canFire, float fireHold, void (*shoot)(t_mob&))
{
    // States: 0 walks at 30 px/s with frames 0 and 1, 1 pauses 0.5 s then turns, 2 holds firing
    // frame 2 for fireHold seconds, 3 lasts one frame and returns to walking.
    const float dt = frameTime.dt;
    int frame = 0;
    if (m.state == 0) {
        if (walkerBlocked(m, m.dir)) {
            m.state = 1;
            m.timer = 0.5f;
        } else {
            m.x += 30 * float(m.dir) * dt;
            frame = int(frameTime.total * walkRate) % 2;
        }
    } else if (m.state == 1) {
        if (tools.countDownDt(&m.timer)) {
            m.dir = -m.dir;
            m.state = 0;
        }
    }
    // The fire test runs in every state but 2, so a pause can be cut short, and from state 3 a
    // soldier can fire again at once.
    if (canFire && m.state != 2 && heroDeathTimer() == 0 && heroInFront(m)) {
        m.timer = 0;
        m.state = 2;
        shoot(m);
        soundManager.playSfx(sfx(13));
    }
    if (m.state == 3) {
        m.state = 0;
    } else if (m.state == 2) {
        frame = 2;
        m.timer += dt;
        if (m.timer > fireHold)
            m.state = 3;
    }
    return frame;
}

// Facing right, shots start 8 pixels to the right of x.
int muzzleX(const t_mob& m) { return m.dir == 1 ? int(m.x) + 8 : int(m.x); }

} // namespace

void t_mob::updateDrone()
{
    checkShots();
    touchPlayer();
    // A new heading every 1.5 s.
    if (tools.countDownDt(&timer)) {
        timer = 1.5f;
        newHeading(*this);
    }
    fly(*this);
    drawBody(*this, 115 + walkFrame4(), tools.blink(0.5f, 0.5f), x, y, vx < 0);
}

void t_mob::updateFlyingGunner()
{
    checkShots();
    touchPlayer();
    // Every 2 s while the world runs: a new heading and an aimed shot at 40 px/s from 8 pixels
    // into the body.
    if (worldRuns() && tools.countDownDt(&timer)) {
        timer = 2;
        newHeading(*this);
        fireAimed(int(x) + 8, int(y) + 8, 40);
    }
    fly(*this);
    drawBody(*this, 150 + tools.blink(0.15f, 0.5f), tools.blink(0.5f, 0.5f), x, y, vx < 0);
}

void t_mob::updateGunner()
{
    checkShots();
    const int b = tools.blink(0.3f, 0.5f);
    drawBody(*this, 118 + b, b, x, y, 0);
    // Stays in place and fires an aimed shot every 1.35 s; it does not call touchPlayer.
    timer += frameTime.dt;
    if (timer > 1.35f) {
        fireAimed(int(x + 8), int(y + 12), 40);
        timer = 0;
    }
}

void t_mob::updateCrawler()
{
    checkShots();
    touchPlayer();
    crawl(*this, 20);
    drawBody(*this, 78 + walkFrame4(), tools.blink(0.35f, 0.5f), x, y, dir != 1);
}

void t_mob::updateCharger()
{
    // A hit turns it toward the hero and sets a charge at 80 px/s; a wall drops it back to 20 and
    // turns it. vx holds the speed, dir the sign.
    if (checkShots()) {
        vx = 80;
        dir = x > heroX() ? -1 : 1;
    }
    touchPlayer();
    if (vx == 0)
        vx = 20;
    if (walkerBlocked(*this, dir)) {
        dir = -dir;
        vx = 20;
    }
    x += vx * float(dir) * frameTime.dt;
    drawBody(*this, 215 + int(frameTime.total * 8) % 3, tools.blink(vx == 80 ? 0.1f : 0.35f, 0.5f), x, y,
             dir == -1);
}

void t_mob::updateChaser()
{
    checkShots();
    touchPlayer();
    const float hx = heroX();
    // Within 8 pixels of the hero's x on either side dir is 0 and it stands.
    dir = x > hx + 8 ? -1 : x < hx - 8 ? 1 : 0;
    const bool blocked = dir != 0 && walkerBlocked(*this, dir);
    if (dir != 0 && !blocked)
        x += 20 * float(dir) * frameTime.dt;
    int b = tools.blink(0.3f, 0.5f);
    // Standing or blocked, the frame is 0 or 2, so the skin frame b % 2 stays 0.
    if (blocked || dir == 0)
        b *= 2;
    drawBody(*this, 212 + b, b % 2, x, y, dir == -1);
}

void t_mob::updateVerticalGunner()
{
    checkShots();
    touchPlayer();
    crawl(*this, 35);
    if (worldRuns() && tools.countDownDt(&timer)) {
        timer = 0.5f;
        const float hx = heroX(), hy = heroY();
        // Every 0.5 s, if within 40 pixels horizontally, it fires at 60 px/s up or down toward the
        // hero with a small random sideways speed.
        if (std::fabs(x - hx) < 40) {
            if (y - 8 > hy)
                fire(int(x + 8), int(y + 2), randomNext() % 16 - 8, -60);
            if (y + 8 < hy)
                fire(int(x + 8), int(y + 2), randomNext() % 16 - 8, 60);
        }
    }
    const int d = int(frameTime.total * 6) % 2;
    drawBody(*this, 194 + d, d, x, y, dir != 1);
}

void t_mob::updateRocketSoldier()
{
    checkShots();
    // Rockets only while the world runs; the firing pose lasts 1.2 s.
    const int frame = soldierStep(*this, 4, worldRuns(), 1.2f, [](t_mob& m) {
        t_mob* rocket = mobs.spawn(MOB_ROCKET, muzzleX(m), int(m.y), 0);
        if (rocket) {
            rocket->vx = 80 * float(m.dir);
            rocket->dir = m.dir;
        }
    });
    if (hasCustomSkin(-1))
        drawSkinFrame(type, frame, x, y, dir == -1);
    else
        drawMiscImage(139 + frame, x, y - 2, dir == -1);
}

void t_mob::updateFlameSoldier()
{
    checkShots();
    const bool inReach = std::fabs(heroX() - x) < 95;
    // Flames fire whenever the hero is within 95 pixels and in front; the 0.05 s hold lets it fire
    // again almost every frame, giving a stream with random vy.
    const int frame = soldierStep(*this, 6, inReach, 0.05f, [](t_mob& m) {
        t_mob* flame = mobs.spawn(MOB_FLAME, muzzleX(m), int(m.y + 2), 0);
        if (flame) {
            flame->vx = 140 * float(m.dir);
            flame->vy = float(randomNext() % 20 - 10);
            flame->dir = m.dir;
        }
    });
    drawBody(*this, 191 + frame, frame, x, y, dir == -1);
}

void t_mob::updateHopper()
{
    const float dt = frameTime.dt;
    checkShots();
    touchPlayer();
    // States: 0 walks at 40 px/s, 1 and 2 crouch before a jump up or a drop, 3 and 4 are in the
    // air; vx holds the landing y from the choice until landing.
    if (state == 0) {
        tools.countDownDt(&timer);
        bool turned = false;
        if (walkerBlocked(*this, dir)) {
            dir = -dir;
            turned = true;
        }
        // A choice is made only when x is a multiple of 16 and the timer is out; setting timer to
        // 0.1 keeps it from choosing twice on the same spot.
        if (timer == 0 && int(x) % 16 == 0) {
            timer = 0.1f;
            const int choice = randomNext() % 4;
            const int column = int(x * 0.125f);
            // One chance in four to jump up: the cell two rows above must be solid with an empty
            // cell above it, and the landing is 32 pixels higher.
            if (choice == 1 && y > 32 && cellAt(column, int(y * 0.125f - 2)) == 1 &&
                cellAt(column, int(y * 0.125f - 3)) == 0) {
                state = 1;
                vx = y - 32;
                timer = 0;
            } else if (choice == 2 && y < 160 && cellAt(column, int(y * 0.125f + 6)) == 1 &&
                       cellAt(column, int(y * 0.125f + 5)) == 0) {
                // The drop needs a solid cell six rows down under an empty one, and lands 32
                // pixels lower.
                state = 2;
                vx = y + 32;
                timer = 0;
            }
        }
        if (!turned)
            x += 40 * float(dir) * dt;
    } else if (state == 1 || state == 2) {
        timer += dt;
        if (timer > 0.25f) {
            // A jump up starts at -160 under gravity 320, peaking 40 pixels up after 0.5 s, enough
            // to clear 32; a drop first rises only 10 pixels.
            vy = state == 1 ? -160.0f : -80.0f;
            state += 2;
        }
    } else if (state == 3 || state == 4) {
        y += vy * dt;
        vy += 320 * dt;
        // Lands only while falling and once past the target y, then snaps to it.
        if (vy > 0 && y > vx) {
            y = vx;
            state = 0;
        }
    }
    int image = 158 + walkFrame4(), skinFrame = tools.blink(0.15f, 0.5f);
    if (state == 1 || state == 2) {
        image = 161;
        skinFrame = 0;
    } else if (state == 3 || state == 4) {
        image = 159;
        skinFrame = 2;
    }
    drawBody(*this, image, skinFrame, x, y, dir != 1);
}

void t_mob::updateMedic()
{
    checkShots();
    const float hx = heroX(), hy = heroY();
    const int hp = mobLinks.heroHp ? mobLinks.heroHp() : 0;
    const int maxHp = mobLinks.heroMaxHp ? mobLinks.heroMaxHp() : 0;
    // It wants to heal only on exactly the hero's y and while hp is below max; with either hook
    // unset both read 0, so it never does.
    const bool wantsToHeal = y == hy && hp < maxHp;
    bool stands = false;
    if (wantsToHeal) {
        if (x > hx + 8)
            dir = -1;
        else if (x < hx - 8)
            dir = 1;
        else
            stands = true;
    }
    if (!stands) {
        // Its floor must be plain floor: it keeps off ladders and harmful ground.
        const float c = x * 0.125f, r = y * 0.125f;
        const int column = dir == 1 ? int(c + 2) : int(c);
        // A solid cell at body height ahead or a floor cell that isn't 1 blocks it; blocked on its
        // way to heal, it waits rather than turning.
        const bool blocked = cellAt(column, int(r + 1)) == 1 || cellAt(column, int(r + 2)) != 1;
        if (!blocked)
            x += 20 * float(dir) * frameTime.dt;
        else if (!wantsToHeal)
            dir = -dir;
    }
    const bool healing = wantsToHeal && std::fabs(x - hx) < 8;
    // Within 8 pixels it heals 1 hp every 0.5 s, capped at max.
    if (healing && tools.countDownDt(&timer)) {
        timer = 0.5f;
        if (mobLinks.setHeroHp)
            mobLinks.setHeroHp(hp + 1 < maxHp ? hp + 1 : maxHp);
        soundManager.playSfx(sfx(10));
        addHeroStateFlags(0x100);
    }
    // The bob moves only the default image; skins draw at y.
    const float bob = y - 1 - 0.5f * std::cos(5 * frameTime.total);
    const int glow = tools.blink(0.25f, 0.5f);
    if (hasCustomSkin(-1))
        drawSkinFrame(type, healing ? (glow ? 2 : 0) : tools.blink(0.35f, 0.5f), x, y, dir == -1);
    else
        drawMiscImage(healing ? 228 + glow : 227, x, bob, dir == -1);
}
