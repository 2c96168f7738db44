#pragma once
// What must hold once a story script has played AURA's defeat and the whole ending (congratulations,
// comic pages 11-20, the epilogue): the game is back at the title with no game to continue, every
// item is owned, and the achievements the ending and a full playthrough earn are there. Shared by
// the replay tests and the route maker's `ending` step.

#include "game/actors/items.h"
#include "game/actors/player.h"
#include "game/core/game.h"
#include "game/ui/title_menu.h"
#include "tests/story/replay_script.h"

#include <string>

// The speedrun achievement's limit on the play clock, in hundredths of a second (45 minutes).
constexpr int kSpeedrunPlayTime = 270000;

// Returns what is wrong, one fact per line, or an empty string. `wholeStory` is for a script played
// from the title; without it only what the last stretch earns by itself is asked for (a stretch
// started from a jump to a saved state never earned the cards and the rest).
inline std::string storyEndingProblems(bool wholeStory)
{
    std::string problems;
    auto require = [&problems](bool fact, const std::string& what) {
        if (!fact)
            problems += what + "\n";
    };
    require(game.screen == SCREEN_TITLE, "not back at the title (screen " + std::to_string(game.screen) + ")");
    require(titleMenu.gameInProgress == 0, "the title still offers to continue the ended game");
    for (int item = 1; item <= ITEM_FLAGS; item++)
        require(player.hasItem(item - 1) != 0, "item " + std::to_string(item) + " not owned");
    // Beating AURA ends the game; buying or finding the last item completes the sets; every
    // script plays the main weapon only and never dies (the route maker refuses a death).
    for (const char* earned : {"LOGRO_END_GAME", "LOGRO_SHOP", "LOGRO_ALL_ITEMS", "LOGRO_ALL_HP", "LOGRO_1CC",
                               "LOGRO_NO_SECONDARY"})
        require(achievementEarned(earned), std::string(earned) + " not earned");
    if (wholeStory) {
        for (const char* earned : {"LOGRO_CARD_2", "LOGRO_CARD_3", "LOGRO_CARD_4", "LOGRO_GOOGLES", "LOGRO_PACIFIST"})
            require(achievementEarned(earned), std::string(earned) + " not earned");
        require(achievementEarned("LOGRO_SPEEDRUN") == (game.playTime <= kSpeedrunPlayTime),
                "LOGRO_SPEEDRUN disagrees with the play clock (" + std::to_string(game.playTime) + ")");
    }
    return problems;
}
