/*
 * Keeps the fixed mob list. Spawning follows the map's and the room's drop rules. Each frame every
 * behaviour runs in two passes, and then mobs with health below 1 are removed; their burst, XP,
 * killed-ring entry, freed cells and loot are settled at that point. Blocking mobs write solid
 * cells into the room on spawn and clear them on removal, so the grid follows the list. The killed
 * ring holds the last eight remembered spawn points, which the world queries through killedAt.
 */
#include "game/actors/mob.h"

#include "engine/platform/timer.h"
#include "engine/util/random.h"
#include "engine/util/tools.h"
#include "game/actors/items.h"
#include "game/actors/mob_links.h"
#include "game/core/sound_manager.h"
#include "game/world/map.h"
#include "game/world/room.h"
#include "game/world/world_links.h"

#include <cstring>

t_mobs mobs;
t_killedMobs killedMobs;
int cloverCounter = 0;

namespace {

constexpr int SFX_DEATH = 0;  // "snd_1"

// Pass 2 runs after pass 1, so these types see what pass-1 mobs did this frame. Type 0 and unknown
// types never run.
int mobPass(int type)
{
    switch (type) {
    case 1: case 2: case 6: case 7: case 11: case 15: case 23: case 29: case 30: case 35: case 36:
    case 37: case 38:
        return 2;
    case 0:
        return 0;
    default:
        return type > 0 && type < 39 ? 1 : 0;
    }
}

// These types die without a burst or the death sound.
bool vanishesQuietly(int type)
{
    return type == 1 || type == 2 || type == 18 || type == 19 || type == 20 || type == 22 || type == 31 ||
           type == 34;
}

void setBlockCells(int x, int y, int value)
{
    // A block covers 2×2 cells from its top-left corner: x 20, y 9 gives cells (2,1), (3,1), (2,2)
    // and (3,2).
    const int c = x / 8, r = y / 8;
    currentRoom.setCell(c, r, value);
    currentRoom.setCell(c + 1, r, value);
    currentRoom.setCell(c, r + 1, value);
    currentRoom.setCell(c + 1, r + 1, value);
}

// The drops, experience and ring entry of a mob taken out of the list.
void settleDeath(const t_mob& dead)
{
    const t_mobType& row = mobTypes[dead.type];
    const int xi = int(dead.x), yi = int(dead.y);
    if (!vanishesQuietly(dead.type)) {
        addBurst(xi + 8, yi + 8);
        soundManager.playSfx(SFX_DEATH);
    }
    // Enemies without the pickup, force-field or no-XP flag add state bit 0x20.
    if ((row.flags & MOB_ENEMY) && !(row.flags & (MOB_PICKUP | MOB_FORCE_FIELD | MOB_NO_XP)))
        addHeroStateFlags(0x20);
    // Only remembered spawns, which have a nonzero spawnX, enter the ring.
    if (dead.spawnX)
        killedMobs.add(dead.spawnX, dead.spawnY, currentRoom.roomX, currentRoom.roomY);
    if (row.flags & MOB_BLOCKS)
        setBlockCells(xi, yi, 0);
}

void dropLoot(const t_mob& dead)
{
    const t_mobType& row = mobTypes[dead.type];
    const int xi = int(dead.x), yi = int(dead.y);
    // A destroyed item container gives the room's item only if the hero does not own it yet.
    if (dead.type == MOB_ITEM_CONTAINER && !playerOwnsItem(currentRoom.itemId))
        mobs.spawn(MOB_ROOM_ITEM, xi, yi, 0);

    // Drops need both the mob's top-left and bottom-right cells to be non-solid.
    const bool cellsFree = currentRoom.getCell(xi / 8, yi / 8) != 1 && currentRoom.getCell(xi / 8 + 1, yi / 8 + 1) != 1;
    // On a coin flip a weapon drop replaces any cube drop, and the pickup carries its kind in vx.
    // If the list is full, the cube rule still applies.
    if (cellsFree && row.weaponDrop && (randomNext() & 1)) {
        t_mob* pickup = mobs.spawn(MOB_WEAPON_PICKUP, xi, yi, 0);
        if (pickup) {
            pickup->vx = float(row.weaponDrop);
            return;
        }
    }
    switch (row.cubeRule) {
    case 1: {
        bool chance = randomNext() & 1;
        // With FOUR LEAF CLOVER, every odd counter value forces the drop, so at most one chance
        // drop in two fails.
        if (heroHasItem(ITEM_FOUR_LEAF_CLOVER) && (++cloverCounter & 1))
            chance = true;
        // Chance cubes also need the corner inside the 256×192 room.
        if (chance && xi >= 0 && xi <= 255 && yi >= 0 && yi <= 191 && cellsFree)
            mobs.spawn(MOB_CUBE, xi + 4, yi + 4, 0);
        break;
    }
    case 2:
        mobs.spawn(MOB_CUBE, xi + 4, yi + 4, 0);
        break;
    case 3:
        mobs.spawn(MOB_CUBE, xi, yi, 0);
        mobs.spawn(MOB_CUBE, xi + 8, yi, 0);
        mobs.spawn(MOB_CUBE, xi, yi + 8, 0);
        mobs.spawn(MOB_CUBE, xi + 8, yi + 8, 0);
        break;
    default:
        break;
    }
}

void runPass(int pass)
{
    const float dt = frameTime.dt;
    for (int i = 0; i < mobs.count; i++) {
        t_mob& m = mobs.list[i];
        if (mobPass(m.type) != pass)
            continue;
        // A friend's speed-up runs the behaviour on twice the frame time while it lasts.
        const bool fast = !tools.countDownDt(&m.speedUpTimer);
        // The saved dt is put back right away, so the next mob and the later code see the normal
        // frame time.
        frameTime.dt = fast ? 2 * dt : dt;
        m.update();
        frameTime.dt = dt;
    }
}

void removeDead()
{
    // i advances only past survivors, because removeAt shifts the next mob into slot i.
    for (int i = 0; i < mobs.count;) {
        if (mobs.list[i].health >= 1) {
            i++;
            continue;
        }
        // The mob is copied first because its slot is overwritten by the removal.
        const t_mob dead = mobs.list[i];
        // Block cells are cleared before the loot spawns, so the freed cells count as open for the
        // drop tests.
        settleDeath(dead);
        tools.removeAt(i, mobs.count, mobs.list, sizeof(t_mob));
        mobs.count--;
        // Loot spawns after the removal, so the freed slot is counted. New mobs are appended at
        // the end, and this loop reaches them; their health of at least 1 keeps them.
        dropLoot(dead);
        // Every mob without MOB_NO_XP gives XP here, not only enemies.
        if (!(mobTypes[dead.type].flags & MOB_NO_XP) && mobLinks.addXp)
            mobLinks.addXp();
    }
}

} // namespace

