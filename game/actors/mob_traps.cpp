// Blocks, turrets, pistons, doors, traps, mines, fire and the phantom: the room's fixtures.
#include "game/actors/mob.h"

#include "engine/platform/timer.h"
#include "engine/render/image_bank.h"
#include "engine/render/split_sprite.h"
#include "engine/util/random.h"
#include "engine/util/tools.h"
#include "game/actors/items.h"
#include "game/actors/mob_drawing.h"
#include "game/actors/mob_links.h"
#include "game/core/image_banks.h"
#include "game/core/sound_manager.h"
#include "game/core/sprite_recorder.h"
#include "game/world/room.h"

#include <cmath>

namespace {


// The top `rows` texel rows of a bank image, as their own image. The sprite recorder keeps the
// pointer of the last one drawn, so it lives as long as the program.
t_img topRowsCut;

// Every call overwrites the same static image, so the returned pointer is valid only until the
// next call; the cut keeps the source's full width.
t_img* topRows(const t_img* source, int rows)
{
    splitSprite(&topRowsCut, source, 0, 0, source->right - source->left, rows);
    return &topRowsCut;
}

// A piston piece rising out of the floor: only its part above the floor line shows.
void drawRisingPiece(const t_mob& m, int image)
{
    // timer holds how far the piece has risen, 0 to 16 pixels; the default image reveals two texel
    // rows per pixel of rise, so at rise 5 it shows 10 rows, clamped to the image's height.
    const float rise = m.timer;
    const bool skin = m.hasCustomSkin(-1);
    const int rows = skin ? int(rise) : int(2 * rise);
    if (rows <= 0)
        return;
    // Drawing at y + 16 - rise makes the top edge climb as the rise grows.
    t_sprite s = skin ? skinSprite(m.type, 0, m.x, m.y + 16 - rise) : miscSprite(image, m.x, m.y + 16 - rise);
    const int full = s.imgChosen->bottom - s.imgChosen->top;
    s.imgChosen = topRows(s.imgChosen, rows < full ? rows : full);
    drawSprite(s);
}

void drawFlame(int image, float x, float y)
{
    t_sprite s = miscSprite(image, x, y);
    s.setAngle(90);
    drawSprite(s);
}

void drawFlameTop(float x, float y, int flipY)
{
    t_sprite s = miscSprite(221, x, y);
    s.setFlipY(flipY);
    drawSprite(s);
}

void drawSkinFlipY(int type, int frame, float x, float y)
{
    t_sprite s = skinSprite(type, frame, x, y);
    s.setFlipY(1);
    drawSprite(s);
}

} // namespace

void t_mob::updateBlock()
{
    // Type 21 takes shots only while the hero carries uranium; every other block type always does.
    if (type != 21 || heroHasItem(ITEM_URANIUM))
        checkShots();
    // The three kinds of plain block share the breakable block's skin.
    const int skinType = type == 21 ? 21 : 4;
    if (hasCustomSkin(skinType))
        drawSkinFrame(skinType, 0, x, y, 0);
    else
        drawMiscImage(type == 21 ? 77 : 72, x, y, 0);
}

void t_mob::updateLaserTurret()
{
    checkShots();
    timer += frameTime.dt;
    // A 3.5 s cycle: quiet until 2.5 s, then beams left from x - 8 and right from x + 16 for one
    // second before the timer restarts.
    const bool firing = timer > 2.5f;
    if (firing) {
        traceLaserBeam(this, int(x - 8), int(y), -1, 0, 0);
        traceLaserBeam(this, int(x + 16), int(y), 1, 0, 0);
        if (timer > 3.5f)
            timer = 0;
    }
    if (hasCustomSkin(-1))
        drawSkinFrame(type, firing ? 1 : 0, x, y, 0);
    else
        drawMiscImage(152, x, y, 0);
}

