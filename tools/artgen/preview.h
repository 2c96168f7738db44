#pragma once
// Pictures for people: the banks' images put together the way the game's drawing code does
// (text, boxes and bars; rooms of each tileset), to judge that the pieces assemble.
#include "tools/artgen/bank.h"

namespace artgen {

// 512 x 384 drawing units: a text box with the font, accents and Russian glyphs, a bar, cursors.
Canvas interfacePreview(const Bank& misc);
// 512 x 384: one room of a tileset with the hero and a few mobs.
Canvas roomPreview(const Bank& tileset, const Bank& misc, const Bank& fire, int slot);

// Comic pages firstPage..lastPage with a language's captions laid over them, at screen size.
Canvas comicPreview(const Bank& comic, const Bank& captions, int firstPage, int lastPage);

}  // namespace artgen
