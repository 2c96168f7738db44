/*
 * Gives each play test the same starting game: a walled test room as the start room, a new game
 * begun in it, and every link table pointed at the real parts. The world banks are loaded once per
 * suite. SetUp then resets the shared globals in a fixed order: clock, seed, sound, recorder,
 * screens, map, lists and finally the new game. Tests drive the game through frame(), which runs
 * one update for the current screen, and through choose(), which accepts a menu entry by id.
 * pressed() builds the input for a single action. TearDown deletes the saved game, shuts Steam
 * down and detaches the clock and the fatal hook.
 */
#pragma once
// Shared by the play tests: the game's real banks, a walled test room entered as the current room,
// every link table pointed at the real parts, and the local Steam client for the saved game.

#include "engine/memory/fatal_test_hook.h"
#include "engine/platform/timer.h"
#include "engine/steam/gaming.h"
#include "engine/util/random.h"
#include "engine/util/tools.h"
#include "game/actors/actor_links.h"
#include "game/actors/effects.h"
#include "game/actors/hud.h"
#include "game/actors/mob.h"
#include "game/actors/player.h"
#include "game/actors/shots.h"
#include "game/app/game_links.h"
#include "game/core/actions.h"
#include "game/core/app_globals.h"
#include "game/core/game.h"
#include "game/core/menu_widgets.h"
#include "game/core/settings.h"
#include "game/core/sound_manager.h"
#include "game/core/sprite_recorder.h"
#include "game/core/text.h"
#include "game/editor/editor.h"
#include "game/ui/game_over.h"
#include "game/core/interface_texts.h"
#include "game/ui/options_menu.h"
#include "game/ui/shop.h"
#include "game/ui/title_menu.h"
#include "game/ui/twitch_friends.h"
#include "game/world/blocks.h"
#include "game/world/map.h"
#include "game/world/room.h"
#include "game/world/world_links.h"
#include "tests/world/world_test_support.h"

#include <cstring>

class PlayTest : public ::testing::Test {
protected:
    // These alias frameTime's fields, so a test or frame() can move the game clock by assigning to
    // dt and total directly.
    float& dt = frameTime.dt;
    float& total = frameTime.total;

    static void SetUpTestSuite() { loadWorldBanksOnce(); }

    void SetUp() override
    {
        installThrowingFatalHook();
        ASSERT_TRUE(SteamAPI_Init()) << SteamAPI_LastInitError();
        // Tools reads the frame clock through these two pointers; TearDown sets them back to null.
        tools.setFrameClock(&frameTime.dt, &frameTime.total);
        dt = 0.02f;
        total = 0.013f;
        // A fixed seed makes every random roll repeat from one run of a test to the next.
        randomSeed(7);
        soundManager = t_soundManager{};
        // Each sound effect gets an id equal to its own index.
        for (int i = 0; i < SFX_COUNT; i++)
            soundManager.sfxIds[i] = i;
        // bankMisc is the only bank registered with the recorder, and it is the bank that every
        // sprite check in the play tests reads.
        spriteRecorder.clearIdbs();
        spriteRecorder.registerIdb(&bankMisc);
        spriteRecorder.clear();
        language = 0;
        windowActive = 1;
        customMap = 0;
        game = t_game{};
        game.screen = SCREEN_PLAY;
        mapLoadFailedTimer = 0;
        editor.reset();
        optionsMenu.reset();
        actions = t_actions{};
        menuList.clear();
        connectGameLinks();
        worldMap.clear();
        // The start point is room (1, 1) at pixel (32, 48), which is the room painted on the next
        // line.
        worldMap.start[0] = 1;
        worldMap.start[1] = 1;
        worldMap.start[2] = 32;
        worldMap.start[3] = 48;
        paintTestRoom(1, 1);
        killedMobs.clear();
        shots.clear();
        effects.clear();
        hud.reset();
        // newGame runs only after the map and its start point are in place. The mobs are cleared
        // after it, so every test begins with an empty mob list.
        game.newGame();
        mobs.clear();
        extraHintShown = forceFieldHits = 0;
    }
    void TearDown() override
    {
        gaming.cloudDelete("lumabrook.sav");
        mobs.clear();
        player.msgText = nullptr;
        SteamAPI_Shutdown();
        tools.setFrameClock(nullptr, nullptr);
        setFatalErrorHook(nullptr);
    }

public:
    // A walled room with a floor along block row 4; the editor tests make their small map of it too.
    static void paintTestRoom(int rx, int ry)
    {
        const char* const rows[6] = {
            "################",
            "#..............#",
            "#..............#",
            "#..............#",
            "#______________#",
            "################",
        };
        // A room is 16 blocks wide and 6 high, so room (1, 1) covers block columns 16..31 and rows
        // 6..11.
        for (int r = 0; r < 6; r++)
            for (int c = 0; c < 16; c++) {
                const char ch = rows[r][c];
                // Any character other than '#' or '.' becomes floor, which here is the '_' row.
                const int code = ch == '#' ? BLOCK_ROCK : ch == '.' ? BLOCK_AIR : BLOCK_FLOOR;
                worldMap.block(rx * 16 + c, ry * 6 + r) = uint8_t(code);
            }
    }

protected:
    // One whole frame of the game, with these actions.
    void frame(const t_actions& a = {})
    {
        // The clock moves forward before the update, so each frame sees a later total.
        total += dt;
        soundManager.beginFrame();
        spriteRecorder.clear();
        actions = a;
        // Screens missing from this chain, such as the title, are not updated here; the title
        // tests call titleMenu.update themselves.
        if (game.screen == SCREEN_PLAY)
            game.updatePlay();
        else if (game.screen == SCREEN_ENDING)
            game.updateEnding();
        else if (game.screen == SCREEN_GAME_OVER)
            gameOver.update();
        else if (game.screen == SCREEN_SHOP)
            shop.update();
    }
    // Accepts the menu entry with this id and runs frames until the screen changes.
    void choose(int id)
    {
        // If several entries share the id, the last one wins; if none has it, the cursor stays
        // where it was.
        for (int i = 0; i < menuList.count; i++)
            if (menuList.ids[i] == id)
                menuList.cursor = i;
        const int was = game.screen;
        t_actions accept{};
        accept.acceptPressed = 1;
        frame(accept);
        // Runs at most 100 more frames and stops on the first frame whose screen differs from the
        // one the accept began on.
        for (int i = 0; i < 100 && game.screen == was; i++)
            frame();
    }
};

// Takes a pointer to a t_actions member. For example, pressed(&t_actions::menuPressed) returns
// all-zero actions except menuPressed, which is 1.
inline t_actions pressed(int t_actions::*field)
{
    t_actions a{};
    a.*field = 1;
    return a;
}
