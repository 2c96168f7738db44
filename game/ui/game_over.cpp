/*
 * Runs the game-over screen. open() switches to it, asks for its music and fills the shared menu
 * list with up to three rows: retry or continue, load when a saved game can be loaded, and exit.
 * update() is called each frame. It draws the death or time-up line, the killer box and the list,
 * then acts on the list's choice. Each choice clears the list before acting, or restores it when
 * acting fails.
 */
#include "game/ui/game_over.h"

#include "game/actors/player.h"
#include "game/core/game.h"
#include "game/core/menu_widgets.h"
#include "game/core/settings.h"
#include "game/core/sound_manager.h"
#include "game/core/text.h"
#include "game/editor/editor.h"
#include "game/core/interface_texts.h"
#include "game/ui/menu_links.h"
#include "game/ui/title_menu.h"
#include "game/ui/twitch_friends.h"
#include "game/world/map.h"

#include <cstdio>
#include <cstring>

t_gameOver gameOver;

namespace {

// Rows of the interface text table read through interfaceText.
constexpr int ROW_DESTROYED = 0;
constexpr int ROW_LOAD = 13;
constexpr int ROW_CONTINUE_NEW = 41;
constexpr int ROW_EXIT = 42;
constexpr int ROW_TRY_AGAIN = 94;
constexpr int ROW_TIME_UP = 95;
constexpr int LANGUAGE_ENGLISH = 0;
constexpr int LANGUAGE_FRENCH = 2;

// Ids start at 1, because a selectedId of 0 means nothing was chosen this frame and falls to the
// default case.
enum { GO_TRY_AGAIN = 1, GO_CONTINUE = 2, GO_LOAD = 3, GO_EXIT = 4 };

void clearKiller() { player.killedBy[0] = 0; }

// In the editor's test play the world is the map being made: no choice here may put another
// world in its place (a saved game would, and a later save in the editor would write it under
// the map's name), nor read the map back from an older file.
bool testPlaying() { return editor.active != 0; }

// A new body in the start room: what was found and explored stays, the rest starts over.
void continueWithNewBody()
{
    // newGame resets the hero, so the items and visited rooms are copied out first and written
    // back after it.
    clearKiller();
    uint8_t items[ITEM_FLAGS];
    uint8_t visited[16][8];
    std::memcpy(items, player.items, sizeof items);
    std::memcpy(visited, player.visited, sizeof visited);
    if (menuLinks.newGame)
        menuLinks.newGame();
    player.stateFlags |= 0x2;
    std::memcpy(player.items, items, sizeof items);
    std::memcpy(player.visited, visited, sizeof visited);
    // Re-applies the effects of the items that were just written back.
    player.applyItemEffects(1);
    player.deathTimer = 0;
    player.hurtTimer = 0;
    player.vSpeed = 0;
    game.screen = SCREEN_PLAY;
    // The new body starts with full hp, no cubes and no xp, at the position bytes of
    // worldMap.start.
    player.hp = player.maxHp;
    player.cubes = 0;
    player.xp = 0;
    player.x = worldMap.start[2];
    player.y = worldMap.start[3];
}

} // namespace

void t_gameOver::open()
{
    game.screen = SCREEN_GAME_OVER;
    soundManager.requestMusic(MUSIC_GAME_OVER, 3, 0);
    menuList.clear();
    // Maps where death ends the game, and runs whose time is up, offer a retry instead of a new
    // body.
    if ((worldMap.flags & MAP_DEATH_ENDS_GAME) || player.timeUp)
        menuList.add(interfaceText(ROW_TRY_AGAIN), GO_TRY_AGAIN);
    else
        menuList.add(interfaceText(ROW_CONTINUE_NEW), GO_CONTINUE);
    // The test-play check comes first, so no saved game is probed in the editor; loadGame(1) only
    // probes and loads nothing.
    if (!testPlaying() && menuLinks.loadGame && menuLinks.loadGame(1))
        menuList.add(interfaceText(ROW_LOAD), GO_LOAD);
    menuList.add(interfaceText(ROW_EXIT), GO_EXIT);
}

