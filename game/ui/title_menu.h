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

// One line of the title's notice: a row of the interface text table, and words that follow it
// from outside the game (the Steam client's reason), shown in the font's capitals.
struct t_noticeLine {
    int row;
    char detail[320];
};
constexpr int NOTICE_LINES = 4;

struct t_titleMenu {
    int rebuildCursor;
    int trollReturnCursor;
    int gameInProgress;

    // A notice at the top of the title until the player first chooses an entry, kept as rows so
    // that it is said in the language of the moment (the first start asks for one after the notice
    // was made). A line of the half-size font holds 62 characters; longer lines are wrapped at spaces.
    t_noticeLine noticeLines[NOTICE_LINES];
    int noticeLineCount;
    // QUIT was chosen while achievements or settings were not stored yet, and the notice says so:
    // QUIT again ends the game without them.
    int quitWarned;
    // QUIT was chosen while achievements were on their way to the disk: the title waits for them,
    // frames running, before it quits or says what could not be stored.
    int quitOnceStored;
    // The notice in words, written for noticeLanguage.
    char notice[640];
    int noticeLanguage;

    void setNotice(int row, const char* detail = nullptr);
    // The same on a line of its own below what the notice already says.
    void addNotice(int row, const char* detail = nullptr);
    void clearNotice();
    // The notice in the current language; empty when there is none.
    const char* noticeText();
    void buildMenu();
    // Back from the troll screen: the menu again, its cursor where TROLL FRIENDS was chosen.
    void returnFromTrollScreen();
    void update();
};

extern t_titleMenu titleMenu;
