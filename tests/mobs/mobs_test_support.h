/*
 * Gives each mob test a fixture that resets every global the mob code reads, points the mob link
 * table at lambdas that write into one static MobWorld, and then paints and enters a walled room
 * at (1, 1). Tests drive play with frame(), which runs one mobs.update() and then erases the shots
 * the mobs ended. Results are read back through W() and H(), countOf, find, played and the sprite
 * helpers. SetUp replaces the MobWorld with a fresh one before each test, so nothing recorded in
 * one test reaches the next.
 */
#pragma once
// Shared by the mob tests: the game's real image banks over the recording GL backend, a small
// test world painted into the map and entered as a real room, and a stand-in hero, shot list,
// effect list and game behind the mobs' link table, so that every call the mobs make is seen.

#include "engine/platform/timer.h"
#include "engine/util/random.h"
#include "engine/util/tools.h"
#include "game/actors/boss.h"
#include "game/actors/mob.h"
#include "game/actors/mob_links.h"
#include "game/core/game.h"
#include "game/core/image_banks.h"
#include "game/core/sound_manager.h"
#include "game/core/sprite_recorder.h"
#include "game/world/character.h"
#include "game/world/map.h"
#include "game/world/room.h"
#include "game/world/world_links.h"
#include "tests/world/world_test_support.h"

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

// The hero starts at (-1000, -1000), far from anywhere tests spawn mobs, until a test moves it.
struct FakeHero {
    float x = -1000, y = -1000;
    float hurtTimer = 0, deathTimer = 0;
    int hp = 8, maxHp = 8;
    int stateFlags = 0;
    int forceFieldHits = 0;
    // Slot 0 is never counted, because hasItem accepts only ids 1 to 32.
    int items[33] = {};
    float blindTimer = 0, kangarooTimer = 0, motionSoundTimer = 0;
    int weaponLock = 0, noKnockback = 0, frozen = 0;
    int xp = 0, cubes = 0;
    int extraWeapon = 0, extraAmmo = 0, extraHint = 0;
    int roomItemsGiven = 0;
    std::string message;
    // One entry for each hit that hurtHero accepted; hits it ignored leave no entry.
    struct Hurt {
        int damage;
        std::string killer;
        int knockback;
    };
    std::vector<Hurt> hurts;
    // Ids outside 1 to 32 give 0 instead of indexing the array.
    int hasItem(int id) const { return id >= 1 && id <= 32 && items[id]; }
};

// The mobs end a shot by setting its life to 0, and frame() erases every shot whose life is 0 or
// less after the mob update.
struct FakeShot {
    t_shotView view;
    float life;
};

// Bursts are recorded with type 9 and no delay, so tests count bursts by looking for type 9.
struct Effect {
    int type, x, y;
    float delay;
};

struct MobWorld {
    FakeHero hero;
    std::vector<FakeShot> shots;
    std::vector<Effect> effects;
    std::vector<std::pair<int, int>> hitBoxes;  // x, width
    std::vector<int> unlocked;
    std::vector<int> failed;
    int bossBar = -1;
    int endingStarted = 0;
    int editorOpen = 0, editorPlayTab = 0, editorMobsTab = 0;
    std::vector<int> friendsCollected;

    // A function-local static, so W() and H() always return the same instance that the link
    // lambdas write to.
    static MobWorld& get()
    {
        static MobWorld w;
        return w;
    }
};

inline MobWorld& W() { return MobWorld::get(); }
inline FakeHero& H() { return MobWorld::get().hero; }

