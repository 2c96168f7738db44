/*
 * Runs one frame of the play screen. It draws the room and, unless a message that pauses play or
 * the pause menu is up, moves mobs, shots and the hero, draws effects and, while the hero is
 * blinded, darkness. After the HUD and the editor it runs the pause menu, a load key that must be
 * pressed twice, and the save key, then draws the message box. showMessage fills player.msgText,
 * msgPausesPlay and msgFlags, and drawMessageBox clears them when the box closes. pauseOpen and
 * pauseRequest carry the pause menu from one frame to the next.
 */
#include "game/core/game.h"

#include "engine/audio/audio.h"
#include "engine/render/sprite.h"
#include "engine/util/tools.h"
#include "game/actors/effects.h"
#include "game/actors/hud.h"
#include "game/actors/items.h"
#include "game/actors/mob.h"
#include "game/actors/player.h"
#include "game/actors/shots.h"
#include "game/app/game_links.h"
#include "game/core/actions.h"
#include "game/core/app_globals.h"
#include "game/core/image_banks.h"
#include "game/core/menu_widgets.h"
#include "game/core/settings.h"
#include "game/core/sound_manager.h"
#include "game/core/sprite_recorder.h"
#include "game/core/text.h"
#include "game/editor/editor.h"
#include "game/ui/comic.h"
#include "game/core/interface_texts.h"
#include "game/ui/options_menu.h"
#include "game/ui/title_menu.h"
#include "game/world/map.h"
#include "game/world/room.h"

#include <cstring>

namespace {

// Rows of the interface text table shown in the message box.
constexpr int ROW_SAVE_NEEDS_CLEAR_ROOM = 16;
constexpr int ROW_LOAD_FAILED = 18;
constexpr int ROW_SAVED = 19;
constexpr int ROW_SAVE_FAILED = 20;
constexpr int ROW_LOAD_AGAIN = 43;

// A map flagged MAP_NO_SAVING hides the pause menu's save entry and makes the save key do nothing.
int savingAllowed() { return (worldMap.flags & MAP_NO_SAVING) == 0; }

void showMessage(int row)
{
    // A new message types from its start; msgPausesPlay freezes play in updatePlay until the box
    // is closed.
    textTypingClock = 0;
    player.msgText = interfaceText(row);
    player.msgPausesPlay = 1;
    player.msgFlags = 0;
}

// A blinded hero sees only a round opening around himself.
void drawDarkness()
{
    // Four black rectangles cover the screen around the point 8 pixels right of and below the
    // hero, and image 309 of bankMisc, scaled three times and placed 88 pixels up and left of that
    // point, draws the round edge.
    const float cx = player.x + 8, cy = player.y + 8;
    const float boxes[4][4] = {
        {cx - 288, 0, 400, 384},
        {cx + 88, 0, 400, 384},
        {cx - 92, cy - 188, 400, 200},
        {cx - 92, cy + 88, 400, 200},
    };
    for (const auto& b : boxes) {
        t_sprite s;
        s.reset();
        s.setSize(b[2], b[3]);
        s.setColor(0);
        s.setPosition(b[0], b[1]);
        drawSprite(s);
    }
    t_sprite hole;
    hole.reset();
    hole.setImage(&bankMisc, 309);
    hole.setScale(3);
    hole.setPosition(cx - 88, cy - 88);
    drawSprite(hole);
}

void stopSoundsForMenu()
{
    vrxAudio.stopAll();
    soundManager.requestMusic(MUSIC_SILENCE, 9, 0);
}

} // namespace

void t_game::updatePlay()
{
    setScreenLayout(editorWantsCentreLayout() ? LAYOUT_CENTRE : LAYOUT_PLAY);
    if (!editor.hideRoom) {
        currentRoom.draw(editor.active);
        // The room is still drawn while play is frozen, but nothing moves and the blindness timer
        // does not run down.
        if (!(player.msgText && player.msgPausesPlay) && !pauseOpen) {
            mobs.update();
            shots.update();
            player.update();
            effects.draw();
            if (player.blindTimer != 0) {
                tools.countDownDt(&player.blindTimer);
                drawDarkness();
            }
        }
    }
    // hideRoom lasts one frame: the editor must ask again each frame to keep the room hidden.
    editor.hideRoom = 0;
    if (!editor.active || editor.tab == EDITOR_TAB_PLAY)
        hud.draw();
    editor.update();
    updatePauseMenu();
    // Loading stays armed only while a message shows, so closing the prompt disarms it and the
    // second press must come while the prompt is up.
    if (!player.msgText)
        loadArmed = 0;
    if (!pauseOpen && !editor.active && actions.loadPressed) {
        if (!loadArmed) {
            soundManager.playSfx(SFX_MENU_ACCEPT);
            loadArmed = 1;
            showMessage(ROW_LOAD_AGAIN);
            // The clock replaces the 0 that showMessage set, so the prompt starts already typed.
            textTypingClock = 99;
        } else {
            loadArmed = 0;
            // A failed load leaves the run as it was and says so.
            if (loadGame(0))
                soundManager.playSfx(SFX_MENU_ACCEPT);
            else
                showMessage(ROW_LOAD_FAILED);
        }
    }
    if (!pauseOpen && !editor.active && actions.savePressed && savingAllowed()) {
        // With a message up, the save key only dismisses it; the next press saves.
        if (player.msgText)
            player.msgText = nullptr;
        else if (requestSave())
            showMessage(ROW_SAVED);
    }
    drawMessageBox();
}

