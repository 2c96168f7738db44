#pragma once
// The game record, its screens and the per-frame entry the main loop calls.

enum t_screenId {
    SCREEN_PLAY = 0,
    SCREEN_TITLE = 1,
    SCREEN_SHOP = 2,
    SCREEN_COMIC = 3,
    SCREEN_GAME_OVER = 4,
    SCREEN_ENDING = 5,
    SCREEN_TWITCH_FRIENDS = 6,
    SCREEN_TROLL = 7,
};

// The run clock's value for a run that is not timed.
constexpr int RUN_NOT_TIMED = 36000000;

struct t_game {
    int screen;
    int pauseOpen;
    int pauseRequest;
    float fireRepeat;
    float moveRepeat;
    int loadArmed;
    int playTime;
    int runTime;
    int endingStep;

    // Initialisation after the window exists; 1 when a settings file was read.
    int init();
    void frame();
    void shutdownSteam();
    // One of the clocks (0 play, 1 run, 2 boss fight) as the HUD shows it (game/actors/hud_clock.cpp).
    void drawTimer(int x, int y, int which);

    // The clocks (game/core/game_clocks.cpp).
    // Adds the frame time to the running clocks, counting whole hundredths; on a limited-time map
    // the run clock counts down. Returns how many hundredths ran out of time (the frame hurts the
    // hero once for each).
    int advanceClocks(float dt, int limitedTime);

    // The play screen and the run's flow (game/app/play_screen*.cpp).
    void updatePlay();
    void updatePauseMenu();
    void drawMessageBox();
    int requestSave();
    void newGame();
    void resetWorld();
    void startNormalGame();
    int startCustomMap(const char* fileName);
    // TRY AGAIN in the editor's test play: the map being made, as it stands in memory (its file
    // may be older or not written yet), from its start.
    void restartEditedMap();
    void startEnding();
    void updateEnding();
    void openGameOver();
    // Tells the content lists when the Workshop download has finished.
    void pollWorkshop();
    // The saved game (game/app/saved_game.cpp).
    int saveGame();
    int loadGame(int probe);
    // The menus' load: a fresh world under the saved run, reset only once the file is known good
    // (a failure keeps the run that was going). 1 on success.
    int loadGameIntoFreshWorld();
};

extern t_game game;
// 1 while a custom map (not the story map) is played: the play flow sets it, the screens read it.
extern int customMap;
extern int playClockOn;
extern int runClockOn;
extern float playClockCarry;
extern float runClockCarry;

// A custom map or a saved game that would not load: the menu that tried shows the failure while this runs
// (the frame counts it down), its words on line y; 1 when it drew them (game/ui/map_load_failure.cpp).
extern float mapLoadFailedTimer;
constexpr float LOAD_FAILED_SECONDS = 3;
int drawMapLoadFailure(int y);
// While the failure shows it has the keys, as the play screen's message box has: accept or back
// closes it, and the menu under it sees no key this frame. 1 while it shows (closed this frame too).
int mapLoadFailureHoldsKeys();

// The hundredths left on a limited-time map at which the countdown beeps.
int countdownBeepAt(int hundredthsLeft);
// "%02d:%02d:%02d:%02d" of a clock in hundredths of a second.
void formatClock(int hundredths, char* out, int capacity);
