#pragma once
// Builders of every image bank the game loads.
#include <vector>

#include "tools/artgen/bank.h"

namespace artgen {

Bank buildMisc();
Bank buildCharacters();
Bank buildCharSelection();
Bank buildFire();
Bank buildTileset(int slot);   // 0..9 the built-in tilesets, 15 the custom one
const char* tilesetName(int slot);
Bank buildBoss();
Bank buildCover();
Bank buildEditor();
Bank buildTwitch();
Bank buildComic();
Bank buildComicTexts(int language);  // 0 en, 1 sp, 2 fr, 3 it
Bank buildLeaderboard();

std::vector<Bank> buildAllBanks();

// Shared pictures used by more than one bank.
Canvas mapRoom(int style);        // 16 x 8: map overlay room cells
Canvas achievementIcon(int index);
Canvas achievementLocked();

}  // namespace artgen
