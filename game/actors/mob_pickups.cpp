// Pickups and the objects a watching friend or a hidden friend puts into the room.
#include "game/actors/mob.h"

#include "engine/platform/timer.h"
#include "engine/util/tools.h"
#include "game/actors/items.h"
#include "game/actors/mob_drawing.h"
#include "game/actors/mob_links.h"
#include "game/actors/pickup_texts_table.h"
#include "game/actors/player.h"
#include "game/core/image_banks.h"
#include "game/core/settings.h"
#include "game/core/sound_manager.h"
#include "game/core/sprite_recorder.h"
#include "game/core/text.h"
#include "game/world/map.h"
#include "game/world/room.h"

#include <cstdio>
#include <cstring>

namespace {

constexpr int LANGUAGE_SPANISH = 1;

// Kept static because the message text is handed on by pointer.
char itemMessage[512];

// pickup_texts.txt: the found-item prefix, then the one-extra-at-a-time message, five languages each.
static_assert(sizeof pickupTextTable / sizeof pickupTextTable[0] == 2 * 5);

// A language outside 0..4 falls back to language 0.
int currentLanguage() { return language >= 0 && language < 5 ? language : 0; }

// The hero's pickup box around a mob's top-left corner.
bool collected(const t_mob& m)
{
    const float hx = heroX(), hy = heroY();
    return hx - 8 < m.x && m.x < hx + 16 && hy - 8 < m.y && m.y < hy + 16;
}

void postMessage(const char* text, int pausesPlay, int flags)
{
    // textTypingClock is zeroed before each message is posted.
    textTypingClock = 0;
    if (mobLinks.postMessage)
        mobLinks.postMessage(text, 1.0f, pausesPlay, flags);
}

} // namespace

void t_mob::updateCube()
{
    // Four frames from image 73, at ten a second.
    drawMiscImage(73 + int(frameTime.total * 10) % 4, x, y, 0);
    bool taken = false;
    // With MAGNET, the cube is taken after more than 2 seconds or when the hero is near a room
    // edge (x < 6 or > 236, y < 28 or > 171). Otherwise the normal pickup box still applies.
    if (heroHasItem(ITEM_MAGNET)) {
        timer += frameTime.dt;
        const float hx = heroX(), hy = heroY();
        taken = timer > 2 || hx < 6 || hx > 236 || hy > 171 || hy < 28;
    }
    if (!taken)
        taken = collected(*this);
    if (taken) {
        health = 0;
        if (mobLinks.addCube)
            mobLinks.addCube();
    }
}

void t_mob::updateItem()
{
    const int id = currentRoom.itemId;
    // A room byte outside the item ids names nothing to give.
    if (id < 1 || id > 32) {
        health = 0;
        return;
    }
    // This is the same mapping as itemPictureIndex: 25..28 give 15, 29..32 give 16, and any other
    // id gives id - 1.
    const int picture = id >= 29 ? 16 : id >= 25 ? 15 : id - 1;
    drawMiscImage(91 + picture, x, y, 0);
    if (!collected(*this))
        return;
    health = 0;
    if (mobLinks.giveRoomItem)
        mobLinks.giveRoomItem(1);
    const char* name = mobLinks.itemName ? mobLinks.itemName(picture) : "";
    const char* description = mobLinks.itemDescription ? mobLinks.itemDescription(picture) : "";
    // A link that returns null counts as an empty text, so snprintf always gets valid strings.
    name = name ? name : "";
    description = description ? description : "";
    // A one-line description gets a blank line before it, a longer one starts right below the name.
    const char* format = std::strchr(description, '\\') ? "%s: %s\\%s" : "%s: %s\\\\%s";
    // The prefix is one of the first five table entries, picked by language.
    std::snprintf(itemMessage, sizeof itemMessage, format, pickupTextTable[currentLanguage()], name, description);
    postMessage(itemMessage, 1, 1);
}