void t_mob::updatePiston()
{
    const float dt = frameTime.dt;
    const bool spikes = type == 8;
    const float speed = spikes ? 30.0f : 60.0f;
    const int pieceImage = spikes ? 122 : 197;
    // timer counts seconds in states 0 and 2 but pixels of rise in states 1 and 3: 0 waits (3 s
    // for spikes, 1 s for the gun), 1 rises, 2 stays out, 3 sinks.
    if (state == 0) {
        timer += dt;
        if (timer > (spikes ? 3.0f : 1.0f)) {
            state = 1;
            timer = 0;
            soundManager.playSfx(sfx(6));
        }
    }
    if (state == 1 || state == 3) {
        drawRisingPiece(*this, pieceImage);
        // A piece that has risen 6 pixels or less can't be shot.
        if (timer > 6)
            checkShots();
    }
    if (state == 1) {
        // Rising 16 pixels takes about 0.53 s for spikes at 30 px/s and 0.27 s for the gun at 60.
        timer += speed * dt;
        if (timer > 16) {
            state = 2;
            timer = 0;
        }
    } else if (state == 3) {
        timer -= speed * dt;
        if (timer <= 0) {
            timer = 0;
            state = 0;
        }
    } else if (state == 2 && spikes) {
        checkShots();
        if (hasCustomSkin(-1)) {
            const int f = 1 + tools.blink(0.15f, 0.5f);
            drawSkinFrame(type, 0, x, y, 0);
            drawSkinFrame(type, f, x - 8, y, 0);
            drawSkinFrame(type, f, x + 8, y, 1);
        } else {
            const int blade = 123 + int(frameTime.total * 20) % 3;
            drawMiscImage(122, x, y, 0);
            drawMiscImage(blade, x - 8, y, 0);
            drawMiscImage(blade, x - 8, y + 8, 0);
        }
        // The blades reach 8 pixels to the left: the box is tested from there.
        x -= 8;
        touchPlayerBox(32, 16, 1);
        // x must be restored in the same frame, or the piston would creep 8 pixels left every
        // frame.
        x += 8;
        timer += dt;
        if (timer > 2) {
            state = 3;
            // Setting timer to 16 starts the sinking from full height.
            timer = 16;
            soundManager.playSfx(sfx(7));
        }
    } else if (state == 2) {
        checkShots();
        if (hasCustomSkin(-1))
            drawSkinFrame(type, 1, x, y, 0);
        else
            drawMiscImage(196, x, y, 0);
        const float before = timer;
        timer += dt;
        // Testing the crossing of 0.5 s, not just timer > 0.5, fires the left and right bullets
        // only once per extension.
        if (before <= 0.5f && timer > 0.5f) {
            fire(int(x + 8), int(y), 60, 0);
            fire(int(x), int(y), -60, 0);
        }
        if (timer > 1) {
            state = 3;
            timer = 16;
            soundManager.playSfx(sfx(7));
        }
    }
}

void t_mob::updateMine()
{
    if (touchPlayerBox(4, 4, 2))
        health = 0;
    // Only with the mine detector and within 40 pixels; timer then fades the mine in over a
    // quarter second, as its transparency is 1 - timer.
    const bool near = heroHasItem(ITEM_MINE_DETECTOR) && tools.distance(x, y, heroX(), heroY()) < 40;
    timer = tools.approachLinear(timer, near ? 1.0f : 0.0f, 4 * frameTime.dt);
    const int b = tools.blink(0.25f, 0.5f);
    t_sprite s = hasCustomSkin(-1) ? skinSprite(type, b, x - 4, y - 8) : miscSprite(148 + b, x, y);
    s.setTransparency(1 - timer, -1, -1, -1);
    drawSprite(s);
}

void t_mob::updateDoor()
{
    const float dt = frameTime.dt;
    const int item = currentRoom.itemId;
    if (state == 0) {
        // While closed, timer is the number of door segments: six.
        timer = 6;
        const bool lastRoom = currentRoom.roomX == 15 && currentRoom.roomY == 0;
        // The door in room (15, 0) never opens here.
        if (!lastRoom && std::fabs(heroY() - y) < 15 && std::fabs(heroX() - x) < 60 && playerOwnsItem(item))
            state = 1;
    } else if (state == 1) {
        // The hum runs on the hero's motion-sound countdown reached through an optional hook and
        // rearms it at 0.015 s while more than one segment is left.
        if (worldRuns() && timer > 1 && mobLinks.heroMotionSoundTimer) {
            float* hum = mobLinks.heroMotionSoundTimer();
            if (hum && tools.countDownDt(hum)) {
                soundManager.playSfx(sfx(19));
                *hum = 0.015f;
            }
        }
        // Ten segments a second, so opening takes 0.6 s.
        timer -= 10 * dt;
        if (timer <= 0) {
            timer = 0;
            state = 2;
        }
    } else if (state == 2) {
        const int c = int(x) / 8, r = int(y) / 8;
        // An open door clears its 2 by 2 cells again on every frame.
        currentRoom.setCell(c, r, 0);
        currentRoom.setCell(c + 1, r, 0);
        currentRoom.setCell(c, r + 1, 0);
        currentRoom.setCell(c + 1, r + 1, 0);
    }
    // At least one segment is always drawn, so an open door still shows its top piece.
    const int segments = int(timer) < 1 ? 1 : int(timer);
    for (int i = 0; i < segments; i++) {
        if (hasCustomSkin(-1))
            drawSkinFrame(type, 0, x, y - 8 + 4 * float(i), 0);
        else
            drawMiscImage(i == 0 ? 137 : 138, x, y - 8 + 4 * float(i), 0);
    }
    if (state == 0 && item != 1) {
        // The sign shows only while closed and when the item isn't 1: items 12 to 15 use images
        // 364 to 367, any other item 368.
        const int sign = item >= 12 && item <= 15 ? 364 + item - 12 : 368;
        drawMiscImage(sign, x + 3, y - 8, 0);
    }
}

