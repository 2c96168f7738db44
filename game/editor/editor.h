#pragma once
// The in-game editor: one record and one per-frame routine that runs on top of the play screen and
// edits the world map (kind 0), the current character (kind 1) or the custom tileset (kind 2).

#include <cstdint>

constexpr int EDITOR_MAP = 0;
constexpr int EDITOR_CHARACTER = 1;
constexpr int EDITOR_TILESET = 2;

constexpr int EDITOR_TAB_PLAY = 0;
constexpr int EDITOR_TAB_TILE = 1;  // "CHAR" and "PICS" for the other kinds
constexpr int EDITOR_TAB_MOBS = 2;
constexpr int EDITOR_TAB_ITEM = 3;
constexpr int EDITOR_TAB_GAME = 4;
constexpr int EDITOR_TAB_DISK = 5;
constexpr int EDITOR_TAB_HELP = 6;
constexpr int EDITOR_TABS = 7;

constexpr int EDITOR_PALETTE_SIZE = 256;
constexpr int CLIPBOARD_SIZE = 32;

// Pixel editor modes.
constexpr int CLIP_PAINT = 0;
constexpr int CLIP_CHOOSE = 1;
constexpr int CLIP_PASTE = 4;

// Text-entry popup ids of the DISK tab.
constexpr int POPUP_FILE_NAME = 2;
constexpr int POPUP_DELETE = 4;

struct t_editor {
    int32_t active;
    int32_t kind;
    int32_t tab;
    int32_t selection;
    int32_t saved;
    int32_t paintTarget;
    int32_t colourIndex;
    uint32_t palette[EDITOR_PALETTE_SIZE];
    int32_t clipMode;
    int32_t clipStartX, clipStartY, clipEndX, clipEndY;
    uint32_t clipboard[CLIPBOARD_SIZE * CLIPBOARD_SIZE];  // column by column
    int32_t hideRoom;
    int32_t characterKindSeen;

    void reset();
    void update();
    void drawPalette(int first, int count);
    void fileNameForKind(char* out, const char* name) const;

    // The tabs, each run from update.
    void updateTileTab();
    void updateMobsTab();
    void updateItemTab();
    void updateGameTab();
    void updatePixelEditor();
    // Returns 1 when the frame must end here (a menu was opened).
    int updateDiskTab(int uploadStatus);
    void updateSaveKeys();
    void updateHelpTab();
};

extern t_editor editor;

extern char shortFileName[140];
extern char contentFileName[32];
extern int gridMode;
extern int skinChoicePending;
extern int copyRequested;
extern char keptShortFileName[32];
extern char keptContentFileName[32];

// The names of content picked in a list (folder included, as listed): contentFileName keeps the
// listed name, shortFileName the name without its folder. Null empties both.
void setEditorFileNames(const char* listedName);

// The edited character or tileset was replaced (the editor opened, content loaded or deleted):
// the undo snapshot belongs to what was there before and must never come back over it.
void editorForgetUndo();

// What the play screen asks of the editor.
// The world (mobs, shots, hero) stands still: the editor is on any tab but PLAY.
int editorFreezesWorld();
// The room is drawn in the centre layout: the map kind's TILE tab.
int editorWantsCentreLayout();
