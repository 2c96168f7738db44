// The troll actions: their price on the troll bar, their icons and names, and what each does at
// its target point of the victim's screen.
#include "engine/util/tools.h"
#include "game/core/settings.h"
#include "game/core/sound_manager.h"
#include "game/troll/troll_link.h"
#include "game/troll/troll_links.h"
#include "game/troll/troll_texts_table.h"

#include <cmath>
#include <cstdint>

// Prices are in troll-bar units. The troll screen fills the bar by one unit per second, up to 60,
// and fires only while the bar is above the price, so blinding (20) needs more than 20 seconds of
// filling.
const int trollActionCosts[TROLL_ACTIONS] = {4, 6, 20, 30, 15, 6, 5, 6};
// Image indices in bankMisc, one per action in action order; the action grid draws them two to a
// row.
const int trollActionIcons[TROLL_ACTIONS] = {315, 316, 317, 318, 322, 323, 324, 325};

// The table holds the word TROLL in every language, then each action's name in every language, so
// an action's name sits at entry (1 + action) * LANGUAGES + language.
static_assert(sizeof trollTextTable / sizeof trollTextTable[0] == (1 + TROLL_ACTIONS) * LANGUAGES);

namespace {

constexpr int SFX_ENEMY_SHOT = 11;  // "snd_12"

// A language outside the table falls back to the first one.
int languageIndex() { return language >= 0 && language < LANGUAGES ? language : 0; }

int spawn(int type, int x, int y, int variant, float vx, float vy, const char* name)
{
    // Without the link this returns -1, the same as when the mob list is full.
    return trollLinks.spawnMob ? trollLinks.spawnMob(type, x, y, variant, vx, vy, name) : -1;
}

// A point given by a friend may be any 32-bit value: results that leave int are pinned to its ends.
int toInt(int64_t v) { return v < INT32_MIN ? INT32_MIN : (v > INT32_MAX ? INT32_MAX : int(v)); }

// Every mob of the room whose box holds (x, y) strictly inside, by index.
template <class F> void forMobsAt(int x, int y, F f)
{
    if (!trollLinks.mobCount || !trollLinks.mobAt)
        return;
    const int count = trollLinks.mobCount();
    for (int i = 0; i < count; i++) {
        int type;
        float mx, my;
        if (trollLinks.mobAt(i, &type, &mx, &my) && mx < float(x) && float(x) < mx + 16 && my < float(y) &&
            float(y) < my + 16)
            f(i, type);
    }
}

int healthOf(int index) { return trollLinks.mobHealth ? trollLinks.mobHealth(index) : 0; }

void setHealth(int index, int health)
{
    if (trollLinks.setMobHealth)
        trollLinks.setMobHealth(index, health);
}

} // namespace

const char* trollWord() { return trollTextTable[languageIndex()]; }

const char* trollActionName(int action)
{
    if (action < 0 || action >= TROLL_ACTIONS)
        return "";
    return trollTextTable[(1 + action) * LANGUAGES + languageIndex()];
}

void t_troll::applyAction(const unsigned char* data, int length, int withName)
{
    t_trollAction a;
    if (!readTrollAction(data, length, withName, &a))
        return;
    float heroX = 0, heroY = 0;
    // farX is the screen edge away from the hero: a hero at x 40 gives 256, one at x 200 gives 0.
    // With no hero the position stays 0, so farX is 256.
    const int hero = trollLinks.heroPosition && trollLinks.heroPosition(&heroX, &heroY);
    const int farX = heroX < 128 ? 256 : 0;

    switch (a.action) {
    case TROLL_SHOOT: {
        const int rows[2] = {24, 192};
        for (int row : rows) {
            // Two shots, from rows 24 and 192 at farX's edge, each aimed at the target at speed
            // 100. A full mob list stops the volley before its sound.
            const float angle = tools.angleOf(float(a.x) - float(farX), float(a.y) - float(row));
            if (spawn(TROLL_MOB_BULLET, farX, row, 4, std::cos(angle) * 100, std::sin(angle) * 100, a.name) < 0)
                return;
        }
        soundManager.playSfx(SFX_ENEMY_SHOT);
        break;
    }
    case TROLL_BARRELS: {
        // Worked in 64 bits so a target near INT32_MAX cannot overflow before being pinned to x
        // 8..248.
        const int64_t x = int64_t(a.x) - 16 + tools.random(32);
        // Only while the hero is below y 64, lower on the screen (y grows downwards).
        if (hero && heroY > 64)
            spawn(TROLL_MOB_BARREL, int(x < 8 ? 8 : (x > 248 ? 248 : x)), 0, 0, 0, 0, a.name);
        break;
    }
    case TROLL_BLIND:
    case TROLL_KANGAROO:
        // One horizontal bullet on the target's row, leaving farX towards the hero's half at speed
        // 140; it uses variant 2 for blind and 3 for kangaroo.
        spawn(TROLL_MOB_BULLET, farX, a.y, a.action == TROLL_BLIND ? 2 : 3, farX ? -140.0f : 140.0f, 0, a.name);
        soundManager.playSfx(SFX_ENEMY_SHOT);
        break;
    case TROLL_DESTROY_MEDIC:
        soundManager.playSfx(SFX_ENEMY_SHOT);
        forMobsAt(a.x, a.y, [](int i, int type) {
            if (type == TROLL_MOB_MEDIC)
                setHealth(i, 0);
        });
        break;
    case TROLL_HEALTHIER_MOB:
        soundManager.playSfx(SFX_ENEMY_SHOT);
        forMobsAt(a.x, a.y, [](int i, int type) {
            int health = healthOf(i) + 4;
            // Health rises by 4, but a boss is held at the health it was spawned with.
            if (type == TROLL_MOB_BOSS && trollLinks.bossStartHealth && health > trollLinks.bossStartHealth())
                health = trollLinks.bossStartHealth();
            setHealth(i, health);
        });
        break;
    case TROLL_FASTER_MOB:
        soundManager.playSfx(SFX_ENEMY_SHOT);
        forMobsAt(a.x, a.y, [](int i, int type) {
            if (type != TROLL_MOB_BOSS && trollLinks.setMobSpeedUp)
                trollLinks.setMobSpeedUp(i, 5);
        });
        break;
    // The platform snaps to a 16-pixel column and a row of 24 + 32k: a target at (100, 100) gives
    // (96, 88), and y 10 gives row 24. The y sum is done in 64 bits and pinned to int.
    case TROLL_FAKE_PLATFORM: {
        soundManager.playSfx(SFX_MENU_ACCEPT);
        if (trollLinks.mobCount && trollLinks.mobAt) {
            int platforms = 0, first = -1;
            const int count = trollLinks.mobCount();
            for (int i = 0; i < count; i++) {
                int type;
                float mx, my;
                if (trollLinks.mobAt(i, &type, &mx, &my) && type == TROLL_MOB_FAKE_PLATFORM) {
                    if (first < 0)
                        first = i;
                    platforms++;
                }
            }
            // With 8 or more fake platforms already in the room, the lowest-indexed one has its
            // health set to 0 before the new one is spawned.
            if (platforms >= 8)
                setHealth(first, 0);
        }
        // Division truncates toward zero, as the aiming preview does.
        spawn(TROLL_MOB_FAKE_PLATFORM, 16 * (a.x / 16), toInt(32 * ((int64_t(a.y) - 8) / 32) + 24), 0, 0, 0, a.name);
        break;
    }
    default:
        break;
    }
}
