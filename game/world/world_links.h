#pragma once
// What the world code asks of the rest of the game (player, mobs, shots, effects, sound,
// achievements, editor, Twitch friends). Start-up points these at the game's objects; a null
// entry means that part is not there, and the world goes on without it (as in the unit tests).

struct t_worldLinks {
    // Fix-up: the player starts with item flag index set (index 0..31).
    void (*setPlayerItemFlag)(int index);

    // Room entry, step by step.
    void (*clearEditorSaved)();
    void (*clearShotsMobsEffects)();
    void (*markRoomVisited)(int roomX, int roomY);
    void (*unlockRoomAchievements)(int roomX, int roomY, int storyMap);
    void (*placeHiddenFriends)();
    // Entries of the killed-mob ring that hold this room and spawn point, in ring order.
    int (*killedAt)(int roomX, int roomY, int x, int y);
    int (*playerHasItem)(int itemId);  // item id 1..32; others are never owned
    void (*spawnMob)(int type, int x, int y, int remember);

    // Room drawing.
    void (*animateFire)();
    void (*setFireFlag)();

    // Game state the room reads.
    int (*tilesetEditorActive)();
    int (*editorActive)();
    int (*storyMap)();  // 1 when the story map is being played (not a custom map)
};

extern t_worldLinks worldLinks;
