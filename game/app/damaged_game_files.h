#pragma once
// The game's own files that came back damaged are said once, with what was kept of them: one line
// in log_initGame.txt and one on screen. The settings and the found friends are checked when the
// game starts (their line is on the title); the editors' test map when an editor opens over it
// (its line in the editor's message box).

// After the game's initialisation read the settings and the found friends.
void reportDamagedStartupFiles();
// The character and tileset editors' test map did not load whole.
void reportDamagedTestMap();
