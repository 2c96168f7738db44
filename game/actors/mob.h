#pragma once
// Mobs: every object of a room besides the hero and his shots (enemies and their bullets, blocks,
// pickups, doors, traps, the boss, the medic, hidden friends, what a watching friend sends). One
// fixed list of up to 128, the 39-row type table, the ring of recently killed mobs and the laser
// beam shared by the hero, the laser turret and the boss.

#include <cstdint>

constexpr int MOBS_MAX = 128;
constexpr int KILLED_RING = 8;

// Type flags.
constexpr int MOB_BLOCKS = 0x01;
constexpr int MOB_ENEMY = 0x02;
constexpr int MOB_PICKUP = 0x04;
constexpr int MOB_FORCE_FIELD = 0x08;
constexpr int MOB_SPAWN_HIGHER = 0x10;
constexpr int MOB_NO_XP = 0x20;
constexpr int MOB_SPAWN_LOWER = 0x40;

// Mob types named by code outside the behaviours.
constexpr int MOB_CUBE = 1;
constexpr int MOB_BULLET = 2;
constexpr int MOB_ROCKET = 3;
constexpr int MOB_ITEM_CONTAINER = 12;
constexpr int MOB_DOOR = 18;
constexpr int MOB_BOSS = 19;
constexpr int MOB_ROOM_ITEM = 22;
constexpr int MOB_FLAME = 31;
constexpr int MOB_BOSS_SHOT = 32;
constexpr int MOB_BOSS_BLOCK = 33;
constexpr int MOB_WEAPON_PICKUP = 34;
constexpr int MOB_GROUND_FIRE = 35;
constexpr int MOB_FRIEND_BOX = 36;

struct t_mobType {
    uint8_t health;      // 0 becomes 1 at spawn
    uint8_t weaponDrop;  // extra-weapon kind 1..6 the mob may drop
    uint8_t flags;
    uint8_t skinFirst;   // first slot of the type's frames in the characters picture
    uint8_t skinMask;    // frames of a character file taken into the slots from skinFirst
    uint8_t cubeRule;    // 0 none, 1 one cube by chance, 2 one cube, 3 four cubes
};

extern const t_mobType mobTypes[39];

struct t_mob {
    float x, y;
    int32_t type;
    int32_t health;
    int32_t dir;
    int32_t state;
    float timer;
    float vx, vy;
    char killerName[16];
    int32_t spawnX, spawnY;
    float fireTimer;
    float speedUpTimer;
    // The final boss's own words: its fan bursts, the row the fan leaves open, its summons.
    int32_t burstCount;
    float burstTimer;
    int32_t gapRow;
    float summonTimer;

    int checkShots();
    int touchPlayer();
    int touchPlayerBox(int left, int top, int damage);
    int allowsSave() const;
    int hasCustomSkin(int type) const;
    void fireAimed(int x, int y, int speed);
    t_mob* fire(int x, int y, int vx, int vy);

    void update();

    // Behaviours, one per type (or family of types).
    void updateCube();
    void updateItem();
    void updateWeaponPickup();
    void updateFakePlatform();
    void updateBarrel();
    void updateFriendBox();
    void updateBullet();
    void updateGroundFire();
    void updateEnemyRocket();
    void updateFlame();
    void updateBossShot();
    void updateBossBlock();
    void updateTurret();
    void updateBlock();
    void updateLaserTurret();
    void updateDrone();
    void updateFlyingGunner();
    void updateRocketSoldier();
    void updateFlameSoldier();
    void updatePiston();
    void updateGunner();
    void updateCrawler();
    void updateHopper();
    void updateMine();
    void updateVerticalGunner();
    void updateDoor();
    void updateSpikeTrap();
    void updateChaser();
    void updateCharger();
    void updateFirePot();
    void updatePhantom();
    void updateFireColumn();
    void updateMedic();
    void updateBoss();
};

struct t_mobs {
    int32_t count;
    t_mob list[MOBS_MAX];

    void clear();
    t_mob* spawn(int type, int x, int y, int remember);
    void update();
    // Loads a character file as the skin of a mob type (source as the content lists name it).
    void setTypeSkin(int type, const char* fileName, int source);
};

struct t_killedMobs {
    int32_t spawnX[KILLED_RING];
    int32_t spawnY[KILLED_RING];
    int32_t roomX[KILLED_RING];
    int32_t roomY[KILLED_RING];
    int32_t next;

    void clear();
    void add(int x, int y, int roomX, int roomY);
    // How many entries hold this room and spawn point.
    int countAt(int roomX, int roomY, int x, int y) const;
};

extern t_mobs mobs;
extern t_killedMobs killedMobs;
// Bumped by every chance drop while the hero owns FOUR LEAF CLOVER; never reset.
extern int cloverCounter;

// Horizontal laser beam from (x, y) in direction d (1 right, -1 left). heroOwned 0: a mob's beam,
// which hurts the hero at most once; nonzero: the hero's, which spawns a hit box when spawnHitBox
// is set (-1: a hit box without damage). 1 when the beam hurt the hero.
int traceLaserBeam(t_mob* r, int x, int y, int d, int heroOwned, int spawnHitBox);

// Points the world's room entry at the mob list (spawns) and the killed ring.
void connectMobWorldLinks();
