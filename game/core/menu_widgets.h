#pragma once
// The interface pieces every menu shares: the one vertical menu list, the one-line text-entry
// popup and the box drawn around the list.

constexpr int MENU_MAX_ENTRIES = 32;
constexpr int TEXT_INPUT_MAX = 8;
constexpr int MENU_CURSOR_IMAGE = 61;
constexpr int CORNER_BRACKET_IMAGE = 134;

struct t_menuList {
    int count;
    const char* texts[MENU_MAX_ENTRIES];
    int ids[MENU_MAX_ENTRIES];
    int cursor;
    int cursorId;
    float confirmTimer;
    int chosenRow;
    int selectedId;

    void clear();
    void add(const char* text, int id);
    void update(int x, int y, int flags, int visibleRows);
    // Draws the list as update does and takes no key: a notice over it has them.
    void draw(int x, int y, int flags, int visibleRows) const;
    // The first row drawn and how many, for a list of visibleRows (0 = all).
    void visibleRange(int visibleRows, int* first, int* shown) const;
};

struct t_textInput {
    int active;
    int id;
    int editable;
    const char* prompt;
    char text[32];
    int accepted;
    int cancelled;

    void reset();
    void open(const char* prompt, int id, const char* initialText);
    int update();
    int wasAccepted(int id);
    int wasCancelled(int id);
};

extern t_menuList menuList;
extern t_textInput textInput;

void drawMenuBox(int x, int width);

// The grid cursor of the item and achievement pages: misc image 134 as the four corners of the
// square at (x, y) of this side, mirrored into each corner.
void drawCornerBracket(float x, float y, float side);
