#pragma once
// What the editor asks of parts of the game that live elsewhere (the hero and its message box, the
// killed-mob ring, the options menu, the title menu, the play screen's world reset). Start-up points these at the
// game's objects; a null entry means that part is not there and the editor goes on without it.

struct t_editorLinks {
    // The hero (float pixels inside the room).
    void (*heroPosition)(float* x, float* y);
    void (*placeHero)(float x, float y);
    // The hero's 32 owned-item flags (index 0..31) and the item effects after they changed.
    void (*setPlayerItemFlag)(int index, int owned);
    void (*applyItemEffects)(int gainHp);

    // The message box kept in the hero record.
    void (*setMessageText)(const char* text);
    void (*setMessagePausesPlay)(int pauses);
    // 1 while the box is open: what is typed then is the box's (Return closes it).
    int (*messageOpen)();

    // The ring of recently killed mobs.
    void (*clearKilledMobs)();

    // Opens the options menu on a page (after resetting it) with the fields the editor sets.
    void (*openOptionsMenu)(int page, int returnMode, int listSource, int skinMobType);

    // The title menu forgets the game in progress: the editor's world replaces the story's.
    void (*endGameInProgress)();
};

extern t_editorLinks editorLinks;

// Points the world's editor questions (saved flag, tileset editor, editor on) at the editor.
void connectEditorToWorld();

// Until the play screen exists: the frame that hosts the editor on SCREEN_PLAY (room drawn in the
// layout the editor asks for, then the editor).
void editorHostFrame();
