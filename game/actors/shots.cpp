/*
 * Spawns, moves, draws and retires the hero's shots in one fixed-size array. spawn appends a shot
 * with type-specific speed, life and damage taken from the hero's items and plays its sound.
 * update runs each live shot's per-type step, then packs the survivors to the front in their
 * original order. A shot is retired when its life is zero or below, which the steps cause on
 * expiry, on leaving the screen, or shortly after hitting a wall.
 */
#include "game/actors/shots.h"

#include "engine/platform/timer.h"
#include "engine/util/tools.h"
#include "game/actors/achievements.h"
#include "game/actors/actor_links.h"
#include "game/actors/effects.h"
#include "game/actors/items.h"
#include "game/actors/player.h"
#include "game/core/image_banks.h"
#include "game/core/sound_manager.h"
#include "game/core/sprite_recorder.h"
#include "game/world/map.h"
#include "game/world/room.h"

#include <cmath>
#include <cstring>

t_shots shots;

namespace {

constexpr int SFX_EXPLOSION = 0;  // "snd_1"
constexpr int SFX_SHOT = 1;       // "snd_2"
constexpr int SFX_ROCKET = 12;    // "snd_13"

// A straight shot at 400 px/s covers 60 px in 0.15 s, or 100 px with the sniper's 0.25 s.
constexpr float BASE_LIFE = 0.15f;
constexpr float SNIPER_LIFE = 0.25f;
constexpr float LONG_LIFE = 999;
constexpr float FREE_LIFE = 99;
// With updateHit taking 1.2 per update, a hit box survives one update and is gone after the
// second: 2, then 0.8, then -0.4.
constexpr float HIT_BOX_LIFE = 2.0f;
constexpr float FREE_SPEED = 80;
// A homing shot flies straight until its life is below this (its first quarter second).
constexpr float HOMING_STEER_LIFE = 98.75f;

int whole(float v) { return int(v); }

bool leftScreenX(const t_shot& s) { return s.x < 0 || s.x > 255; }
bool leftScreenXY(const t_shot& s) { return leftScreenX(s) || s.y < 32 || s.y > 192; }

// A shot whose point is inside a solid cell ends almost at once (a rocket still bursts).
bool hitWall(t_shot& s)
{
    if (currentRoom.getCell(whole(s.x * 0.125f), whole(s.y * 0.125f)) != CELL_SOLID)
        return false;
    // A life already below 0.01 is kept, so either way the countdown expires soon after.
    s.life = s.life < 0.01f ? s.life : 0.01f;
    return true;
}

void put(int image, float x, float y, int flip)
{
    t_sprite sp;
    sp.reset();
    sp.setImage(&bankMisc, image);
    sp.setFlipX(flip);
    sp.setPosition(x, y);
    drawSprite(sp);
}

void burst(const t_shot& s)
{
    effects.addBurst(whole(s.x), whole(s.y));
    soundManager.playSfx(SFX_EXPLOSION);
}

} // namespace

void t_shots::clear() { std::memset(this, 0, sizeof *this); }

t_shot* t_shots::spawn(int x, int y, int direction, int type)
{
    // At capacity nothing is spawned, and no flag or sound is set.
    if (count >= SHOTS_MAX)
        return nullptr;
    // Any non-main shot marks the run as having used an extra weapon.
    if (type != SHOT_MAIN)
        player.stateFlags |= RUN_USED_EXTRA;
    t_shot& s = list[count];
    s = t_shot{};
    s.x = float(x);
    s.y = float(y);
    s.direction = direction;
    s.life = BASE_LIFE;
    s.type = type;
    // These are defaults that the cases below may overwrite. The twin shot doubles damage and the
    // sniper lengthens life, and a growing shot doubles whichever life it got.
    s.damage = player.hasItem(ITEM_TWIN_SHOT - 1) ? 2 : 1;
    if (player.hasItem(ITEM_SNIPER - 1))
        s.life = SNIPER_LIFE;
    int sound = SFX_SHOT;
    switch (type) {
    case SHOT_ROCKET:
        s.speed = FREE_SPEED;
        s.aux = float(x);
        s.life = LONG_LIFE;
        s.damage = 8;
        sound = SFX_ROCKET;
        break;
    case SHOT_MINE:
        s.life = LONG_LIFE;
        s.damage = 8;
        break;
    case SHOT_GROW:
        s.damage = 2;
        s.aux = 0;
        s.life *= 2;
        break;
    case SHOT_RING: {
        s.damage = 2;
        s.life = FREE_LIFE;
        // Direction is an angle in degrees. For example, 90 gives speed 0 and aux 80, a shot
        // moving straight down since y grows downward.
        const float a = tools.degToRad(float(direction));
        s.speed = std::cos(a) * FREE_SPEED;
        s.aux = std::sin(a) * FREE_SPEED;
        break;
    }
    case SHOT_HOMING:
        s.damage = 2;
        s.life = FREE_LIFE;
        s.aux = 0;
        s.speed = direction == 1 ? FREE_SPEED : -FREE_SPEED;
        break;
    case SHOT_HIT_BOX:
        s.life = HIT_BOX_LIFE;
        sound = -1;
        break;
    default:
        break;
    }
    count++;
    if (sound >= 0)
        soundManager.playSfx(sound);
    // The pointer is into list and stays valid only until update packs the array.
    return &s;
}

