/*
 * Moves the game between its play states: a new game, normal and custom-map starts, restarting an
 * edited map, the ending sequence and the time-limit blow. Every start goes through resetWorld or
 * newGame to put the hero in the map's start room. Custom starts then add the map's start items
 * and its clock. updateEnding is a step machine driven by endingStep and called each frame while
 * the ending screen is shown.
 */
#include "game/core/game.h"
#include "game/app/play_screen.h"

#include "engine/audio/audio.h"
#include "engine/memory/fatal.h"
#include "engine/platform/input.h"
#include "engine/steam/gaming.h"
#include "engine/util/tools.h"
#include "game/actors/mob.h"
#include "game/actors/player.h"
#include "game/core/actions.h"
#include "game/app/game_links.h"
#include "game/app/startup.h"
#include "game/world/character.h"
#include "game/editor/editor.h"
#include "game/ui/comic.h"
#include "game/ui/game_over.h"
#include "game/actors/hud.h"
#include "game/ui/inventory.h"
#include "game/core/interface_texts.h"
#include "game/ui/options_menu.h"
#include "game/core/sound_manager.h"
#include "game/core/text.h"
#include "game/ui/title_menu.h"
#include "game/world/map.h"
#include "game/world/map_list.h"
#include "game/world/tileset.h"
#include "game/world/room.h"

#include <cstdio>
#include <cstring>

namespace {
constexpr int ROW_CONGRATULATIONS = 90;
constexpr int ROW_EPILOGUE = 91;
constexpr int ROW_CUSTOM_CONGRATULATIONS = 96;
constexpr int MUSIC_END = 8;
constexpr int MUSIC_EPILOGUE = 9;
constexpr int VK_ESCAPE = 27;

// The map's start items, each given as a room item is (the room keeps its own).
void giveMapStartItems()
{
    // giveRoomItem reads its item from currentRoom.itemId. So each start item is placed there in
    // turn, and the room's own item is put back afterwards.
    const int keptItem = currentRoom.itemId;
    // Bit i stands for item i+1: startItems 5 (bits 0 and 2) gives items 1 and 3.
    for (int i = 0; i < 32; i++)
        if (worldMap.startItems & (1u << i)) {
            currentRoom.itemId = i + 1;
            player.giveRoomItem(1);
        }
    currentRoom.itemId = keptItem;
}

// A limited-time map counts down from its whole limit.
void startMapClock()
{
    // Counts 6000 per minute, so the clock runs in hundredths: a 30-minute limit starts at 180000.
    // Maps without the flag leave runTime as it was.
    if (worldMap.flags & MAP_LIMITED_TIME)
        game.runTime = worldMap.timeLimitMinutes * 6000;
}
} // namespace

void t_game::newGame()
{
    // The masks keep the room inside a 16 × 8 grid; for example, a start x of 18 becomes room 2.
    currentRoom.roomX = worldMap.start[0] & 15;
    currentRoom.roomY = worldMap.start[1] & 7;
    setScreenLayout(LAYOUT_PLAY);
    // The start room fills as at a run's first start: a hero still dead from the last run would
    // refuse every spawn, and the ring would keep what he killed there.
    player.deathTimer = 0;
    killedMobs.clear();
    currentRoom.enter();
    inventory.active = 0;
    hud.reset();
    // The hero is reset after the room is entered. facing is set after the reset so that the reset
    // does not clear it.
    player.reset();
    player.facing = 1;
}

void t_game::resetWorld()
{
    worldMap.clear();
    newGame();
}

void t_game::startNormalGame()
{
    // The world is reset before the load. newGame runs again after the load so that the start room
    // comes from the loaded map.
    resetWorld();
    // Without its story map the game has nothing to play: say so rather than start in rock.
    if (!worldMap.load(nullptr, 0, 0)) {
        constexpr const char* damaged = "The story map data/map.dat is missing or damaged: reinstall the game.";
        logInit(damaged);
        fatalError(damaged);
    }
    newGame();
    soundManager.requestMusic(MUSIC_SHOP, 1, 1);
    comic.open(1, 10, SCREEN_PLAY);
    playTime = 0;
}