void t_mob::updateSpikeTrap()
{
    if (state == 0) {
        state = 1;
        // Each cycle waits one second plus tools.randomFloat(2) before striking.
        timer = tools.randomFloat(2) + 1;
    }
    drawMiscImage(190, x, y - 16, 0);
    if (state == 1) {
        if (tools.countDownDt(&timer))
            state = 2;
    } else if (state == 2) {
        timer += frameTime.dt;
        // The spike grows to full size over 0.25 s and fades out between 1.75 s and 2 s; it hurts
        // only from 0.25 s to 1.8 s.
        const float scale = tools.interpolate(timer, 0, 0.25f, 0, 1, 0);
        const float fade = tools.interpolate(timer, 1.75f, 2, 0, 1, 0);
        const int b = tools.blink(0.1f, 0.5f);
        t_sprite s = hasCustomSkin(-1) ? skinSprite(type, b, x, y - 8) : miscSprite(162 + b, x + 4, y - 8);
        s.setScale(hasCustomSkin(-1) ? 2 * scale : scale);
        s.setAlignX(2);
        s.setAlignY(0);
        s.setTransparency(fade, -1, -1, -1);
        drawSprite(s);
        if (timer > 0.25f && timer < 1.8f)
            touchPlayerBox(4, 4, 1);
        // Back to state 0, which picks a fresh random wait.
        if (timer > 2)
            state = 0;
    }
}

void t_mob::updateFirePot()
{
    // A pot broken by a shot spills its fire both ways along the floor.
    if (checkShots() && health <= 0) {
        // Two bullets at 160 px/s, one each way, are retyped as ground fire so they take the
        // ground-fire update instead.
        for (int side = -1; side <= 1; side += 2) {
            t_mob* b = fire(int(x), int(y + 8), 160 * side, 0);
            if (b)
                b->type = MOB_GROUND_FIRE;
        }
    }
    touchPlayer();
    if (hasCustomSkin(-1)) {
        drawSkinFrame(type, tools.blink(0.15f, 0.5f), x, y - 4, 0);
        drawSkinFrame(type, 2, x, y - 8, 0);
        drawSkinFlipY(type, 2, x, y);
    } else {
        drawFlame(218 + int(frameTime.total * 8) % 3, x, y);
        drawFlameTop(x + 4, y - 8, 0);
        drawFlameTop(x + 4, y + 12, 1);
    }
}

void t_mob::updateFireColumn()
{
    // Its touch burns without throwing the hero back.
    if (mobLinks.setNoKnockback)
        mobLinks.setNoKnockback(1);
    // The hook is set only around this touch and cleared right after, so other mobs' touches still
    // knock back.
    touchPlayer();
    if (mobLinks.setNoKnockback)
        mobLinks.setNoKnockback(0);
    if (hasCustomSkin(-1)) {
        drawSkinFrame(type, tools.blink(0.15f, 0.5f), x, y - 4, 0);
        drawSkinFrame(type, 2, x, y - 8, 0);
        drawSkinFlipY(type, 2, x, y);
        return;
    }
    const int phase = int(frameTime.total * 8);
    for (int j = 0; j < 3; j++) {
        // Three flames 5 pixels apart, each one frame out of step with the next.
        drawFlame(218 + (j + phase) % 3, x - 5 + 5 * float(j), y);
        drawFlameTop(x - 1 + 5 * float(j), y - 8, 0);
        drawFlameTop(x - 1 + 5 * float(j), y + 12, 1);
    }
}

void t_mob::updatePhantom()
{
    // State 0 goes straight to hiding in state 2 for 1 or 2 seconds.
    if (state == 0) {
        state = 2;
        timer = float(randomNext() % 2 + 1);
    }
    if (state == 2) {
        if (!tools.countDownDt(&timer))
            return;
        const int column = 2 + randomNext() % 28;
        const int row = 3 + randomNext() % 20;
        // A random spot is taken only if all four cells of its 2 by 2 area are empty; otherwise it
        // stays in state 2.
        if (cellAt(column, row) == 0 && cellAt(column + 1, row) == 0 && cellAt(column, row + 1) == 0 &&
            cellAt(column + 1, row + 1) == 0) {
            x = float(8 * column);
            y = float(8 * row);
            state = 1;
            // Once placed it stays out for 3 seconds.
            timer = 3;
        }
        return;
    }
    const float before = timer;
    if (tools.countDownDt(&timer)) {
        state = 2;
        timer = float(randomNext() % 3);
    }
    // As the countdown passes 1.7, 1.5 and 1.3 it fires three aimed shots at speed 80.
    for (float mark : {1.7f, 1.5f, 1.3f})
        if (before > mark && timer <= mark)
            fireAimed(int(x + 4), int(y + 4), 80);
    // Only while the countdown before this frame lies between 1 and 2 s can it be shot and hurt
    // the hero; outside that window it only flickers.
    const bool solid = before >= 1 && before <= 2;
    if (solid) {
        checkShots();
        touchPlayer();
    }
    if (!solid && !tools.blink(0.1f, 0.5f))
        return;
    t_sprite s = hasCustomSkin(-1) ? skinSprite(type, tools.blink(0.35f, 0.5f), x + 8, y + 8 + std::cos(10 * frameTime.total))
                                   : miscSprite(223 + walkFrame4(), x + 8, y + 8 + std::cos(10 * frameTime.total));
    s.setAlign(2);
    drawSprite(s);
}
