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
Canvas vendingBooth();            // 48 x 32: the shop's booth
Canvas vendingKeeper();           // 40 x 48: the merchant robot behind its counter
Canvas accessCardSign(int card);  // 10 x 8: the sign of card door 0..3 (4: no card)
Canvas tilesetPiece(int slot, int kind);  // a tile kind of a built-in tileset (editable layout's kinds)
Canvas deckWindows();             // 256 x 168: the observation deck's windows (clear panes)
Canvas bossFace(int variant);
Canvas blockTool(int image);      // 16 x 16: the editor TILE tab's palette image 1..7     // 64 x 64: boss picture 0..3 (3: the station mind's core)

}  // namespace artgen