inline void connectFakes()
{
    mobLinks = {};
    mobLinks.heroX = [] { return H().x; };
    mobLinks.heroY = [] { return H().y; };
    mobLinks.setHeroX = [](float x) { H().x = x; };
    mobLinks.heroHurtTimer = [] { return H().hurtTimer; };
    mobLinks.heroDeathTimer = [] { return H().deathTimer; };
    // Ignored while the hurt or death timer runs. Otherwise hp drops by the damage and stops at 0,
    // and reaching 0 sets the death timer to 3: hp 8 hit for 3 leaves 5, and hp 8 hit for 9 leaves
    // 0. The killer name is cut to 16 characters, and a null killer is stored as empty.
    mobLinks.hurtHero = [](int damage, const char* killer) {
        FakeHero& h = H();
        if (h.hurtTimer != 0 || h.deathTimer != 0)
            return;
        h.hurtTimer = 0.99f;
        h.stateFlags |= 0x40;
        h.hp = h.hp > damage ? h.hp - damage : 0;
        if (h.hp == 0)
            h.deathTimer = 3;
        h.hurts.push_back({damage, killer ? std::string(killer, strnlen(killer, 16)) : "", !h.noKnockback});
    };
    mobLinks.addHeroStateFlags = [](int bits) { H().stateFlags |= bits; };
    mobLinks.heroHp = [] { return H().hp; };
    mobLinks.heroMaxHp = [] { return H().maxHp; };
    mobLinks.setHeroHp = [](int hp) { H().hp = hp; };
    mobLinks.addForceFieldHit = [] { return ++H().forceFieldHits; };
    mobLinks.setBlindTimer = [](float s) { H().blindTimer = s; };
    mobLinks.setKangarooTimer = [](float s) { H().kangarooTimer = s; };
    mobLinks.heroMotionSoundTimer = [] { return &H().motionSoundTimer; };
    mobLinks.setWeaponLock = [](int lock) { H().weaponLock = lock; };
    mobLinks.setNoKnockback = [](int on) { H().noKnockback = on; };
    mobLinks.freezeHero = [] { H().frozen = 1; };
    mobLinks.addXp = [] { H().xp++; };
    mobLinks.addCube = [] { H().cubes++; };
    // Ammo is reset only when no extra weapon is held. So picking up kind 2 twice gives ammo 2,
    // and a later kind 3 pickup makes it 3.
    mobLinks.addExtraWeapon = [](int kind) {
        FakeHero& h = H();
        if (!h.extraWeapon)
            h.extraAmmo = 0;
        h.extraWeapon = kind;
        h.extraAmmo++;
    };
    // The argument is ignored; the item given is always the current room's itemId.
    mobLinks.giveRoomItem = [](int) {
        H().items[currentRoom.itemId] = 1;
        H().roomItemsGiven++;
    };
    mobLinks.heroExtraWeapon = [] { return H().extraWeapon; };
    mobLinks.heroExtraAmmo = [] { return H().extraAmmo; };
    mobLinks.extraHintShown = [] { return H().extraHint; };
    mobLinks.setExtraHintShown = [](int v) { H().extraHint = v; };
    mobLinks.postMessage = [](const char* text, float, int, int) { H().message = text; };
    // Picture 0 gets its own name and description so tests can tell it apart; every other picture
    // shares one pair.
    mobLinks.itemName = [](int picture) { return picture == 0 ? "MINE DETECTOR" : "ITEM"; };
    mobLinks.itemDescription = [](int picture) { return picture == 0 ? "HIDDEN MINES SHOW" : "ONE\\TWO"; };
    mobLinks.shotCount = [] { return int(W().shots.size()); };
    mobLinks.readShot = [](int i, t_shotView* out) { *out = W().shots[size_t(i)].view; };
    mobLinks.endShot = [](int i) { W().shots[size_t(i)].life = 0; };
    mobLinks.spawnLaserHitBox = [](int x, int, int width, int) { W().hitBoxes.push_back({x, width}); };
    mobLinks.addEffect = [](int type, int x, int y, float delay) { W().effects.push_back({type, x, y, delay}); };
    mobLinks.addBurst = [](int x, int y) { W().effects.push_back({9, x, y, 0}); };
    mobLinks.editorActive = [] { return W().editorOpen; };
    mobLinks.editorOnPlayTab = [] { return W().editorPlayTab; };
    mobLinks.editorOnMobsTab = [] { return W().editorMobsTab; };
    mobLinks.unlockAchievement = [](int i) { W().unlocked.push_back(i); };
    mobLinks.achievementIsFailed = [](int i) {
        for (int f : W().failed)
            if (f == i)
                return 1;
        return 0;
    };
    mobLinks.startEnding = [] { W().endingStarted++; };
    mobLinks.setBossBar = [](int s) { W().bossBar = s; };
    mobLinks.collectFriend = [](int i) { W().friendsCollected.push_back(i); };
    // The world links are cleared before only playerHasItem is set, so every other world link
    // stays empty.
    worldLinks = {};
    worldLinks.playerHasItem = [](int id) { return H().hasItem(id); };
    connectMobWorldLinks();
}

// What one recorded sprite shows: the bank's image index (misc, boss, characters, twitch, or -1
// for a plain box or a cut image) and its place in the room view.
struct Shown {
    const t_idb* bank;
    int image;
    float x, y;
};

// The image index is the pointer offset into the bank's list, used only when imgChosen lies inside
// that list. Positions are halved to give places in the room view.
inline std::vector<Shown> shownSprites()
{
    std::vector<Shown> out;
    for (int i = 0; i < spriteRecorder.spriteCount; i++) {
        const t_sprite& s = spriteRecorder.sprites[i];
        int image = -1;
        if (s.bank && s.imgChosen >= s.bank->images.list && s.imgChosen < s.bank->images.list + s.bank->images.count)
            image = int(s.imgChosen - s.bank->images.list);
        out.push_back({s.bank, image, s.x / 2, s.y / 2});
    }
    return out;
}

inline bool drew(const t_idb* bank, int image)
{
    for (const Shown& s : shownSprites())
        if (s.bank == bank && s.image == image)
            return true;
    return false;
}

// The within tolerance applies to x and y separately; the default 0 demands an exact match.
inline bool drewAt(const t_idb* bank, int image, float x, float y, float within = 0)
{
    for (const Shown& s : shownSprites())
        if (s.bank == bank && s.image == image && std::fabs(s.x - x) <= within && std::fabs(s.y - y) <= within)
            return true;
    return false;
}

