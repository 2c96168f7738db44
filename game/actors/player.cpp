/*
 * Holds the single hero record and the run-wide hint and curse globals, and applies the events
 * that change his stats: pickups, damage, experience and room items. Ownership lives in items[],
 * indexed by id minus one. giveRoomItem sets a flag, then applyItemEffects derives summary flags
 * and achievements, and through updateMaxStats the HP and cube caps, from what is owned. hurt
 * starts the timers that the per-frame update reads to knock the hero back or end the run.
 */
#include "game/actors/player.h"

#include "game/actors/achievements.h"
#include "game/actors/actor_links.h"
#include "game/actors/effects.h"
#include "game/actors/hud.h"
#include "game/actors/player_messages_table.h"
#include "game/core/settings.h"
#include "game/core/sound_manager.h"
#include "game/core/text.h"
#include "game/world/map.h"
#include "game/world/room.h"

#include <cstring>

t_player player;

int heroFrozen = 0;
int noKnockback = 0;
int extraHintShown = 0;
int darkHintShown = 0;
int trapHintShown = 0;
int forceFieldHits = 0;
float laserTickTimer = 0;

// The table is message-major: four messages, each with one entry per language in a row, read as
// which*LANGUAGES+lang.
static_assert(sizeof playerMessageTable / sizeof playerMessageTable[0] == 4 * LANGUAGES);

namespace {

constexpr int SFX_DEATH = 0;     // "snd_1"
constexpr int SFX_HURT = 7;      // "snd_8"
constexpr int SFX_PICKUP = 9;    // "snd_10"
constexpr int SFX_JINGLE = 10;   // "snd_11"
constexpr int MAX_EXTRA_AMMO = 3;

// Achievements earned by items.
constexpr int ACH_CARD_2 = 2;
constexpr int ACH_CARD_3 = 3;
constexpr int ACH_CARD_4 = 4;
constexpr int ACH_SHOP = 6;
constexpr int ACH_ALL_ITEMS = 7;
constexpr int ACH_ALL_HP = 8;
constexpr int ACH_NIGHT_VISION = 11;
constexpr int ACH_QUICK_ITEM = 16;

void unlock(int index)
{
    // The achievement hooks may be unset; a missing unlock hook does nothing and a missing failure
    // hook counts as not failed.
    if (actorLinks.unlockAchievement)
        actorLinks.unlockAchievement(index);
}

bool failed(int index) { return actorLinks.achievementFailed && actorLinks.achievementFailed(index); }

// Counts owned ids in the inclusive range firstId..lastId. Ids are 1-based, so id maps to
// items[id-1].
int ownedAmong(const t_player& p, int firstId, int lastId)
{
    int n = 0;
    for (int id = firstId; id <= lastId; id++)
        n += p.items[id - 1] != 0;
    return n;
}

bool ownsAll(const t_player& p, int firstId, int lastId) { return ownedAmong(p, firstId, lastId) == lastId - firstId + 1; }

} // namespace

const char* heroMessage(int which)
{
    // An out-of-range language falls back to entry 0 and an unknown message to an empty string, so
    // callers always get a string.
    const int lang = language >= 0 && language < LANGUAGES ? language : 0;
    return which >= 0 && which < 4 ? playerMessageTable[which * LANGUAGES + lang] : "";
}

int floorUnderAligned(int x, int y)
{
    // Floors count only when the feet sit exactly on a cell boundary, so falls and landings end at
    // multiples of 8.
    if (y % 8 != 0)
        return 0;
    return floorUnder(x, y);
}

int floorUnder(int x, int y)
{
    // Samples the row just below a 16-pixel-tall hero at two columns inset 4 px from each side.
    // For example, x=20, y=40 reads row 7 at columns 3 and 4.
    const int row = (y + 16) / 8;
    return currentRoom.getCell((x + 4) / 8, row) | currentRoom.getCell((x + 12) / 8, row);
}

void t_player::reset()
{
    // Clears every field, including items, flags and the message pointer, before the start values
    // are set.
    std::memset(this, 0, sizeof *this);
    x = worldMap.start[2];
    y = worldMap.start[3];
    facing = 1;
    hp = maxHp = HERO_START_HP;
    cubeCapacity = HERO_START_CUBES;
    // Marks the starting room on the 16 by 8 visited grid, so currentRoom must already be set.
    if (currentRoom.roomX >= 0 && currentRoom.roomX < 16 && currentRoom.roomY >= 0 && currentRoom.roomY < 8)
        visited[currentRoom.roomX][currentRoom.roomY] = 1;
}

void t_player::postMessage(const char* text, int pausesPlay)
{
    textTypingClock = 0;
    msgText = text;
    msgCloseTimer = 1.0f;
    if (pausesPlay)
        msgPausesPlay = 1;
    // Marking the room stops roomMessages from posting another hint there.
    currentRoom.messageShown = 1;
}

void t_player::addCube()
{
    if (cubes != cubeCapacity)
        cubes++;
    soundManager.playSfx(SFX_PICKUP);
}

void t_player::addExtraWeapon(int kind)
{
    // A first pickup starts from zero. A pickup of another kind while armed keeps the count and
    // swaps the kind: holding 3 rockets and picking up a ring gives 4, capped to 3 ring shots.
    if (extraWeapon == 0)
        extraAmmo = 0;
    extraAmmo++;
    extraWeapon = kind;
    if (!(worldMap.flags & MAP_UNLIMITED_EXTRA) && extraAmmo > MAX_EXTRA_AMMO)
        extraAmmo = MAX_EXTRA_AMMO;
    soundManager.playSfx(SFX_PICKUP);
    if (extraHintShown == 0) {
        postMessage(heroMessage(HERO_MSG_EXTRA_HOWTO), 1);
        extraHintShown = 1;
    }
}

