#pragma once
// The game-over screen, entered when the hero's death pause ends: retry, continue with a new body,
// load the saved game, or leave for the title.

struct t_gameOver {
    void open();
    // The killer box; the game frame also draws it over the play screen during the death pause.
    void drawKilledBy(int y);
    void update();
};

extern t_gameOver gameOver;
