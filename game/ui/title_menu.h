#pragma once
// The title screen: cover picture, starfield, version and the title menu.

// Title menu entry ids.
constexpr int TITLE_CONTINUE = 1;
constexpr int TITLE_LOAD = 2;
constexpr int TITLE_NEW_GAME = 3;
constexpr int TITLE_OPTIONS = 4;
constexpr int TITLE_QUIT = 5;
constexpr int TITLE_TROLL = 6;

constexpr int COVER_SIGN_IMAGE = 327;

struct t_titleMenu {
    int rebuildCursor;
    int trollReturnCursor;
    int gameInProgress;

    // A notice at the top of the title until the player first chooses an entry (a line of the
    // half-size font holds 62 characters; longer texts are wrapped at spaces).
    char notice[512];
    // QUIT was chosen while achievements or settings were not stored yet, and the notice says so:
    // QUIT again ends the game without them.
    int quitWarned;

    // lead is the game's own text (its bytes drawn as they are); text is another program's words
    // (the Steam client's reasons), shown in capitals.
    void setNotice(const char* lead, const char* text);
    // The same on a line of its own below what the notice already says.
    void addNotice(const char* lead, const char* text);
    void buildMenu();
    // Back from the troll screen: the menu again, its cursor where TROLL FRIENDS was chosen.
    void returnFromTrollScreen();
    void update();
};

extern t_titleMenu titleMenu;
