#pragma once
// The title screen: cover picture, starfield, version and the title menu.

#include <initializer_list>

// Title menu entry ids.
constexpr int TITLE_CONTINUE = 1;
constexpr int TITLE_LOAD = 2;
constexpr int TITLE_NEW_GAME = 3;
constexpr int TITLE_OPTIONS = 4;
constexpr int TITLE_QUIT = 5;
constexpr int TITLE_TROLL = 6;

constexpr int COVER_SIGN_IMAGE = 327;

constexpr int NOTICE_LINES = 4;
constexpr int NOTICE_LINE_TEXTS = 2;
constexpr int NOTICE_FIELDS = 3;

// One line of the title's notice: texts said one after the other, each a row of a text table (its
// five languages), and words from outside the game (a file, an address, the Steam client's words)
// shown as they stand in the font's capitals. A text names them "@1" to "@3"; one that no text
// names follows the texts.
struct t_noticeLine {
    const char* const* texts[NOTICE_LINE_TEXTS];  // null after the last
    char fields[NOTICE_FIELDS][1024];  // room for a file's whole path and what is wrong with it
};

// A notice line of these rows (five strings each) and fields (null or empty for none).
t_noticeLine noticeLine(std::initializer_list<const char* const*> texts, std::initializer_list<const char*> fields);

struct t_titleMenu {
    int rebuildCursor;
    int trollReturnCursor;
    int gameInProgress;

    // A notice at the top of the title until the player first chooses an entry, kept as rows so
    // that it is said in the language of the moment (the first start asks for one after the notice
    // was made). A line of the half-size font holds 62 characters; longer lines are wrapped at
    // spaces.
    t_noticeLine noticeLines[NOTICE_LINES];
    int noticeLineCount;
    // QUIT was chosen while achievements or settings were not stored yet, and the notice says so:
    // QUIT again ends the game without them.
    int quitWarned;
    // QUIT was chosen while achievements were on their way to the disk: the title waits for them,
    // frames running, before it quits or says what could not be stored.
    int quitOnceStored;
    // The notice in words, written for noticeLanguage.
    char notice[2048];
    int noticeLanguage;

    void setNotice(const t_noticeLine& line);
    // The same on a line of its own below what the notice already says.
    void addNotice(const t_noticeLine& line);
    // A line of an interface text row, the detail after it.
    void addNotice(int row, const char* detail = nullptr);
    void clearNotice();
    // The notice in the current language; empty when there is none.
    const char* noticeText();
    // The notice at the top of the screen, on a dark band over whatever is drawn there.
    void drawNotice();
    void buildMenu();
    // Back from the troll screen: the menu again, its cursor where TROLL FRIENDS was chosen.
    void returnFromTrollScreen();
    void update();
};

extern t_titleMenu titleMenu;
