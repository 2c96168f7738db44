#pragma once
// Every image index the game's code draws, per bank. Drawing an index a bank lacks ends the
// game, so this table follows the code: a new drawing call with a new index adds it here.
#include <vector>

struct DrawnIndices {
    const char* bank;
    std::vector<int> indices;
    std::vector<std::pair<int, int>> ranges;  // inclusive
};

inline const std::vector<DrawnIndices>& drawnIndices() {
    static const std::vector<DrawnIndices> table = {
        {"misc",
         // UI pieces in glyph slots, the ladder and back wall, the shop, boxes, map and HUD icons,
         // filter lines, map connectors, fire pit, turret, the darkness hole, troll icons and bullets,
         // the cover badge and the door card signs.
         {4, 27, 28, 29, 59, 61, 63, 64, 65, 71, 72, 77, 81, 82, 83, 84, 85, 86, 87, 88, 89, 90, 131, 132, 133, 134,
          135, 136, 137, 138, 142, 152, 153, 154, 155, 156, 164, 165, 166, 167, 168, 169, 170, 171, 172, 173, 174,
          175, 176, 177, 178, 179, 180, 181, 184, 185, 186, 187, 188, 189, 190, 196, 197, 202, 203, 204, 205, 206,
          207, 208, 209, 210, 211, 221, 222, 226, 227, 228, 229, 230, 231, 232, 233, 234, 235, 296, 302, 303, 304,
          305, 306, 307, 308, 309, 319, 320, 321, 327, 328},
         // The font (byte - 32), the Russian set and the accented capitals, the marked capitals'
         // compact letters and their marks; hero frames (plain and
         // kangaroo), items, animated mobs, puffs, achievement and troll icons, card signs.
         {{0, 63}, {329, 363}, {369, 383}, {66, 70}, {310, 314}, {91, 114}, {73, 76}, {78, 80}, {115, 130}, {139, 141},
          {143, 151}, {158, 163}, {191, 195}, {198, 201}, {212, 220}, {223, 225}, {236, 259}, {315, 318},
          {322, 325}, {364, 368}}},
        {"characters", {}, {{0, 11}, {12, 59}}},
        {"char_selection", {}, {{0, 143}}},
        {"fire", {0, 1}, {}},
        {"boss", {}, {{0, 5}}},
        {"tapa", {0}, {}},
        {"editor", {0, 82, 83, 84, 85, 86, 87, 88}, {{1, 7}, {8, 34}, {35, 67}, {68, 81}}},
        {"twitch", {}, {{0, 47}}},
        {"comic", {}, {{1, 20}}},
        {"comic_en", {}, {{1, 20}}},
        {"comic_sp", {}, {{1, 20}}},
        {"comic_fr", {}, {{1, 20}}},
        {"comic_it", {}, {{1, 20}}},
        {"leaderboard1", {0}, {}},
    };
    return table;
}
