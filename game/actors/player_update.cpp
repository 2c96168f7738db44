// The hero's frame: death, curses, room messages, walking, falling, jumping, the shop spot,
// weapons, room changes and drawing.

#include "engine/platform/input.h"
#include "engine/platform/timer.h"
#include "engine/util/tools.h"
#include "game/actors/actor_links.h"
#include "game/actors/player.h"
#include "game/actors/shots.h"
#include "game/core/actions.h"
#include "game/core/image_banks.h"
#include "game/core/settings.h"
#include "game/core/sound_manager.h"
#include "game/core/sprite_recorder.h"
#include "game/core/text.h"
#include "game/world/map.h"
#include "game/world/room.h"

#include <cmath>
#include <cstring>

namespace {

constexpr int SFX_JUMP = 4;      // "snd_5"
constexpr int SFX_LAND = 14;     // "snd_15"
constexpr int SFX_SHOP_HUM = 18; // "snd_19"

// Pixels per second squared. Positive y is downward, so negative speeds rise.
constexpr float GRAVITY = 500;
constexpr float FALL_SPEED_MAX = 180;
constexpr float JUMP_SPEED = -200;
constexpr float FIRE_COOLDOWN = 0.15f;
constexpr float SHOP_DOOR_OPEN = 14;
constexpr int TILESET_DARK = 1;

int whole(float v) { return int(v); }

bool customMapRunning() { return actorLinks.customMap && actorLinks.customMap(); }

// Enters the neighbouring room; the room copes with coordinates past the world's edge.
void enterRoom(int roomX, int roomY)
{
    currentRoom.roomX = roomX;
    currentRoom.roomY = roomY;
    currentRoom.enter();
}

// Each hint needs a room that has not shown a message yet. The dark and trap hints are also once
// per run through their global flags, while the shield message depends only on the room's
// messageShown.
void roomMessages(t_player& p)
{
    if (customMapRunning() || editorOpen())
        return;
    const t_room& r = currentRoom;
    if (!r.messageShown && r.tilesetIndex == TILESET_DARK && !p.hasItem(ITEM_NIGHT_VISION - 1) && !darkHintShown) {
        p.postMessage(heroMessage(HERO_MSG_DARK), 1);
        darkHintShown = 1;
    }
    if (!r.messageShown && r.roomX == 10 && r.roomY == 5 && !p.hasItem(ITEM_MINE_DETECTOR - 1) && !trapHintShown) {
        p.postMessage(heroMessage(HERO_MSG_TRAPS), 0);
        trapHintShown = 1;
    }
    if (!r.messageShown && r.roomX == 15 && r.roomY == 0 && !p.hasItem(ITEM_ATOMIC_POWER - 1))
        p.postMessage(heroMessage(HERO_MSG_SHIELD), 0);
}

// Tries one horizontal step; the wall test looks at the column the hero's solid edge reaches.
void walk(t_player& p, int direction, float speed)
{
    p.facing = direction;
    // At 40 px/s and 60 frames a second the step is about 0.67 px, so x1-x0 is often 0 and the
    // tested column is the hero's own edge column.
    const float step = frameTime.dt * speed;
    // The reach is measured toward the wall: a left walk rounds its target the other way.
    const int x0 = whole(p.x), x1 = whole(p.x + float(direction) * step);
    const int reach = std::abs(x1 - x0);
    // Right tests the column of x+12+reach, left the column of x+4-reach. For example, a standing
    // hero at x=100 tests column 14 going right and 13 going left.
    const int column = direction == 1 ? (x0 + reach + 12) / 8 : (x0 - reach + 4) / 8;
    // These are the head, feet and middle rows. Any solid one blocks, and the whole step is
    // dropped rather than shortened.
    const int rows[3] = {whole((p.y + 0) * 0.125f), whole((p.y + 15) * 0.125f), whole((p.y + 7.5f) * 0.125f)};
    for (int row : rows)
        if (currentRoom.getCell(column, row) == CELL_SOLID)
            return;
    p.x += float(direction) * step;
}

bool atShopSpot(const t_player& p)
{
    // Within 4 px of the spot horizontally and at exactly its y, so only a hero standing on that
    // row matches.
    return std::fabs(float(currentRoom.shopX) - p.x) < 4 && whole(p.y) == currentRoom.shopY;
}

void fireWeapons(t_player& p)
{
    // The point 8 px beyond the hero's front: x+16 facing right, x facing left.
    int muzzleX = whole(p.x + 8 + 8 * float(p.facing));
    const int shotY = whole(p.y + 8);
    if (actions.fireExtraPressed && p.extraWeapon != 0) {
        const int kind = p.extraWeapon;
        if (kind == SHOT_MINE)
            muzzleX = whole(p.x + 4);
        // Kind 6 spawns nothing here; it starts a one-second laser that update traces each frame.
        if (kind == 6) {
            p.laserTimer = 1.0f;
        } else if (kind == SHOT_RING) {
            // 24 shots, one every 15 degrees, each given its angle as direction.
            for (int a = 0; a < 360; a += 15)
                shots.spawn(muzzleX, shotY, a, SHOT_RING);
        } else if (kind == SHOT_HOMING) {
            // Three homing shots: one level, and two at half speed with 40 px/s of vertical
            // velocity, one up and one down.
            shots.spawn(muzzleX, shotY, p.facing, SHOT_HOMING);
            for (int vy : {-40, 40})
                if (t_shot* s = shots.spawn(muzzleX, shotY, p.facing, SHOT_HOMING)) {
                    s->aux = float(vy);
                    s->speed *= 0.5f;
                }
        } else if (kind >= SHOT_ROCKET && kind <= SHOT_GROW) {
            shots.spawn(muzzleX, shotY, p.facing, kind);
        }
        // One ammo is spent per press, whether or not the spawns succeeded. At zero the weapon is
        // lost.
        if (--p.extraAmmo <= 0)
            p.extraWeapon = 0;
        p.fireCooldown = FIRE_COOLDOWN;
    }
    if (actions.firePressed && !(worldMap.flags & MAP_MAIN_WEAPON_OFF)) {
        shots.spawn(muzzleX, shotY, p.facing, SHOT_MAIN);
        p.fireCooldown = FIRE_COOLDOWN;
    }
}

void drawHero(const t_player& p, int frame, int drawFacing)
{
    t_sprite s;
    s.reset();
    if (p.kangarooTimer != 0) {
        s.setImage(&bankMisc, 310 + frame);
    } else if (customHeroSkin) {
        s.setImage(&bankCharacters, frame);
        s.setScale(2);
    } else {
        s.setImage(&bankMisc, 66 + frame);
    }
    s.setFlipX(drawFacing != 1);
    s.setPosition(p.x, p.y);
    if (p.hurtTimer != 0 && tools.blink(0.25f, 0.5f))
        s.setColor(0xFF0000);
    if (p.deathTimer == 0)
        drawSprite(s);
    // The shield overlay shows only while forceFieldHits is 2 modulo 4 and the hero is alive.
    if (p.hasItem(ITEM_FORCE_FIELD - 1) && forceFieldHits % 4 == 2 && p.hp != 0) {
        s.reset();
        s.setImage(&bankMisc, 222);
        s.setPosition(p.x - 3, p.y - 4);
        drawSprite(s);
    }
}

void speech(t_player& p)
{
    // Digit keys 1 to 8 pick messages 0 to 7 and show them for three seconds, except in the
    // editor.
    const int typed = inputState.pressed[KEY_CHAR];
    if (!editorOpen() && typed >= '1' && typed <= '8') {
        p.speechIndex = typed - '1';
        p.speechTimer = 3.0f;
    }
    // Nothing is drawn when no speech is running or when the countdown reports it has run out.
    if (p.speechTimer == 0 || tools.countDownDt(&p.speechTimer))
        return;
    const int index = p.speechIndex >= 0 && p.speechIndex < TROLL_MESSAGES ? p.speechIndex : 0;
    const char* text = trollMessages[index];
    // The length is capped one below the buffer size and the copy lands in a zeroed buffer, so the
    // drawn text is always terminated.
    const int n = int(strnlen(text, TROLL_MESSAGE_SIZE - 1));
    // Centres n 8-px characters over the hero's middle (x+8), 16 px above him. For example, n=5 at
    // x=100 gives bx=88.
    const int bx = whole(p.x - float(4 * n) + 8), by = whole(p.y - 16);
    drawBox(bx - 8, by - 8, n, 1, 0);
    char shown[TROLL_MESSAGE_SIZE] = {};
    std::memcpy(shown, text, size_t(n));
    drawText(shown, bx, by, 0, 0xFFFFFF, 0);
}

} // namespace