void t_gameOver::drawKilledBy(int y)
{
    if (!player.killedBy[0])
        return;
    // The respect line appears only in Twitch mode in English, and it makes the box 4 rows high
    // instead of 2.
    const int respect = twitchFriends.twitchMode && language == LANGUAGE_ENGLISH;
    drawBox(16, y - 12, 26, respect ? 4 : 2, 1);
    char text[64];
    // %.*s reads at most KILLER_NAME_SIZE chars, so killedBy needs no terminator within that size;
    // the 64-byte buffer truncates anything longer.
    std::snprintf(text, sizeof text, "%s %.*s", "KILLED BY:", KILLER_NAME_SIZE, player.killedBy);
    drawText(text, 128, y, 0, 0xFF8080, TEXT_CENTRE);
    if (respect)
        drawText("PRESS F TO PAY RESPECT", 128, y + 16, 0, 0xC0C0C0, TEXT_CENTRE);
}

void t_gameOver::update()
{
    // Read before anything is drawn: while the failure notice is up, accept and back dismiss it,
    // and the list is only drawn, so the key that dismisses the notice cannot also pick a row.
    const int noticeHoldsKeys = mapLoadFailureHoldsKeys();
    // The load-failure notice takes the place of the destroyed or time-up line.
    if (!drawMapLoadFailure(80))
        drawText(interfaceText(player.timeUp ? ROW_TIME_UP : ROW_DESTROYED), 16, 80, 0, 0xFFFFFF, 0);
    drawKilledBy(32);
    // Two rows per item plus one; e.g. 3 items give a box 7 rows high.
    const int height = 2 * menuList.count + 1;
    const int french = language == LANGUAGE_FRENCH;
    // French gets a narrower box 32 pixels further right, and the list moves right by the same
    // amount.
    drawBox(french ? 48 : 16, 104, french ? 18 : 26, height, 0);
    if (noticeHoldsKeys)
        menuList.draw(french ? 64 : 32, 120, 1, 0);
    else
        menuList.update(french ? 64 : 32, 120, 1, 0);
    switch (menuList.selectedId) {
    case GO_TRY_AGAIN: {
        clearKiller();
        // Test play restarts the edited map from memory and reads no file.
        if (testPlaying()) {
            menuList.clear();
            if (menuLinks.restartEditedMap)
                menuLinks.restartEditedMap();
            break;
        }
        // A copy of the offered rows is kept. If the map cannot start, they come back with their
        // choice and confirm timer cleared, so the failed row is not taken again next frame.
        const t_menuList offered = menuList;
        menuList.clear();
        if (!menuLinks.startCustomMap || !menuLinks.startCustomMap(contentFileName)) {
            // The map is gone: the same choices stay, under the failure.
            menuList = offered;
            menuList.selectedId = menuList.chosenRow = 0;
            menuList.confirmTimer = 0;
        }
        break;
    }
    case GO_CONTINUE:
        menuList.clear();
        continueWithNewBody();
        break;
    case GO_LOAD:
        menuList.clear();
        // The screen is set to play before loading. On failure, open() puts the game-over screen
        // and its list back, and the timer shows the failure notice.
        game.screen = SCREEN_PLAY;
        if (!menuLinks.loadGameIntoFreshWorld || !menuLinks.loadGameIntoFreshWorld()) {
            open();
            mapLoadFailedTimer = LOAD_FAILED_SECONDS;
        } else {
            titleMenu.gameInProgress = 1;
            // A loaded game runs untimed.
            game.runTime = RUN_NOT_TIMED;
        }
        break;
    case GO_EXIT:
        clearKiller();
        // Exit leaves no game in progress, rebuilds the title menu and silences the music.
        titleMenu.gameInProgress = 0;
        titleMenu.buildMenu();
        soundManager.requestMusic(MUSIC_SILENCE, 9, 0);
        break;
    default:
        break;
    }
}
