/*
 * Holds the game's start-up and its per-frame step. init wires the links and loads the settings,
 * assets and saved records, each step needing only what came before; on a first start it opens the
 * language page. frame polls the platform services, maps input to actions and hands the frame to
 * at most one overlay or screen. It then advances the clocks and draws the screen filter last.
 */
#include "game/core/game.h"

#include "engine/platform/input.h"
#include "engine/platform/timer.h"
#include "engine/render/sprite.h"
#include "engine/render/sprite_batch.h"
#include "engine/render/viewport.h"
#include "engine/steam/gaming.h"
#include "engine/util/tools.h"
#include "game/actors/achievements.h"
#include "game/actors/boss.h"
#include "game/actors/mob.h"
#include "game/actors/player.h"
#include "game/app/storage_watch.h"
#include "game/app/damaged_game_files.h"
#include "game/app/game_links.h"
#include "game/app/play_screen.h"
#include "game/app/startup.h"
#include "game/core/actions.h"
#include "game/core/app_globals.h"
#include "game/core/image_banks.h"
#include "game/core/menu_widgets.h"
#include "game/core/settings.h"
#include "game/core/sound_manager.h"
#include "game/core/sprite_recorder.h"
#include "game/core/text.h"
#include "game/editor/editor.h"
#include "game/editor/editor_links.h"
#include "game/troll/troll_link.h"
#include "game/ui/comic.h"
#include "game/ui/game_over.h"
#include "game/ui/inventory.h"
#include "game/ui/options_menu.h"
#include "game/ui/shop.h"
#include "game/ui/speedrun_table.h"
#include "game/ui/title_menu.h"
#include "game/ui/twitch_friends.h"
#include "game/world/map.h"
#include "game/world/world_links.h"

namespace {

// Picks the line picture for a zoom. Zooms 3, 5 and 6 have their own pictures, and every other
// zoom uses 164. The picture right after the chosen one is drawn as the vertical line.
int filterLineImage(int z)
{
    switch (z) {
    case 3: return 184;
    case 5: return 186;
    case 6: return 188;
    default: return 164;
    }
}

// Square pixels or scanlines drawn over the finished picture, one window pixel wide.
void drawScreenFilter()
{
    if (filter == 0)
        viewport.setFade(0);
    else if (filter == 1)
        viewport.setFade(0.25f);
    else if (filter == 2)
        viewport.setFade(0.1f);
    // Lines are drawn only from zoom 3 up; below that, only the fade set above applies.
    if (filter == 0 || zoom < 3)
        return;
    // For example, zoom 3 covers 768 × 576 window pixels.
    viewport.set(0, 0, float(zoom * 256), float(zoom * 192));
    const int line = filterLineImage(zoom);
    t_sprite s;
    s.reset();
    s.setImage(&bankMisc, line);
    s.setScales(256, 1);
    s.setTransparency(0.55f, 0.55f, 0.55f, 0.55f);
    // Draws one horizontal line per game row, spaced by the zoom: at zoom 3 the lines sit at y 0,
    // 3, 6 … 573.
    for (int i = 0; i < 192; i++) {
        s.setPosition(0, float(zoom * i));
        putSprite(s);
    }
    // Only filter 1 adds the vertical lines, which together with the rows form the square-pixel
    // grid. Other filters keep the scanlines only.
    if (filter != 1)
        return;
    s.reset();
    s.setImage(&bankMisc, line + 1);
    s.setScales(1, 256);
    s.setTransparency(0.55f, 0.55f, 0.55f, 0.55f);
    for (int i = 0; i < 256; i++) {
        s.setPosition(float(zoom * i), 0);
        putSprite(s);
    }
}

} // namespace

int t_game::init()
{
    // The menus built below already ask the play flow (whether there is a game to load).
    connectGameLinks();
    // Zero means the settings were not read, which opens the language page below. The same value
    // is init's result.
    const int settingsRead = config.load();
    gaming.startWorkshopSync("workshop");
    titleMenu.buildMenu();
    editor.reset();
    connectEditorToWorld();
    optionsMenu.reset();
    textInput.reset();
    loadGameImages();
    soundManager.loadAll();
    achievements.registerAll();
    speedrunTable.load();
    connectMobWorldLinks();
    twitchFriends.load();
    // Runs only after both the settings and the friends file are loaded, since it reports on both.
    reportDamagedStartupFiles();
    // A first start asks for the language before anything else.
    if (!settingsRead) {
        optionsMenu.reset();
        optionsMenu.active = 1;
        optionsMenu.page = OPTIONS_LANGUAGES;
        optionsMenu.listSource = 1;
    }
    return settingsRead;
}

void t_game::frame()
{
    soundManager.beginFrame();
    setScreenLayout(LAYOUT_PLAY);
    gaming.runCallbacks();
    watchStorage();
    pollWorkshop();
    // Input becomes actions before any screen updates, so every update this frame reads the same
    // actions.
    mapActions(inputState, fireRepeat, moveRepeat, actions);
    if (soundReloadPending) {
        soundReloadPending = 0;
        soundManager.loadAll();
    }
    spriteRecorder.clear();
    troll.update();
    // Both clocks are switched on every frame, and the screens below may switch them off, as the
    // ending does.
    playClockOn = runClockOn = 1;

    // An open text input takes the whole frame. Otherwise the friends gallery, then the options
    // menu, then the inventory get a turn. The current screen updates only when neither menu
    // update returns nonzero.
    if (!textInput.update()) {
        if (screen == SCREEN_TWITCH_FRIENDS)
            twitchFriends.update();
        else if (!optionsMenu.update() && !inventory.update())
            switch (screen) {
            case SCREEN_TITLE: titleMenu.update(); break;
            case SCREEN_PLAY: updatePlay(); break;
            case SCREEN_ENDING: updateEnding(); break;
            case SCREEN_GAME_OVER: gameOver.update(); break;
            case SCREEN_SHOP: shop.update(); break;
            case SCREEN_COMIC: comic.update(); break;
            case SCREEN_TROLL: troll.updateScreen(); break;
            default: break;
            }
    }
    if (screen == SCREEN_PLAY && player.deathTimer != 0)
        gameOver.drawKilledBy(64);
    drawStorageNotice();
    // The failure notice lasts its seconds wherever the player went, so it never shows up later.
    tools.countDownDt(&mapLoadFailedTimer);
    if (endingStep)
        runClockOn = 0;
    // Whatever advanceClocks returns is passed on as hundredths to runTimeRanOut, which does
    // nothing unless the value is positive.
    runTimeRanOut(advanceClocks(frameTime.dt, (worldMap.flags & MAP_LIMITED_TIME) != 0));
    soundManager.update();
    if (screen != SCREEN_COMIC)
        drawScreenFilter();
    troll.sendScreen();
}

void t_game::shutdownSteam() { gaming.shutdown(); }
