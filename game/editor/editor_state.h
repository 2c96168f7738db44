#pragma once
// State the editor's tabs share within one frame: the hovered block and the pending block write.

struct t_editorHover {
    int column, row;            // in the room: 0..15, 1..5 (row 0 or below when above the room)
    int worldColumn, worldRow;  // column and row in the whole world
};

extern t_editorHover editorHover;

// The block code the map tabs want written at the hovered block at the end of the frame (-1 none).
extern int pendingBlockCode;
void setPendingBlock(int code);
// The same at another block of the world (the spot tools' erase moves it one to the right).
void setPendingBlockAt(int code, int worldColumn, int worldRow);
// Performs the pending write (fire pools, ladders into the room above, room edges) and clears it.
void writePendingBlock();

// The kind's cloud folder pattern ("maps/%s", ...) and Workshop tag.
const char* kindFolderPattern(int kind);
const char* kindWorkshopTag(int kind);
// Saves the edited content under a file name (without folder); posts the failure. 1 when saved.
int saveEditedContent(const char* name);

// Opens the options menu for the editor; the editor frame ends right after the tab that did it.
extern int menuOpenedThisFrame;
void editorOpenMenu(int page, int returnMode, int listSource, int skinMobType, int endsFrame);

// A save asked for in this frame (by CTRL+S, the name popup or the DISK tab's buttons); done once,
// after the DISK tab's buttons.
extern char pendingSaveName[140];
extern int pendingSave;
void performPendingSave();
