#pragma once
// What the menus, the gallery and the comic ask of game parts that live elsewhere (play flow,
// editor, hero, mobs, HUD, troll link). Start-up points these at the game's objects; a null entry
// means that part is not there, and the menus go on without it (as in the unit tests).

struct t_runFacts;

// Editor kinds, as the extras page starts them.
constexpr int EDITOR_KIND_MAP = 0;
constexpr int EDITOR_KIND_CHARACTER = 1;
constexpr int EDITOR_KIND_TILESET = 2;
constexpr int EDITOR_HELP_TAB = 6;

struct t_menuLinks {
    // Play flow.
    void (*startNormalGame)();
    int (*startCustomMap)(const char* fileName);  // 1 when the map started (it closes the menu)
    // The editor's test play from the start of the map being made, kept as it is in memory.
    void (*restartEditedMap)();
    void (*resetWorld)();
    void (*newGame)();
    void (*setCustomMap)(int on);
    // The saved game: probe 1 only tells whether there is one to load; 1 when there is (or it loaded).
    int (*loadGame)(int probe);
    // Loads the saved game into a fresh world; a file that fails its checks changes nothing. 1 when it loaded.
    int (*loadGameIntoFreshWorld)();

    // Editor.
    int (*editorActive)();
    int (*editorKind)();
    void (*startEditor)(int kind, int tab);
    // The content file names of the editor's DISK tab; null empties both.
    void (*setContentFileName)(const char* fileName);
    // The test map the character and tileset editors open over did not load whole: the player and
    // the start-up log are told.
    void (*testMapNotLoaded)();

    // Hero, mobs, troll link.
    void (*setMobTypeSkin)(int mobType, const char* fileName, int source);
    void (*setTrollHeroPicked)();
    int (*runFacts)(t_runFacts* out);  // 1 when a run's facts could be filled

    // Drawing and world.
    void (*drawHud)();
    void (*spawnFriendBox)(int friendIndex, int x, int y);
};

extern t_menuLinks menuLinks;