class MobTest : public ::testing::Test {
protected:
    // References into frameTime, so setting dt or total here changes the clock that tools reads.
    float& dt = frameTime.dt;
    float& total = frameTime.total;

    // The banks load once for the whole suite, not for each test.
    static void SetUpTestSuite() { loadWorldBanksOnce(); }

    void SetUp() override
    {
        tools.setFrameClock(&frameTime.dt, &frameTime.total);
        dt = 0.02f;
        total = 0.013f;
        // A fixed seed, so chance drops and other random choices start the same way in every test.
        randomSeed(7);
        W() = MobWorld{};
        connectFakes();
        soundManager = t_soundManager{};
        // Each sound effect's id is its own index, so a test can name a sound by its number.
        for (int i = 0; i < SFX_COUNT; i++)
            soundManager.sfxIds[i] = i;
        spriteRecorder.clearIdbs();
        spriteRecorder.registerIdb(&bankMisc);
        spriteRecorder.registerIdb(&bankBoss);
        spriteRecorder.registerIdb(&bankCharacters);
        spriteRecorder.clear();
        worldMap.clear();
        // Skin flags are reset along with the boss globals below, because they are globals that
        // outlive a single test.
        std::memset(mobSkinFlags, 0, sizeof mobSkinFlags);
        killedMobs.clear();
        bossMaxHealth = 0;
        bossShieldLevel = 0;
        bossShieldClock = 0;
        bossFightTimeShown = 0;
        bossPuffClock = 0;
        game.runTime = 0;
        playClockOn = runClockOn = 1;
        // Every test starts inside room (1, 1), painted and entered for real, with whatever mobs
        // that room spawns.
        paintTestRoom(1, 1);
        enter(1, 1);
    }
    void TearDown() override
    {
        // The links are emptied after each test so later tests start without this test's lambdas.
        mobLinks = {};
        worldLinks = {};
        mobs.clear();
    }

    // Rock walls round a room with a floor at block row 4 (cell rows 22, 23 solid... see rows).
    static void paint(int rx, int ry, const char* const rows[6])
    {
        for (int r = 0; r < 6; r++)
            for (int c = 0; c < 16; c++) {
                const char ch = rows[r][c];
                // '#' gives rock, '.' gives air, and '_' or any other character gives floor. A
                // lowercase letter then overrides that with a mob block, so 'g' is BLOCK_MOB_FIRST
                // + 6.
                int code = ch == '#' ? BLOCK_ROCK : ch == '.' ? BLOCK_AIR : ch == '_' ? BLOCK_FLOOR : BLOCK_FLOOR;
                if (ch >= 'a' && ch <= 'z')
                    code = BLOCK_MOB_FIRST + (ch - 'a');  // 'a' is type 4
                // Rooms are 16 by 6 blocks, so row 1, column 2 of room (2, 3) lands in block (34,
                // 19).
                worldMap.block(rx * 16 + c, ry * 6 + r) = uint8_t(code);
            }
    }
    // A walled room: open air in block rows 1 to 4, each of those a floor under open space.
    static void paintTestRoom(int rx, int ry)
    {
        const char* const rows[6] = {
            "################",
            "#______________#",
            "#______________#",
            "#______________#",
            "#______________#",
            "################",
        };
        paint(rx, ry, rows);
    }
    static void enter(int rx, int ry)
    {
        currentRoom.roomX = rx;
        currentRoom.roomY = ry;
        // The list is emptied first, so after entry it holds only the mobs the room itself
        // spawned.
        mobs.clear();
        currentRoom.enter();
    }

    void frame()
    {
        soundManager.beginFrame();
        spriteRecorder.clear();
        // The shots are pruned only after the mob update, so a shot ended during the update still
        // counts until that update is over.
        mobs.update();
        // The shot update after the mobs drops the shots they spent.
        auto& shots = W().shots;
        shots.erase(std::remove_if(shots.begin(), shots.end(), [](const FakeShot& s) { return s.life <= 0; }),
                    shots.end());
        // Total advances after the update, so the mobs see this frame's starting time.
        total += dt;
    }
    void frames(int n)
    {
        for (int i = 0; i < n; i++)
            frame();
    }
    // n is 1-based: played(1) reads slot 0.
    bool played(int n) const { return soundManager.playedThisFrame[n - 1] != 0; }
    static t_mob* find(int type)
    {
        for (int i = 0; i < mobs.count; i++)
            if (mobs.list[i].type == type)
                return &mobs.list[i];
        return nullptr;
    }
    static int countOf(int type)
    {
        int n = 0;
        for (int i = 0; i < mobs.count; i++)
            n += mobs.list[i].type == type;
        return n;
    }
    // The aggregate takes the fields in t_shotView's order (x, y, type, speed, aux, damage), which
    // differs from this function's parameter order. Each shot starts with life 1.
    static void shoot(float x, float y, int type = 0, int damage = 1, float aux = 0, float speed = 0)
    {
        W().shots.push_back({{x, y, type, speed, aux, damage}, 1});
    }
};