// The list and the count are both zeroed.
void t_mobs::clear() { std::memset(this, 0, sizeof *this); }

t_mob* t_mobs::spawn(int type, int x, int y, int remember)
{
    // A refusal returns null. The causes are an unknown type, the map bans on cube or weapon
    // drops, the room ban on pickups, a dying hero or a full list.
    if (type < 0 || type >= MOB_TYPE_COUNT)
        return nullptr;
    const t_mobType& row = mobTypes[type];
    if ((worldMap.flags & MAP_NO_CUBE_DROPS) && type == MOB_CUBE)
        return nullptr;
    if ((worldMap.flags & MAP_NO_WEAPON_DROPS) && type == MOB_WEAPON_PICKUP)
        return nullptr;
    if ((currentRoom.roomRules & ROOM_RULE_NO_PICKUPS) && (row.flags & MOB_PICKUP))
        return nullptr;
    if (heroDeathTimer() != 0 || count >= MOBS_MAX)
        return nullptr;

    t_mob& m = list[count];
    std::memset(&m, 0, sizeof m);
    m.type = type;
    m.x = float(x);
    m.y = float(y);
    m.dir = 1;
    m.health = row.health;
    if (type == MOB_BOSS)
        m.health = currentRoom.roomX == 0 && currentRoom.roomY == 2    ? 128
                   : currentRoom.roomX == 15 && currentRoom.roomY == 0 ? 512
                                                                       : 64;
    // The recorded spawn point is the raw x, y, taken before the higher/lower shift, so killedAt
    // queries must use the same values.
    if (remember) {
        m.spawnX = x;
        m.spawnY = y;
    }
    // A type health of 0 still spawns alive, because removeDead removes anything below 1.
    if (m.health == 0)
        m.health = 1;
    if (row.flags & MOB_SPAWN_HIGHER)
        m.y -= 8;
    if (row.flags & MOB_SPAWN_LOWER)
        m.y += 8;
    count++;
    // Block cells use the unshifted x, y.
    if (row.flags & MOB_BLOCKS)
        setBlockCells(x, y, 1);
    return &m;
}

void t_mobs::update()
{
    // While the editor is on its mobs tab the list is frozen: nothing moves and nothing is
    // removed.
    if (editorActive() && mobLinks.editorOnMobsTab && mobLinks.editorOnMobsTab())
        return;
    runPass(1);
    runPass(2);
    removeDead();
}

void t_killedMobs::clear() { std::memset(this, 0, sizeof *this); }

void t_killedMobs::add(int x, int y, int rx, int ry)
{
    // The ring is also read from saved games: a slot out of range starts over at 0.
    if (next < 0 || next >= KILLED_RING)
        next = 0;
    spawnX[next] = x;
    spawnY[next] = y;
    roomX[next] = rx;
    roomY[next] = ry;
    // The slot wraps 7 → 0, so a ninth kill overwrites the oldest entry.
    next = (next + 1) % KILLED_RING;
}

int t_killedMobs::countAt(int rx, int ry, int x, int y) const
{
    int n = 0;
    for (int i = 0; i < KILLED_RING; i++)
        n += roomX[i] == rx && roomY[i] == ry && spawnX[i] == x && spawnY[i] == y;
    return n;
}

void connectMobWorldLinks()
{
    // The spawned pointer is dropped; the world only asks for the spawn.
    worldLinks.spawnMob = [](int type, int x, int y, int remember) { mobs.spawn(type, x, y, remember); };
    worldLinks.killedAt = [](int rx, int ry, int x, int y) { return killedMobs.countAt(rx, ry, x, y); };
}
