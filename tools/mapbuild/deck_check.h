#pragma once
// The observation decks (background slot 6) are drawn with their corridor picture over the room:
// the slot's image 0 at (0, 24), a texel to a screen pixel, after the room's blocks. What a deck
// room shows of its ladders, floors and platforms, walls and ceilings, shop booth, fire pits, solid
// and blocking blocks and items must lie where that picture is clear, or the hero climbs through
// what looks like a wall. The rock behind the walls is drawn by nothing: the picture may stand
// for it.

#include "game/world/map.h"

#include <cstdint>
#include <string>
#include <vector>

struct t_idb;

constexpr int DECK_SLOT = 6;

struct t_deckPicture {
    int x = 0, y = 0;           // its top-left corner in room pixels
    int width = 0, height = 0;  // in room pixels
    std::vector<uint8_t> opaque;  // width x height, row by row: nonzero where it hides what is under it

    bool opaqueAt(int px, int py) const;
};

// The picture the game draws: image 0 of the slot's bank (its pixels kept when it was read).
// False when the bank has no such image or no pixels.
bool deckPictureOf(const t_idb& bank, t_deckPicture& out);

// One line per block of a deck room that shows something under an opaque part of the picture:
// "room x,y column c row r: the ladder lies under the corridor picture"; empty when none does.
std::vector<std::string> blocksUnderDeckPicture(const t_map& map, const t_deckPicture& picture);
