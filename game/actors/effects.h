#pragma once
// Short animated puffs (hits, deaths, explosions, rocket smoke) and the flame animation of the
// fire bank's first texture.

constexpr int EFFECT_SLOTS = 32;
constexpr int EFFECT_FREE = 0;
constexpr int EFFECT_BLAST = 1;
constexpr int EFFECT_SMOKE = 2;
constexpr int EFFECT_FRAMES = 5;
constexpr float EFFECT_FRAME_SECONDS = 0.075f;

struct t_effects {
    int type[EFFECT_SLOTS];
    float frameTimer[EFFECT_SLOTS];
    int frame[EFFECT_SLOTS];
    int x[EFFECT_SLOTS], y[EFFECT_SLOTS];
    float delay[EFFECT_SLOTS];
    int fireRequested;

    void clear();
    // Takes the first free slot; other types and a full list add nothing.
    void add(int type, int x, int y, float delay);
    // Six blast puffs around a point, started one after another.
    void addBurst(int x, int y);
    void draw();
    void drawOne(int slot);
    // One step of the flames, at most 30 a second, only after a fire sprite was drawn.
    void animateFire();
};

extern t_effects effects;
extern float fireClock;