void t_shots::update()
{
    for (int i = 0; i < count; i++) {
        t_shot& s = list[i];
        switch (s.type) {
        case SHOT_ROCKET: s.updateRocket(); break;
        case SHOT_MINE: s.updateWave(); break;
        case SHOT_GROW: s.updateGrow(); break;
        case SHOT_RING: s.updateFree(); break;
        case SHOT_HOMING: s.updateHoming(); break;
        case SHOT_HIT_BOX: s.updateHit(); break;
        default: s.updateStraight(); break;
        }
    }
    int kept = 0;
    // Packing keeps spawn order and clears the vacated slots.
    for (int i = 0; i < count; i++)
        if (list[i].life > 0)
            list[kept++] = list[i];
    for (int i = kept; i < count; i++)
        list[i] = t_shot{};
    count = kept;
}

void t_shot::updateStraight()
{
    // The shot moves before the life check, so on its last update it moves but is not drawn.
    x += float(direction) * 400 * frameTime.dt;
    if (tools.countDownDt(&life))
        return;
    if (leftScreenX(*this)) {
        life = 0;
        return;
    }
    if (hitWall(*this))
        return;
    const bool twin = player.hasItem(ITEM_TWIN_SHOT - 1);
    // With the twin shot the pair is drawn 2 px higher and 4 px apart.
    const int yd = whole(y) - (twin ? 2 : 0);
    // Facing right, the sprite trails the point by 16 px.
    const int xd = direction == 1 ? whole(x - 16) : whole(x);
    t_sprite sp;
    sp.reset();
    if (customHeroSkin) {
        sp.setImage(&bankCharacters, 6);
        sp.setScale(2);
        sp.setPosition(float(xd), float(yd - 1));
    } else {
        sp.setImage(&bankMisc, 71);
        sp.setPosition(float(xd), float(yd));
    }
    sp.setFlipX(direction == -1);
    drawSprite(sp);
    if (twin) {
        sp.setPosition(sp.x, sp.y + 4);
        drawSprite(sp);
    }
}

void t_shot::updateRocket()
{
    x += float(direction) * speed * frameTime.dt;
    // Gains 80 px/s of speed each second, starting from 80 px/s.
    speed += 80 * frameTime.dt;
    if (tools.countDownDt(&life)) {
        burst(*this);
        return;
    }
    if (leftScreenX(*this)) {
        life = 0;
        return;
    }
    if (hitWall(*this))
        return;
    if (direction == 1)
        put(142, x - 8, y, 0);
    else
        put(142, x, y, 1);
    // A smoke puff appears every 6 px of travel, behind the rocket.
    if (std::fabs(aux - x) > 6) {
        aux = x;
        effects.add(EFFECT_SMOKE, whole(x + 4 - 8 * float(direction)), whole(y + 4), 0);
    }
}

void t_shot::updateWave()
{
    // A mine never moves; only the end of its life bursts it.
    if (tools.countDownDt(&life)) {
        burst(*this);
        return;
    }
    // Bobs by up to 1 px, with the phase shifted by x so mines side by side differ.
    put(204 + tools.blink(0.5f, 0.2f), x, y + std::cos(8 * frameTime.total + x), 0);
}

void t_shot::updateGrow()
{
    x += float(direction) * 200 * frameTime.dt;
    if (tools.countDownDt(&life))
        return;
    if (leftScreenX(*this)) {
        life = 0;
        return;
    }
    // Growth rises by 10 each second. The height scale is growth+1, and the sprite is raised 8 px
    // per unit of growth, so it grows upward from a fixed base.
    aux += 10 * frameTime.dt;
    t_sprite sp;
    sp.reset();
    sp.setImage(&bankMisc, 207);
    sp.setYScale(aux + 1);
    sp.setPosition(float(whole(x)), float(whole(y) - 8) - 8 * aux);
    drawSprite(sp);
}

void t_shot::updateFree()
{
    x += speed * frameTime.dt;
    y += aux * frameTime.dt;
    if (tools.countDownDt(&life))
        return;
    if (leftScreenXY(*this)) {
        life = 0;
        return;
    }
    put(209, float(whole(x)), float(whole(y)), 0);
}

void t_shot::updateHoming()
{
    x += speed * frameTime.dt;
    y += aux * frameTime.dt;
    float tx = 0, ty = 0;
    // After the first quarter second, and only while a target is reported, each velocity component
    // moves toward 80 times the unit direction to the target.
    if (life < HOMING_STEER_LIFE && actorLinks.homingTarget && actorLinks.homingTarget(&tx, &ty)) {
        float dx = tx - x, dy = ty - y;
        tools.scaleToUnit(&dx, &dy);
        speed = tools.approach(speed, FREE_SPEED * dx, 4, 0.01f);
        aux = tools.approach(aux, FREE_SPEED * dy, 4, 0.01f);
    }
    if (tools.countDownDt(&life))
        return;
    if (leftScreenXY(*this)) {
        life = 0;
        return;
    }
    t_sprite sp;
    sp.reset();
    sp.setImage(&bankMisc, 211);
    sp.setAngle(frameTime.total * 2160);
    sp.setPosition(float(whole(x)), float(whole(y)));
    drawSprite(sp);
}

void t_shot::updateHit() { life -= 1.2f; }