void t_game::drawMessageBox()
{
    if (!player.msgText)
        return;
    // 29 columns for language 2, else 28; 8 rows with MSG_TALL, else 3.
    drawBox(8, 64, language == 2 ? 29 : 28, (player.msgFlags & MSG_TALL) ? 8 : 3, 1);
    const int picture = itemPictureIndex(currentRoom.itemId);
    if ((player.msgFlags & MSG_ITEM_ICON) && picture >= 0) {
        t_sprite icon;
        icon.reset();
        icon.setImage(&bankMisc, ITEM_PICTURE_FIRST_IMAGE + picture);
        icon.setPosition(16, 80);
        drawSprite(icon);
    }
    // drawText returns 0 while the text is still typing.
    const int typing = drawText(player.msgText, 16, 72, 1, 0xFFFFFF, player.msgFlags) == 0;
    tools.countDownDt(&player.msgCloseTimer);
    // A first press finishes the typing; a later one closes the box only once msgCloseTimer has
    // run down to 0 or below.
    if (actions.acceptPressed || actions.backPressed) {
        if (typing)
            textTypingClock = 999;
        else if (player.msgCloseTimer <= 0) {
            player.msgText = nullptr;
            player.msgPausesPlay = 0;
            player.msgFlags = 0;
        }
    }
}

int t_game::requestSave()
{
    // Flags are cleared here because the refusal messages below keep whatever flags are set.
    player.msgFlags = 0;
    if (player.hp <= 0) {
        showMessage(ROW_SAVE_FAILED);
        return 0;
    }
    // Any one mob that refuses saving blocks the save.
    for (int i = 0; i < mobs.count; i++)
        if (!mobs.list[i].allowsSave()) {
            showMessage(ROW_SAVE_NEEDS_CLEAR_ROOM);
            soundManager.playSfx(SFX_REFUSED);
            return 0;
        }
    if (saveGame())
        return 1;
    showMessage(ROW_SAVE_FAILED);
    soundManager.playSfx(SFX_REFUSED);
    return 0;
}

void t_game::updatePauseMenu()
{
    // The menu opens on the menu key, or when the window loses focus outside the editor, but never
    // over a message.
    if (!pauseOpen && (actions.menuPressed || (!windowActive && !editor.active)) && !player.msgText)
        pauseRequest = 1;
    if (pauseRequest) {
        pauseOpen = 1;
        menuList.clear();
        // Entry ids: 1 resumes, 2 saves and returns to the title, 3 opens the options, 99 leaves
        // the run.
        menuList.add(interfaceText(2), 1);
        if (!editor.active && savingAllowed())
            menuList.add(interfaceText(15), 2);
        menuList.add(interfaceText(31), 3);
        menuList.add(interfaceText(14), 99);
        // A negative request rebuilds the menu with the cursor on entry -pauseRequest; choosing
        // options sets -3, so the rebuilt menu has its cursor on options.
        if (pauseRequest < 0)
            for (int i = 0; i < menuList.count; i++)
                if (menuList.ids[i] == -pauseRequest)
                    menuList.cursor = i;
        pauseRequest = 0;
        return;
    }
    if (!pauseOpen)
        return;
    playClockOn = 0;
    // Four entries means the save entry is there, which needs a taller box that starts higher.
    if (menuList.count == 4) {
        drawBox(40, 56, 21, 9, 1);
        menuList.update(56, 72, 1, 0);
    } else {
        drawBox(40, 64, 21, 7, 1);
        menuList.update(56, 80, 1, 0);
    }
    const int chosen = menuList.selectedId;
    if (chosen == 1 || actions.menuPressed || actions.backPressed) {
        pauseOpen = 0;
    } else if (chosen == 2) {
        pauseOpen = 0;
        // Only a successful save goes to the title; on failure the refusal message is shown and
        // play resumes.
        if (requestSave()) {
            titleMenu.buildMenu();
            stopSoundsForMenu();
        }
    } else if (chosen == 3) {
        optionsMenu.reset();
        optionsMenu.active = 1;
        pauseRequest = -3;
    } else if (chosen == 99) {
        pauseOpen = 0;
        stopSoundsForMenu();
        if (editor.active) {
            optionsMenu.reset();
            optionsMenu.active = 1;
            optionsMenu.page = OPTIONS_EXTRAS;
            // The editor's own entry on the extras page is preselected: 4 for the map editor, 5
            // for the character editor, 8 otherwise.
            optionsMenu.preselect = editor.kind == EDITOR_MAP ? 4 : editor.kind == EDITOR_CHARACTER ? 5 : 8;
            screen = SCREEN_TITLE;
        } else {
            titleMenu.buildMenu();
        }
    }
}