void t_player::update()
{
    t_player& p = *this;
    const float dt = frameTime.dt;

    // When the death countdown expires it is set back to 0.1, so the hero stays dead, hidden and
    // immune. Game over opens, and nothing else runs that frame.
    if (deathTimer != 0 && tools.countDownDt(&deathTimer)) {
        deathTimer = 0.1f;
        if (actorLinks.openGameOver)
            actorLinks.openGameOver();
        return;
    }
    if (stateFlags & RUN_TWITCH_MODE) {
        if (actorLinks.setTwitchMode)
            actorLinks.setTwitchMode(1);
        config.applyTwitchModeMessages(1);
    }
    tools.countDownDt(&kangarooTimer);
    // heroFrozen blocks input for one frame only. It is cleared here, so whatever freezes the hero
    // must set it again each frame.
    bool busy = heroFrozen != 0;
    heroFrozen = 0;
    roomMessages(p);
    if (msgText)
        busy = true;

    // Sampled before any movement. A zero here later shows that this frame's landing is new, which
    // triggers the landing sound.
    const int feet = floorUnderAligned(whole(x), whole(y));
    if (feet & CELL_HARMFUL)
        hurt(1, nullptr);
    const bool servo = hasItem(ITEM_SERVO_FEET - 1);
    const float speed = servo ? 50.0f : 40.0f;
    // Whether the hero is in the rising phase comes from last frame's speed; a jump this frame
    // sets it again below.
    bool rising = vSpeed < 0;
    bool falling = false;
    int frame = 0;
    tools.countDownDt(&fireCooldown);

    if (actions.itemsPressed && !editorHoldsWorld() && actorLinks.openInventory)
        actorLinks.openInventory();

    int pushed = 0;
    // Exactly 1.0 means a knockback hit. Input is blocked and the hero is pushed along facing,
    // which hurt has already turned away from the blow.
    if (hurtTimer == 1.0f) {
        busy = true;
        pushed = facing;
    }
    if (deathTimer != 0)
        busy = true;

    t_room& room = currentRoom;
    // While the door is moving (values 1 to 11) the hum repeats every 0.015 s.
    if (room.shopDoor > 0 && room.shopDoor < 12 && tools.countDownDt(&motionSoundTimer)) {
        soundManager.playSfx(SFX_SHOP_HUM);
        motionSoundTimer = 0.015f;
    }
    if (room.shopOpening) {
        busy = true;
        // An open spot is an ending, a shop or a passage. A passage moves the hero to the matching
        // spot in the neighbour; shopX 24 enters the left room at x 216. A door matching none of
        // these just keeps the hero busy.
        if (room.shopDoor >= SHOP_DOOR_OPEN) {
            if (room.finalRoom && room.shopPrice) {
                if (actorLinks.startEnding)
                    actorLinks.startEnding();
                return;
            }
            if (room.shopPrice) {
                if (actorLinks.openShop)
                    actorLinks.openShop();
                return;
            }
            if (room.shopX == 24) {
                x = 216;
                enterRoom(room.roomX - 1, room.roomY);
                return;
            }
            if (room.shopX == 216) {
                x = 24;
                enterRoom(room.roomX + 1, room.roomY);
                return;
            }
            if (room.shopY == 40) {
                y = 168;
                enterRoom(room.roomX, room.roomY - 1);
                return;
            }
            if (room.shopY == 168) {
                y = 40;
                enterRoom(room.roomX, room.roomY + 1);
                return;
            }
        }
    }

    bool mayWalk = true;
    // During the fire cooldown the hero can turn. Standing on a floor he cannot walk unless he
    // owns the multitasking item, but in the air he still can.
    if (fireCooldown != 0) {
        if (actions.rightHeld)
            facing = 1;
        if (actions.leftHeld)
            facing = -1;
        if (!hasItem(ITEM_MULTITASKING - 1) && floorUnderAligned(whole(x), whole(y)))
            mayWalk = false;
    }
    if (mayWalk) {
        bool walked = false;
        const bool kangaroo = kangarooTimer != 0;
        const bool onFloor = floorUnderAligned(whole(x), whole(y)) != 0;
        if ((!busy && actions.rightHeld && !actions.leftHeld) || pushed == 1) {
            // Under the kangaroo curse a standing hero cannot move toward the way he faces.
            // Pressing the other way turns him, since walk sets facing, and steps once.
            if (!(kangaroo && facing == 1 && onFloor)) {
                walk(p, 1, speed);
                walked = true;
            }
        } else if ((!busy && actions.leftHeld && !actions.rightHeld) || pushed == -1) {
            if (!(kangaroo && facing == -1 && onFloor)) {
                walk(p, -1, speed);
                walked = true;
            }
        }
        frame = walked ? tools.blink(servo ? 0.25f : 0.3f, 0.5f) : 0;
    }

    if (!rising) {
        if (floorUnderAligned(whole(x), whole(y)) == 0) {
            falling = true;
            frame = 3;
            vSpeed += GRAVITY * dt;
            if (vSpeed > FALL_SPEED_MAX)
                vSpeed = FALL_SPEED_MAX;
            const float target = y + vSpeed * dt;
            // Every whole y from here to the target is tested, so no cell boundary is skipped.
            // With y=38, vSpeed 180 and dt 1/60, it tests 38 to 41 and lands at 40 if a floor is
            // there.
            const int from = whole(y), to = whole(float(whole(y)) + vSpeed * dt);
            bool landed = false;
            for (int yy = from; yy <= to; yy++)
                if (floorUnderAligned(whole(x), yy)) {
                    y = float(yy);
                    vSpeed = 0;
                    frame = 0;
                    falling = false;
                    landed = true;
                    break;
                }
            if (!landed)
                y = target;
        } else {
            vSpeed = 0;
        }
    }
    // On a floor y is snapped to the boundary. The landing sound plays only when the frame began
    // off the floor.
    if (floorUnderAligned(whole(x), whole(y))) {
        y = float(whole(y));
        if (feet == 0)
            soundManager.playSfx(SFX_LAND);
    }

    if (actions.downHeld)
        downTime += dt;
    else
        downTime = 0;
    if (!busy) {
        if (atShopSpot(p) && ((actions.upPressed && kangarooTimer == 0) || actions.downPressed))
            room.shopOpening = 1;
        // Pressing down, or holding it for over 0.18 s, drops the hero through a ladder.
        if (actions.downPressed || downTime > 0.18f) {
            downTime = 0;
            // Moving 1 px off the boundary makes floorUnderAligned report nothing, so the hero
            // falls next frame, starting at 30 px/s.
            if (floorUnderAligned(whole(x), whole(y)) == CELL_LADDER) {
                y += 1;
                vSpeed = 30;
            }
        }
    }

    // Unlike floorUnderAligned this ignores alignment, so a ladder under the feet allows a jump
    // even while rising or falling.
    const int underRow = whole((y + 16) * 0.125f);
    const int under = room.getCell(whole((x + 4) * 0.125f), underRow) | room.getCell(whole((x + 12) * 0.125f), underRow);
    if (!busy && actions.jumpPressed && (!falling || under == CELL_LADDER) && (!rising || under == CELL_LADDER)) {
        // Up held with jump at the shop spot opens it instead of jumping, except under the
        // kangaroo curse.
        if (atShopSpot(p) && kangarooTimer == 0 && actions.upHeld) {
            room.shopOpening = 1;
        } else {
            vSpeed = JUMP_SPEED;
            soundManager.playSfx(SFX_JUMP);
            rising = true;
        }
    }

    if (rising) {
        frame = 2;
        // Releasing jump shortens it: between -180 and -150 the rise stops, and between -150 and
        // -40 it is cut to -40. The first frames after a -200 launch are never cut.
        if (!actions.jumpHeld && !busy && vSpeed > -180) {
            if (vSpeed < -150)
                vSpeed = 0;
            if (vSpeed < -40)
                vSpeed = -40;
        }
        vSpeed += GRAVITY * dt;
        const float target = y + vSpeed * dt;
        const int from = whole(y), bound = whole(float(whole(y)) + vSpeed * dt);
        // A bound above from means the rise has turned into descent this frame, so there is no
        // ceiling to test.
        if (bound > from) {
            y = target;
        } else {
            bool stopped = false;
            const int left = whole((x + 4) * 0.125f), right = whole((x + 12) * 0.125f);
            // Scans upward a pixel at a time. Row (yy-1)/8 is the cell just above the head, and
            // the first solid one holds y there. vSpeed is kept, so the hero stays under the
            // ceiling until gravity ends the rise.
            for (int yy = from; yy >= bound; yy--) {
                const int row = (yy - 1) / 8;
                if (room.getCell(left, row) == CELL_SOLID || room.getCell(right, row) == CELL_SOLID) {
                    y = float(yy);
                    stopped = true;
                    break;
                }
            }
            if (!stopped)
                y = target;
        }
    }

    if (hp == 0)
        laserTimer = 0;
    if (laserTimer != 0) {
        tools.countDownDt(&laserTimer);
        // laserTickTimer is global: every 0.15 s one trace is flagged as a damage tick.
        const int tick = tools.countDownDt(&laserTickTimer);
        if (tick)
            laserTickTimer = 0.15f;
        if (actorLinks.traceHeroLaser) {
            if (facing == 1)
                actorLinks.traceHeroLaser(whole(x + 16), whole(y + 5), 1, tick);
            else
                actorLinks.traceHeroLaser(whole(x - 8), whole(y + 5), -1, tick);
        }
    }

    // weaponLock blocks fire until it is cleared below, which happens once the hurt timer is zero.
    if (!busy && weaponLock == 0)
        fireWeapons(p);
    if (fireCooldown > 0.075f && frame == 0)
        frame = 4;

    // A living hero who leaves the screen enters the neighbouring room at its opposite edge. A
    // dead hero stays where he is.
    if (hp != 0) {
        if (x < 2) {
            x = 240;
            enterRoom(room.roomX - 1, room.roomY);
        } else if (x > 240) {
            x = 2;
            enterRoom(room.roomX + 1, room.roomY);
        } else if (y > 175) {
            y = 24;
            enterRoom(room.roomX, room.roomY + 1);
        } else if (y < 24) {
            y = 175;
            enterRoom(room.roomX, room.roomY - 1);
        }
    }
    // Editor shortcut: Control plus a direction steps between rooms inside the 16 by 8 grid.
    if (editorOpen() && inputState.held[KEY_CONTROL]) {
        if (actions.upPressed && room.roomY > 0)
            enterRoom(room.roomX, room.roomY - 1);
        if (actions.downPressed && room.roomY < 7)
            enterRoom(room.roomX, room.roomY + 1);
        if (actions.leftPressed && room.roomX > 0)
            enterRoom(room.roomX - 1, room.roomY);
        if (actions.rightPressed && room.roomX < 15)
            enterRoom(room.roomX + 1, room.roomY);
    }

    int drawFacing = facing;
    // Knockback (exactly 1.0) holds the timer while airborne and draws the hero facing the blow.
    // On landing the countdown starts and facing is turned back. Any other nonzero value just
    // counts down.
    if (hurtTimer == 0) {
        weaponLock = 0;
    } else if (hurtTimer == 1.0f) {
        if (rising || falling) {
            drawFacing = -facing;
        } else {
            tools.countDownDt(&hurtTimer);
            facing = -facing;
        }
    } else {
        tools.countDownDt(&hurtTimer);
    }
    drawHero(p, frame, drawFacing);
    speech(p);
}
