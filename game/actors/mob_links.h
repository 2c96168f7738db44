#pragma once
// What the mobs ask of the hero, his shots, the effects, the editor, the HUD, the achievements and
// the Twitch friends. Start-up points these at the game's objects; a null entry means that part
// is not there and the mobs go on without it: an absent hero stands far outside the room, owns
// nothing and takes no harm.

struct t_shotView {
    float x, y;
    int type;
    float speed;   // width for a laser hit box
    float aux;     // growth for a growing shot
    int damage;
};

// Shot types the mobs tell apart.
constexpr int SHOT_ROCKET = 1;
constexpr int SHOT_MINE = 2;
constexpr int SHOT_GROWING = 3;
constexpr int SHOT_RING = 4;
constexpr int SHOT_LASER_BOX = 6;

// Effect types.
constexpr int EFFECT_BLAST = 1;
constexpr int EFFECT_SMOKE = 2;

struct t_mobLinks {
    // The hero.
    float (*heroX)();
    float (*heroY)();
    void (*setHeroX)(float x);
    float (*heroHurtTimer)();
    float (*heroDeathTimer)();
    void (*hurtHero)(int damage, const char* killer);  // t_player::hurt
    void (*addHeroStateFlags)(int bits);
    int (*heroHp)();
    int (*heroMaxHp)();
    void (*setHeroHp)(int hp);
    int (*addForceFieldHit)();  // counts one contact; returns the new count
    void (*setBlindTimer)(float seconds);
    void (*setKangarooTimer)(float seconds);
    float* (*heroMotionSoundTimer)();
    void (*setWeaponLock)(int lock);
    void (*setNoKnockback)(int on);
    void (*freezeHero)();  // heroFrozen for this frame
    void (*addXp)();
    void (*addCube)();
    void (*addExtraWeapon)(int kind);
    void (*giveRoomItem)(int gainHp);
    int (*heroExtraWeapon)();
    int (*heroExtraAmmo)();
    int (*extraHintShown)();
    void (*setExtraHintShown)(int value);
    // Opens the hero's message box (msgText, msgCloseTimer, msgPausesPlay, msgFlags).
    void (*postMessage)(const char* text, float closeTimer, int pausesPlay, int flags);

    // Item texts by picture index, in the current language (the description with its override).
    const char* (*itemName)(int picture);
    const char* (*itemDescription)(int picture);

    // The hero's shots.
    int (*shotCount)();
    void (*readShot)(int index, t_shotView* out);
    void (*endShot)(int index);  // life 0
    void (*spawnLaserHitBox)(int x, int y, int width, int noDamage);

    // Effects.
    void (*addEffect)(int type, int x, int y, float delay);
    void (*addBurst)(int x, int y);

    // The in-game editor.
    int (*editorActive)();
    int (*editorOnPlayTab)();
    int (*editorOnMobsTab)();

    // The rest of the game.
    void (*unlockAchievement)(int index);
    int (*achievementIsFailed)(int index);
    void (*startEnding)();
    void (*setBossBar)(int segments);
    void (*collectFriend)(int index);
};

extern t_mobLinks mobLinks;

// Helpers over the links with their absent-part defaults.
float heroX();
float heroY();
float heroHurtTimer();
float heroDeathTimer();
int heroHasItem(int itemId);
void addHeroStateFlags(int bits);
// The editor is closed or on its PLAY tab: the world runs.
int worldRuns();
int editorActive();
void addEffect(int type, int x, int y, float delay);
void addBurst(int x, int y);
