#pragma once
// The hero's projectiles: up to 72 live shots of seven types, kept packed in spawn order, moved
// and drawn once per play frame and tested against mobs by the mobs themselves.

constexpr int SHOTS_MAX = 72;

enum t_shotType {
    SHOT_MAIN = 0,
    SHOT_ROCKET = 1,
    SHOT_MINE = 2,
    SHOT_GROW = 3,
    SHOT_RING = 4,
    SHOT_HOMING = 5,
    SHOT_HIT_BOX = 6,  // the hero's laser: an invisible box that lives for two mob passes
};

struct t_shot {
    float x, y;
    int direction;  // 1 right, -1 left; degrees for a ring shot
    float life;
    int type;
    float speed;    // rocket: speed; ring, homing: horizontal velocity; hit box: width
    float aux;      // rocket: x of the last smoke; growing: growth; ring, homing: vertical velocity
    int damage;

    void updateStraight();
    void updateRocket();
    void updateWave();
    void updateGrow();
    void updateFree();
    void updateHoming();
    void updateHit();
};

struct t_shots {
    int count;
    t_shot list[SHOTS_MAX];

    void clear();
    // The new shot, or null (and nothing else happens) when 72 are live.
    t_shot* spawn(int x, int y, int direction, int type);
    void update();
};

extern t_shots shots;