int t_player::hasItem(int index) const { return index >= 0 && index < ITEM_FLAGS ? items[index] : 0; }

void t_player::hurt(int damage, const char* killer)
{
    // A running hurt or death timer makes the hero immune, and no damage lands while the editor
    // holds the world.
    if (hurtTimer != 0 || deathTimer != 0 || editorHoldsWorld())
        return;
    stateFlags |= RUN_HIT_BY_ENEMY;
    // 0.99 marks a hit without knockback. Exactly 1.0 is the knockback state that update tests to
    // push the hero and to hold the timer while he is airborne.
    hurtTimer = 0.99f;
    currentRoom.shopOpening = 0;
    if (!noKnockback) {
        vSpeed = -100;
        facing = -facing;
        hurtTimer = 1.0f;
    }
    // Damage clamps at zero, so the death branch runs once hp reaches 0.
    hp -= damage;
    if (hp < 0)
        hp = 0;
    if (hp == 0) {
        deathTimer = 3.0f;
        soundManager.requestMusic(MUSIC_SILENCE, 3, 1);
        soundManager.playSfx(SFX_DEATH);
        stateFlags |= RUN_DIED;
        if (killer)
            std::memcpy(killedBy, killer, KILLER_NAME_SIZE);
        // The same six puffs, one after another, as any other death.
        effects.addBurst(int(x), int(y));
    }
    soundManager.playSfx(SFX_HURT);
}

void t_player::addXp()
{
    // XP_BAR is 24, so the bar fills after 24 gains, or 12 with the upgrade circuit. On filling,
    // xp restarts at 0 and any surplus is dropped.
    xp += hasItem(ITEM_UPGRADE_CIRCUIT - 1) ? 2 : 1;
    if (xp < XP_BAR)
        return;
    xp = 0;
    hp += hasItem(ITEM_LEAF - 1) ? 2 : 1;
    if (hp > maxHp)
        hp = maxHp;
    hud.xpFlashTimer = 1.0f;
    if (hasItem(ITEM_PIGGY_BANK - 1)) {
        cubes += 20;
        if (cubes > cubeCapacity)
            cubes = cubeCapacity;
    }
}

void t_player::updateMaxStats()
{
    // Each protection item adds 4 HP and each battery 40 cubes to the start values; four
    // protection items give 8+16 = 24.
    maxHp = HERO_START_HP + 4 * ownedAmong(*this, ITEM_PROTECTION_FIRST, ITEM_PROTECTION_LAST);
    cubeCapacity = HERO_START_CUBES + 40 * ownedAmong(*this, ITEM_BATTERY_FIRST, ITEM_BATTERY_LAST);
    if (hp > maxHp)
        hp = maxHp;
}

void t_player::applyItemEffects(int gainHp)
{
    const int item = currentRoom.itemId;
    // ITEM_PROTECTION and ITEM_BATTERY are summary flags, set while any item of their range is
    // owned.
    if (ownedAmong(*this, ITEM_PROTECTION_FIRST, ITEM_PROTECTION_LAST))
        items[ITEM_PROTECTION - 1] = 1;
    if (ownedAmong(*this, ITEM_BATTERY_FIRST, ITEM_BATTERY_LAST))
        items[ITEM_BATTERY - 1] = 1;
    // The +4 is applied before updateMaxStats raises maxHp and clamps, so the new cap, not the old
    // one, bounds it.
    if (gainHp && item >= ITEM_PROTECTION_FIRST && item <= ITEM_PROTECTION_LAST)
        hp += 4;
    if (item == ITEM_ACCESS_CARD_2)
        unlock(ACH_CARD_2);
    else if (item == ITEM_ACCESS_CARD_3)
        unlock(ACH_CARD_3);
    else if (item == ITEM_ACCESS_CARD_4)
        unlock(ACH_CARD_4);
    else if (item == ITEM_NIGHT_VISION)
        unlock(ACH_NIGHT_VISION);
    // Everything the story map's shops sell.
    if (items[ITEM_SNIPER - 1] && items[ITEM_MAP - 1] && items[ITEM_TRANSPORT_CAPSULE - 1] &&
        items[ITEM_TWIN_SHOT - 1] && ownsAll(*this, ITEM_PROTECTION_FIRST, ITEM_BATTERY_LAST))
        unlock(ACH_SHOP);
    // Unlocked on any item pickup while the failure hook does not report this achievement as
    // failed.
    if (!failed(ACH_QUICK_ITEM))
        unlock(ACH_QUICK_ITEM);
    if (ownsAll(*this, 1, ITEM_COUNT))
        unlock(ACH_ALL_ITEMS);
    updateMaxStats();
    // By the formula above, maxHp is 24 exactly when four protection items are owned.
    if (maxHp == 24)
        unlock(ACH_ALL_HP);
}

void t_player::giveRoomItem(int gainHp)
{
    const int item = currentRoom.itemId;
    // A room byte outside 1..32 (a damaged or hostile map) names no item: no flag to set.
    if (item >= 1 && item <= ITEM_FLAGS)
        items[item - 1] = 1;
    // Effects run after the flag is set, so the counts and achievements include the new item.
    applyItemEffects(gainHp);
    soundManager.playSfx(SFX_JINGLE);
}