void t_mob::updateWeaponPickup()
{
    // Entry 0 is never drawn, because kinds come from vx and must be 1..6.
    static const int images[7] = {-1, 202, 203, 206, 208, 210, 226};
    const int kind = int(vx);
    if (kind < 1 || kind > 6) {
        health = 0;
        return;
    }
    drawMiscImage(images[kind], x, y, 0);
    const float hx = heroX(), hy = heroY();
    if (!(hx - 14 < x && x < hx + 14 && hy - 14 < y && y < hy + 14))
        return;
    const int held = mobLinks.heroExtraWeapon ? mobLinks.heroExtraWeapon() : 0;
    const int ammo = mobLinks.heroExtraAmmo ? mobLinks.heroExtraAmmo() : 0;
    const int hint = mobLinks.extraHintShown ? mobLinks.extraHintShown() : 0;
    // The one-extra hint shows only when the flag is 1 and the hero holds a different kind.
    // Setting the flag to 2 stops it from repeating.
    if (hint == 1 && held != 0 && held != kind) {
        postMessage(pickupTextTable[5 + currentLanguage()], 1, 0);
        currentRoom.messageShown = 1;
        if (mobLinks.setExtraHintShown)
            mobLinks.setExtraHintShown(2);
    }
    // The pickup is taken with empty hands, or with the same kind when there are fewer than 3
    // charges or the map allows unlimited extras. Otherwise it stays on the ground.
    if (held == 0 || (held == kind && (ammo < 3 || (worldMap.flags & MAP_UNLIMITED_EXTRA)))) {
        health = 0;
        if (mobLinks.addExtraWeapon)
            mobLinks.addExtraWeapon(kind);
    }
}

void t_mob::updateFakePlatform()
{
    // With no room bank the platform is neither drawn nor covered.
    if (!currentRoom.bank)
        return;
    t_sprite s;
    s.reset();
    s.setImage(currentRoom.bank, 3);
    s.setPosition(x, y);
    drawSprite(s);
    t_sprite box;
    box.reset();
    // A 32×16 box in colour 0 is drawn 8 pixels below the platform image.
    box.setSize(32, 16);
    box.setColor(0);
    box.setPosition(x, y + 8);
    drawSprite(box);
}

void t_mob::updateBarrel()
{
    const float dt = frameTime.dt;
    checkShots();
    const int yi = int(y);
    // The floor is read before moving. If it was 1, this step cannot bounce.
    const int c = floorUnder(int(x), yi);
    vy += 250 * dt;
    x += vx * dt;
    y += vy * dt;
    // Only a fast fall bounces; a slow one sinks through the floor.
    if (c != 1 && vy > 150 && floorUnder(int(x), int(y)) != 0) {
        // The barrel snaps back to its height before the move and starts upward at 80. Its
        // sideways speed becomes randomFloat(32) - 16.
        y = float(yi);
        vy = -80;
        y -= 80 * dt;
        vx = tools.randomFloat(32) - 16;
    }
    touchPlayer();
    drawMiscImage(77, x, y, 0);
    // Past y 200 it has dropped out of the room and is removed.
    if (y > 200)
        health = 0;
}

void t_mob::updateFriendBox()
{
    const float dt = frameTime.dt;
    // Health above 50 is the closed box, and shots lower it. At 50 or below it falls one pixel at
    // a time and stops on the first aligned floor, so it cannot pass through a thin one.
    if (health > 50)
        checkShots();
    if (health <= 50 && floorUnderAligned(int(x), int(y)) == 0) {
        vy += 250 * dt;
        const float target = y + vy * dt;
        while (y < target) {
            y += 1;
            if (floorUnderAligned(int(x), int(y)))
                break;
        }
    }
    const bool dim = tools.blink(0.5f, 0.5f);
    // Health 54 and up draws nothing and cannot be collected. Health 51..53 shows the closed box.
    if (health >= 54)
        return;
    if (health > 50) {
        drawMiscImage(306, x, y, 0);
        return;
    }
    t_sprite box = miscSprite(307, x, y);
    if (dim)
        box.setColor(0xB0B0B0);
    drawSprite(box);
    // dir holds the friend index. Spanish uses a second set of faces 24 images further into the
    // Twitch bank.
    const int picture = dir + (language == LANGUAGE_SPANISH ? 24 : 0);
    if (dir >= 0 && picture < bankTwitch.images.count) {
        t_sprite face;
        face.reset();
        face.setImage(&bankTwitch, picture);
        face.setScale(0.4f);
        face.setPosition(x + 2, y + 2);
        if (dim)
            face.setColor(0xD0D0D0);
        drawSprite(face);
    }
    // Collecting hands the friend index in dir to collectFriend, and the box is removed.
    if (collected(*this)) {
        soundManager.playSfx(sfx(11));
        if (mobLinks.collectFriend)
            mobLinks.collectFriend(dir);
        health = 0;
    }
}
