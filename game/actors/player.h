#pragma once
// The hero: his run state (position, speed, health, cubes, experience, weapons, items, run flags,
// the open message box, timed curses) and his per-frame update, which reads the actions, moves
// him through the current room's cells, changes rooms, fires and draws him.

#include "game/actors/items.h"

#include <cstdint>

constexpr int HERO_START_HP = 8;
constexpr int HERO_START_CUBES = 40;
constexpr int XP_BAR = 24;
constexpr int KILLER_NAME_SIZE = 16;

// Run flag: the run is played in Twitch mode (the other bits are in game/actors/achievements.h).
constexpr int RUN_TWITCH_MODE = 0x1000;

// Message box flags.
constexpr int MSG_ITEM_ICON = 1;
constexpr int MSG_TALL = 2;

struct t_player {
    float x, y;
    int32_t facing;
    float vSpeed;
    float downTime;
    float fireCooldown;
    float hurtTimer;
    float deathTimer;
    int32_t stateFlags;
    int32_t cubes;
    int32_t cubeCapacity;
    int32_t extraWeapon;
    int32_t extraAmmo;
    uint8_t items[ITEM_FLAGS];
    int32_t hp, maxHp;
    int32_t xp;
    int32_t weaponLock;
    float laserTimer;
    uint8_t visited[16][8];
    float motionSoundTimer;
    const char* msgText;
    int32_t msgPausesPlay;
    float msgCloseTimer;
    int32_t msgFlags;
    int32_t timeUp;
    float blindTimer;
    float kangarooTimer;
    int32_t speechIndex;
    float speechTimer;
    char killedBy[KILLER_NAME_SIZE];

    void reset();
    void addCube();
    void addExtraWeapon(int kind);
    // index = item id - 1.
    int hasItem(int index) const;
    // killer: a mob's 16-byte name, or null.
    void hurt(int damage, const char* killer);
    void addXp();
    void updateMaxStats();
    void applyItemEffects(int gainHp);
    void giveRoomItem(int gainHp);
    void update();

    // Opens a message box with a text of the current language.
    void postMessage(const char* text, int pausesPlay);
};

extern t_player player;

extern int heroFrozen;
extern int noKnockback;
extern int extraHintShown;
extern int darkHintShown;
extern int trapHintShown;
extern int forceFieldHits;
extern float laserTickTimer;

// The OR of the cells under the hero's feet when y is on a cell boundary, else 0.
int floorUnderAligned(int x, int y);
int floorUnder(int x, int y);

// The hero's messages in the current language.
enum t_heroMessage {
    HERO_MSG_DARK = 0,
    HERO_MSG_TRAPS = 1,
    HERO_MSG_SHIELD = 2,
    HERO_MSG_EXTRA_HOWTO = 3,
};
const char* heroMessage(int which);