int t_game::startCustomMap(const char* fileName)
{
    // Keeps the screen from before the attempt, which is restored if the load fails.
    const int from = screen;
    titleMenu.gameInProgress = 0;
    resetWorld();
    playTime = 0;
    screen = SCREEN_PLAY;
    // A null file name fails the same way as a failed load.
    if (!fileName || !worldMap.load(fileName, 1, 0)) {
        char line[128];
        // snprintf cuts a long name to fit the 128-byte line.
        std::snprintf(line, sizeof line, "the map %s could not be loaded: it is missing or damaged",
                      fileName ? fileName : "(none)");
        logInit(line);
        // Nothing to play: back to the menu that asked, which tells why.
        screen = from;
        mapLoadFailedTimer = LOAD_FAILED_SECONDS;
        return 0;
    }
    // newGame builds the start room from the map as fixUp leaves it. customMap is set only after
    // newGame.
    worldMap.fixUp();
    newGame();
    customMap = 1;
    giveMapStartItems();
    optionsMenu.active = 0;
    titleMenu.gameInProgress = 1;
    startMapClock();
    setEditorFileNames(fileName);
    return 1;
}

// Keeps the loaded map; only the hero, the room, the start items and the clock start over.
void t_game::restartEditedMap()
{
    newGame();
    giveMapStartItems();
    startMapClock();
    screen = SCREEN_PLAY;
}

void t_game::startEnding()
{
    screen = SCREEN_ENDING;
    endingStep = 0;
}

void t_game::openGameOver() { gameOver.open(); }

void t_game::updateEnding()
{
    runClockOn = 0;
    if (endingStep == 0) {
        textTypingClock = 0;
        soundManager.requestMusic(MUSIC_END, 8, 0);
        player.msgText = interfaceText(customMap || editor.active ? ROW_CUSTOM_CONGRATULATIONS : ROW_CONGRATULATIONS);
        player.msgPausesPlay = 1;
        player.msgFlags = MSG_TALL | TEXT_SLOW;
        endingStep = 1;
    }
    if (endingStep == 1) {
        currentRoom.draw(editor.active);
        hud.draw();
        drawMessageBox();
        // The message ends either when it is closed or when the end music is no longer playing.
        if (!player.msgText || soundManager.track != MUSIC_END) {
            // The story ending goes on to the comic. A custom map or the editor goes back at once:
            // to the play screen in the editor, otherwise to the title menu.
            if (!customMap && !editor.active) {
                endingStep = 10;
            } else {
                pauseOpen = 0;
                vrxAudio.stopAll();
                soundManager.stopMusic();
                currentRoom.shopOpening = 0;
                currentRoom.shopDoor = 0;
                endingStep = 0;
                if (editor.active) {
                    screen = SCREEN_PLAY;
                } else {
                    titleMenu.buildMenu();
                    titleMenu.gameInProgress = 0;
                }
                return;
            }
        }
    }
    if (endingStep == 10) {
        soundManager.requestMusic(MUSIC_SHOP, 9, 1);
        // The comic returns to the ending screen, which then finds step 20.
        comic.open(11, 20, SCREEN_ENDING);
        endingStep = 20;
        return;
    }
    // Steps are separate if blocks checked in order, so step 20 flows into 21 within the same
    // call.
    if (endingStep == 20) {
        soundManager.stopMusic();
        soundManager.requestMusic(MUSIC_EPILOGUE, 9, 1);
        textTypingClock = 0;
        endingStep = 21;
    }
    if (endingStep == 21) {
        setScreenLayout(LAYOUT_FULL);
        drawStarfield();
        const int done = drawText(interfaceText(ROW_EPILOGUE), 16, 24, 1, 0xFFFFFF, TEXT_SLOW);
        if (actions.firePressed || actions.acceptPressed) {
            // A press while the text is still typing jumps the typing clock past its end. A press
            // after the text is done leaves the epilogue.
            if (done)
                endingStep = 40;
            else
                textTypingClock = 9999;
        }
        // Escape leaves at once, whether the text is typed or not.
        if (inputState.keyPressed(VK_ESCAPE))
            endingStep = 40;
    }
    if (endingStep == 40) {
        soundManager.stopMusic();
        titleMenu.gameInProgress = 0;
        titleMenu.buildMenu();
    }
}

void runTimeRanOut(int hundredths)
{
    // A zero or negative amount means the clock did not run out this frame.
    if (hundredths <= 0)
        return;
    // In the editor, running out of time only stops the music; the hero is not hurt.
    if (editor.active) {
        soundManager.stopMusic();
        return;
    }
    // The blow repeats every hundredth until it lands through the hero's invulnerability.
    for (int i = 0; i < hundredths && player.hp > 0; i++)
        player.hurt(player.hp, nullptr);
    // Set even when the hero was already dead and took no blow.
    player.timeUp = 1;
}

void t_game::pollWorkshop()
{
    constexpr int SYNC_FINISHED = 6;
    // Nothing changes until the sync reports 6, named finished here. After that the three flags
    // are set again on every call.
    if (gaming.getSyncStatus() != SYNC_FINISHED)
        return;
    mapList.workshopReady = 1;
    currentCharacter.workshopReady = 1;
    customTileset.workshopReady = 1;
}
