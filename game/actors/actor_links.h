#pragma once
// What the hero, his shots and the HUD ask of parts of the game built apart from them (mobs and
// boss, screens and overlays, editor, achievements, Twitch friends, troll link). Start-up points
// these at the game's objects; a null entry means that part is not there, and the actors go on
// without it (as in the unit tests).

struct t_hudTrollView {
    int activePeers;           // peers heard from in the last 5 s
    int friendCount;           // friends playing the game
    float* messageTimer;       // the last received message, its timer and slide offset
    const char* message;
    float* messageX;
};

struct t_actorLinks {
    // Mobs.
    // Traces the hero's laser beam from (x, y) in direction (1 right, -1 left); spawns hit boxes
    // when spawnHitBoxes is set.
    void (*traceHeroLaser)(int x, int y, int direction, int spawnHitBoxes);
    // The aim point of a homing shot: 1 with the point filled, 0 when there is no target.
    int (*homingTarget)(float* x, float* y);
    void (*clearMobs)();

    // Screens, overlays and the game flow.
    void (*openGameOver)();
    void (*openInventory)();
    void (*openShop)();
    void (*startEnding)();
    int (*customMap)();  // 1 while a custom map (not the story map) is played

    // Editor: whether it is open, and its tab (0 PLAY).
    int (*editorActive)();
    int (*editorTab)();

    // Achievements.
    void (*unlockAchievement)(int index);
    int (*achievementFailed)(int index);

    // The Twitch friends record's mode flag.
    void (*setTwitchMode)(int on);

    // Boss: 1 when the boss asked the HUD to show the fight time this frame (the flag is then
    // cleared).
    int (*takeBossFightTimeShown)();

    // Troll link: 1 with the view filled.
    int (*trollView)(t_hudTrollView* out);
};

extern t_actorLinks actorLinks;

// 1 when the editor is open on a tab other than PLAY (the world stands still then).
int editorHoldsWorld();
int editorOpen();

// Points the world's links that the actors answer at the hero, the shots and the effects.
void connectActorLinks();
