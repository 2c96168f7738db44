#pragma once
// The options menu: the one overlay through which the player changes settings, starts a game in
// one of its play modes and reaches the extras. A small page machine over the shared menu list;
// while it is open the screens beneath it do not run.

#include <cstdint>

enum t_optionsPage {
    OPTIONS_ROOT = 0,
    OPTIONS_VIDEO = 1,
    OPTIONS_SOUND = 2,
    OPTIONS_LANGUAGES = 3,
    OPTIONS_PLAY_MODES = 4,
    OPTIONS_CONTROLS = 5,
    OPTIONS_EXTRAS = 6,
    OPTIONS_SPEEDRUNS = 7,
    OPTIONS_MAP_LIST = 8,
    OPTIONS_CHARACTER_SOURCE = 9,
    OPTIONS_CHARACTER_GRID = 10,
    OPTIONS_WAIT_CHARACTERS = 13,
    OPTIONS_TILESET_LIST = 15,
    OPTIONS_TILESET_SOURCE = 16,
    OPTIONS_WAIT_TILESETS = 92,
    OPTIONS_WAIT_MAPS = 93,
    OPTIONS_SPEEDRUN_RULES = 95,
    OPTIONS_LEADERBOARD = 96,
    OPTIONS_ACHIEVEMENTS = 97,
    OPTIONS_REDEFINE_KEYBOARD = 98,
    OPTIONS_REDEFINE_CONTROLLER = 99,
};

// Item ids every page shares.
constexpr int ITEM_BACK = 99;

constexpr int REDEFINE_SLOTS = 32;
constexpr int KEYBOARD_BINDINGS = 10;
constexpr int CONTROLLER_BINDINGS = 13;
constexpr int MAX_MENU_ZOOM = 6;
constexpr int CONTENT_LIST_SHOWN = 31;

struct t_optionsMenu {
    int32_t active;
    int32_t page;
    int32_t redefineStep;
    int32_t rebuild;
    int32_t preselect;
    int32_t gridX;
    int32_t gridY;
    int32_t returnMode;
    int32_t listSource;
    int32_t scroll;
    int32_t skinMobType;

    void reset();
    // One frame of the menu: 0 when it was not open, or when it handed the frame over (a game
    // started, a tileset loaded from the list, the character source left on the troll screen).
    int update();
};

extern t_optionsMenu optionsMenu;
// Captured bindings of the redefine pages, kept until the page completes.
extern int32_t redefineBuffer[REDEFINE_SLOTS];

// What a page handler did with the frame.
enum t_pageResult { PAGE_GO_ON, PAGE_RETURN_0, PAGE_RETURN_1 };

// The list-picking and record pages (the extras' own pages): item lists and handlers.
void buildExtrasPage(t_optionsMenu& menu);
t_pageResult runExtrasPage(t_optionsMenu& menu, int page);

// Leave, on every page: BACK chosen, or the pause or back action.
int leavePressed();
