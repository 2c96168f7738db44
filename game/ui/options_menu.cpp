/*
 * Runs the options menu as pages over the menu list it shares with the screens beneath. Each
 * frame, update() first rebuilds the list for the current page when rebuild is zero or negative or
 * a preselect id waits, and places the cursor by either. runPages then lets that page's handler
 * draw and act on the list's choice. Handlers change page only by setting page, rebuild and
 * preselect, so a new page's list appears next frame. A later page in handlerOrder can still run
 * in the same frame, which is why a page change forgets the choice. Settings are saved when the
 * root is left or a language is picked.
 */
#include "game/ui/options_menu.h"

#include "engine/platform/input.h"
#include "engine/util/tools.h"
#include "game/core/actions.h"
#include "game/core/app_globals.h"
#include "game/core/game.h"
#include "game/core/image_banks.h"
#include "game/core/menu_widgets.h"
#include "game/core/settings.h"
#include "game/core/sound_manager.h"
#include "game/core/text.h"
#include "game/ui/menu_links.h"
#include "game/ui/menu_texts.h"
#include "game/ui/title_menu.h"
#include "game/ui/twitch_friends.h"
#include "game/world/character.h"
#include "game/world/content_storage.h"
#include "game/world/map.h"
#include "game/world/map_list.h"
#include "game/world/tileset.h"

#include <cstdio>

t_optionsMenu optionsMenu;
// Holds each binding as it is captured. keys or padButtons receive them only after the last step,
// so an abandoned redefinition leaves the live bindings as they were.
int32_t redefineBuffer[REDEFINE_SLOTS];

namespace {

// The video page's two formatted items: the menu list keeps only pointers to its texts.
char zoomItemText[64];
char filterItemText[64];

// Page 0.
constexpr int ROOT_VIDEO = 1, ROOT_SOUND = 2, ROOT_CONTROLS = 3, ROOT_LANGUAGES = 4, ROOT_EXTRAS = 5;
// Page 1.
constexpr int VIDEO_FULL_SCREEN = 1, VIDEO_ZOOM = 2, VIDEO_FILTER = 3;
// Page 4.
constexpr int MODE_NORMAL = 1, MODE_CUSTOM_MAP = 2, MODE_WORKSHOP_MAP = 3, MODE_TWITCH = 4;
// Page 5.
constexpr int CONTROLS_KEYBOARD = 1, CONTROLS_PAD = 2, CONTROLS_LOAD_FROM_PAD = 3;
// Page 6.
constexpr int EXTRAS_ACHIEVEMENTS = 1, EXTRAS_SPEEDRUNS = 2, EXTRAS_SELECT_CHAR = 3, EXTRAS_LEVEL_EDITOR = 4,
              EXTRAS_CHARACTER_EDITOR = 5, EXTRAS_TWITCH_FRIENDS = 6, EXTRAS_TILESET_EDITOR = 8;

constexpr unsigned HINT_COLOUR = 0x4040FF;
constexpr unsigned SOFT_HINT_COLOUR = 0x8080FF;

// The five language names read the same in every language.
const char* const languageNames[LANGUAGES] = {"ENGLISH", "CASTELLANO", "FRAN\307AIS", "ITALIANO", "RUSSIAN"};

// Virtual-key codes of the two keys a binding can never take.
constexpr int VK_RETURN = 13, VK_ESCAPE = 27;

// Without the editor link the editor counts as off.
int editorOn() { return menuLinks.editorActive ? menuLinks.editorActive() : 0; }

int typedReset()
{
    // Only the character typed this frame counts, in either case.
    const int typed = inputState.pressed[KEY_CHAR];
    return typed == 'r' || typed == 'R';
}

const char* filterName(int value)
{
    // Out-of-range filter values are clamped; e.g. 5 shows the name for 2.
    static const int rows[3] = {MT_FILTER_NONE, MT_FILTER_SQUARE, MT_FILTER_SCANLINES};
    return menuText(rows[tools.clampInt(value, 0, 2)]);
}

// Fills the already cleared list for m.page. Item ids are what the handlers switch on, and
// ITEM_BACK marks the rows leavePressed treats as back.
void buildPage(t_optionsMenu& m)
{
    switch (m.page) {
    // Extras comes first, so rebuild -2, -3, -4 and -5 put the cursor on video, sound, controls
    // and languages.
    case OPTIONS_ROOT:
        menuList.add(menuText(MT_EXTRA_OPTIONS), ROOT_EXTRAS);
        menuList.add(menuText(MT_VIDEO), ROOT_VIDEO);
        menuList.add(menuText(MT_SOUND), ROOT_SOUND);
        menuList.add(menuText(MT_CONTROLS), ROOT_CONTROLS);
        menuList.add(menuText(MT_LANGUAGES), ROOT_LANGUAGES);
        menuList.add(menuText(MT_BACK), ITEM_BACK);
        break;
    case OPTIONS_VIDEO:
        menuList.add(menuText(fullScreen ? MT_SET_WINDOWED : MT_SET_FULL_SCREEN), VIDEO_FULL_SCREEN);
        std::snprintf(zoomItemText, sizeof zoomItemText, "%s: %dX%d", menuText(MT_GENERAL_SIZE), zoom, zoom);
        menuList.add(zoomItemText, VIDEO_ZOOM);
        std::snprintf(filterItemText, sizeof filterItemText, "%s: %s", menuText(MT_FILTER), filterName(filter));
        menuList.add(filterItemText, VIDEO_FILTER);
        menuList.add(menuText(MT_BACK), ITEM_BACK);
        break;
    case OPTIONS_SOUND:
        // These rows carry id 0; the sound page works from cursor and chosenRow instead.
        menuList.add(menuText(MT_MUSIC_VOLUME), 0);
        menuList.add(menuText(MT_FX_VOLUME), 0);
        menuList.add(menuText(MT_BACK), 0);
        break;
    case OPTIONS_LANGUAGES:
        for (int i = 0; i < LANGUAGES; i++)
            menuList.add(languageNames[i], i + 1);
        // When asked at start-up, the page has no back row, so a language has to be picked.
        if (m.listSource == 0)
            menuList.add(menuText(MT_BACK), ITEM_BACK);
        // Ids run from 1 in row order, so the cursor starts on the current language; e.g. language
        // 2 puts it on row 2, id 3.
        menuList.cursor = tools.clampInt(language, 0, LANGUAGES - 1);
        break;
    case OPTIONS_PLAY_MODES:
        menuList.add(menuText(MT_NORMAL_GAME), MODE_NORMAL);
        menuList.add(menuText(MT_CUSTOM_MAP), MODE_CUSTOM_MAP);
        menuList.add(menuText(MT_WORKSHOP_MAP), MODE_WORKSHOP_MAP);
        menuList.add(menuText(MT_TWITCH_MODE), MODE_TWITCH);
        menuList.add(menuText(MT_BACK), ITEM_BACK);
        // A run chosen here is timed from its start.
        game.runTime = 0;
        break;
    case OPTIONS_CONTROLS:
        menuList.add(menuText(MT_REDEFINE_KEYBOARD), CONTROLS_KEYBOARD);
        menuList.add(menuText(MT_REDEFINE_CONTROLLER), CONTROLS_PAD);
        menuList.add(menuText(config.loadFromPad ? MT_LOAD_FROM_PAD_YES : MT_LOAD_FROM_PAD_NO),
                     CONTROLS_LOAD_FROM_PAD);
        menuList.add(menuText(MT_BACK), ITEM_BACK);
        break;
    case OPTIONS_EXTRAS:
        if (!editorOn())
            menuList.add(menuText(MT_SELECT_CHAR), EXTRAS_SELECT_CHAR);
        menuList.add(menuText(MT_ACHIEVEMENTS), EXTRAS_ACHIEVEMENTS);
        menuList.add(menuText(MT_SPEEDRUNS), EXTRAS_SPEEDRUNS);
        menuList.add(menuText(MT_TWITCH_FRIENDS_ITEM), EXTRAS_TWITCH_FRIENDS);
        // The editors start from the title only, never over a run.
        if (game.screen == SCREEN_TITLE) {
            menuList.add(menuText(MT_LEVEL_EDITOR), EXTRAS_LEVEL_EDITOR);
            menuList.add(menuText(MT_TILESET_EDITOR), EXTRAS_TILESET_EDITOR);
            menuList.add(menuText(MT_CHARACTER_EDITOR), EXTRAS_CHARACTER_EDITOR);
        }
        menuList.add(menuText(MT_BACK), ITEM_BACK);
        break;
    case OPTIONS_REDEFINE_KEYBOARD:
    case OPTIONS_REDEFINE_CONTROLLER:
        // Redefine pages have no list and restart at the first binding each time they are built.
        m.redefineStep = 0;
        break;
    default:
        buildExtrasPage(m);
        break;
    }
}

// When no row has the id, the cursor stays where the rebuild put it.
void moveCursorToId(int id)
{
    for (int i = 0; i < menuList.count; i++)
        if (menuList.ids[i] == id) {
            menuList.cursor = i;
            menuList.cursorId = id;
            return;
        }
}

// rebuild 0 builds the new page with its default cursor; -n puts the cursor on row n-1 once update
// builds it.
void gotoPage(t_optionsMenu& m, int page, int rebuild)
{
    m.page = page;
    m.rebuild = rebuild;
}

// The cursor goes to the row with this id after the next build, whatever rebuild holds.
void gotoPagePreselect(t_optionsMenu& m, int page, int preselect)
{
    m.page = page;
    m.preselect = preselect;
}

t_pageResult rootPage(t_optionsMenu& m)
{
    drawBox(40, 48, 20, 13, 1);
    menuList.update(56, 64, 1, 0);
    switch (menuList.selectedId) {
    case ROOT_VIDEO: gotoPage(m, OPTIONS_VIDEO, 0); break;
    case ROOT_SOUND: gotoPage(m, OPTIONS_SOUND, 0); break;
    case ROOT_CONTROLS: gotoPage(m, OPTIONS_CONTROLS, 0); break;
    case ROOT_LANGUAGES:
        gotoPage(m, OPTIONS_LANGUAGES, 0);
        m.listSource = 0;
        break;
    case ROOT_EXTRAS: gotoPage(m, OPTIONS_EXTRAS, 0); break;
    default:
        // Leaving the root saves the settings and closes the whole menu.
        if (leavePressed()) {
            config.save();
            m.active = 0;
        }
        break;
    }
    return PAGE_GO_ON;
}

void videoPage(t_optionsMenu& m)
{
    drawMenuBox(16, 27);
    // cursorId is the highlighted row's id, so left and right step the zoom or filter without a
    // confirm.
    const int highlighted = menuList.cursorId;
    // rebuild 0 rebuilds the page, so the first row's text swaps between windowed and full screen.
    if (menuList.selectedId == VIDEO_FULL_SCREEN) {
        fullScreen = !fullScreen;
        recreateWindow = 1;
        // The re-created audio engine starts silent: the music has to be asked for again.
        soundManager.track = MUSIC_SILENCE;
        m.rebuild = 0;
    } else if (menuList.selectedId == VIDEO_ZOOM || (highlighted == VIDEO_ZOOM && actions.keyRightPressed)) {
        // Zoom wraps: right from MAX_MENU_ZOOM gives 1, left from 1 gives MAX_MENU_ZOOM. rebuild
        // -2 rebuilds the formatted row and keeps the cursor on row 1, the zoom row.
        zoomRequest = zoom + 1 > MAX_MENU_ZOOM ? 1 : zoom + 1;
        m.rebuild = -2;
    } else if (highlighted == VIDEO_ZOOM && actions.keyLeftPressed) {
        zoomRequest = zoom - 1 < 1 ? MAX_MENU_ZOOM : zoom - 1;
        m.rebuild = -2;
    } else if (menuList.chosenRow == 3 || (highlighted == VIDEO_FILTER && actions.keyRightPressed)) {
        filter = filter + 1 > 2 ? 0 : filter + 1;
        m.rebuild = -3;
    } else if (highlighted == VIDEO_FILTER && actions.keyLeftPressed) {
        filter = filter - 1 < 0 ? 2 : filter - 1;
        m.rebuild = -3;
    } else if (leavePressed()) {
        gotoPage(m, OPTIONS_ROOT, -2);
    }
}

// Volume stays within 0 to 10; left wins when both directions are pressed.
void stepVolume(int& volume)
{
    if (actions.leftPressed && volume > 0)
        volume--;
    else if (actions.rightPressed && volume < 10)
        volume++;
}

void soundPage(t_optionsMenu& m)
{
    drawMenuBox(8, 27);
    // Both bars are drawn from the live volumes on a 10-step scale.
    drawBar(168, 80, 10, musicVolume, 0);
    drawBar(168, 96, 10, sfxVolume, 0);
    // Cursor 0 is music and 1 is effects; rebuild -1 or -2 keeps the cursor on the row that
    // changed.
    if (menuList.cursor == 0 && (actions.leftPressed || actions.rightPressed)) {
        stepVolume(musicVolume);
        m.rebuild = -1;
    } else if (menuList.cursor == 1 && (actions.leftPressed || actions.rightPressed)) {
        const int before = sfxVolume;
        stepVolume(sfxVolume);
        m.rebuild = -2;
        // A sample of the new effects volume.
        if (sfxVolume != before)
            soundManager.playSfx(SFX_MENU_ACCEPT);
    }
    // Confirming row 1 or 2 keeps the cursor there. Row 3 is back, and rebuild -3 lands the root
    // cursor on sound.
    const int position = menuList.chosenRow;
    if (position == 1 || position == 2)
        m.rebuild = -position;
    else if (position == 3 || actions.menuPressed || actions.backPressed)
        gotoPage(m, OPTIONS_ROOT, -3);
}

t_pageResult languagesPage(t_optionsMenu& m)
{
    drawMenuBox(40, 21);
    const int chosen = menuList.selectedId;
    // A chosen id from 1 to LANGUAGES sets language id-1 and saves at once; update sees the change
    // and reloads the comic.
    if (chosen >= 1 && chosen <= LANGUAGES) {
        language = chosen - 1;
        config.save();
        gotoPagePreselect(m, OPTIONS_ROOT, ROOT_LANGUAGES);
        // At start-up the menu closes instead of returning to the root, and the title rebuilds its
        // cursor.
        if (m.listSource) {
            // First run: the language was all that was asked; the title comes next.
            titleMenu.rebuildCursor = 1;
            m.active = 0;
        }
        return PAGE_GO_ON;
    }
    // Asked at start-up: what the title has to say (a damaged settings file, say) is said here first.
    if (m.listSource)
        titleMenu.drawNotice();
    static const int credits[3] = {MT_CREDIT_FRENCH, MT_CREDIT_ITALIAN, MT_CREDIT_RUSSIAN};
    // Ids 3 to 5 are the French, Italian and Russian rows; e.g. cursorId 4 picks credits[1].
    if (menuList.cursorId >= 3 && menuList.cursorId <= 5)
        drawText(menuText(credits[menuList.cursorId - 3]), 8, 160, 0, HINT_COLOUR, 0);
    // Leaving is only possible when the page was opened from the root.
    if (m.listSource == 0 && leavePressed())
        gotoPagePreselect(m, OPTIONS_ROOT, ROOT_LANGUAGES);
    return PAGE_GO_ON;
}

// The custom map is switched off before the normal game starts, then the menu closes with a game
// in progress.
void startStoryRun(t_optionsMenu& m)
{
    if (menuLinks.setCustomMap)
        menuLinks.setCustomMap(0);
    if (menuLinks.startNormalGame)
        menuLinks.startNormalGame();
    titleMenu.gameInProgress = 1;
    m.active = 0;
}

t_pageResult playModesPage(t_optionsMenu& m)
{
    drawMenuBox(32, 23);
    // Cleared every frame on this page, so Twitch mode survives only when its row is chosen, which
    // sets mode and messages back on before the run starts.
    runClockOn = 0;
    twitchFriends.twitchMode = 0;
    config.applyTwitchModeMessages(0);
    switch (menuList.selectedId) {
    case MODE_NORMAL:
        startStoryRun(m);
        return PAGE_RETURN_0;
    case MODE_CUSTOM_MAP:
        mapList.scan(CONTENT_SOURCE_CLOUD);
        m.returnMode = 0;
        gotoPage(m, OPTIONS_MAP_LIST, -1);
        // PAGE_RETURN_1 stops runPages at once, so the map list, later in handlerOrder, does not
        // run in this frame.
        return PAGE_RETURN_1;
    case MODE_WORKSHOP_MAP:
        // PAGE_GO_ON lets OPTIONS_WAIT_MAPS, later in handlerOrder, run in this same frame with
        // the choice forgotten.
        gotoPage(m, OPTIONS_WAIT_MAPS, -1);
        return PAGE_GO_ON;
    case MODE_TWITCH:
        twitchFriends.twitchMode = 1;
        config.applyTwitchModeMessages(1);
        startStoryRun(m);
        return PAGE_RETURN_0;
    default:
        // Leaving closes the menu rather than returning to the root.
        if (leavePressed())
            m.active = 0;
        return PAGE_GO_ON;
    }
}

t_pageResult controlsPage(t_optionsMenu& m)
{
    drawMenuBox(16, 26);
    drawText(menuText(MT_RESET_CONTROLS_HINT), 16, 176, 0, HINT_COLOUR, 0);
    if (menuList.cursorId == CONTROLS_LOAD_FROM_PAD)
        drawText(menuText(MT_LOAD_FROM_PAD_HINT), 8, 152, 0, SOFT_HINT_COLOUR, 0);
    switch (menuList.selectedId) {
    case CONTROLS_KEYBOARD: gotoPage(m, OPTIONS_REDEFINE_KEYBOARD, -1); break;
    case CONTROLS_PAD: gotoPage(m, OPTIONS_REDEFINE_CONTROLLER, -2); break;
    case CONTROLS_LOAD_FROM_PAD:
        config.loadFromPad = !config.loadFromPad;
        // preselect keeps the cursor on the toggled row once the list is rebuilt with its new
        // text.
        m.preselect = CONTROLS_LOAD_FROM_PAD;
        m.rebuild = -1;
        break;
    default:
        // Typing R while no row is chosen restores the default controls, with a sound as the only
        // sign.
        if (typedReset()) {
            config.setDefaultControls();
            soundManager.playSfx(SFX_MENU_ACCEPT);
        }
        if (leavePressed())
            gotoPage(m, OPTIONS_ROOT, -4);
        break;
    }
    return PAGE_GO_ON;
}

void startEditor(t_optionsMenu& m, int kind)
{
    // Every editor kind starts from a reset world.
    if (menuLinks.resetWorld)
        menuLinks.resetWorld();
    int testMapLoaded = 1;
    if (kind == EDITOR_KIND_MAP) {
        // The map and tileset editors drop the custom hero skin; the character editor keeps it.
        customHeroSkin = 0;
    } else {
        // Characters and tilesets are drawn over the test map.
        testMapLoaded = worldMap.load("data/map_test.map", 0, 0);
        currentCharacter.clear();
        if (menuLinks.newGame)
            menuLinks.newGame();
        if (kind == EDITOR_KIND_TILESET)
            customHeroSkin = 0;
    }
    if (menuLinks.startEditor)
        menuLinks.startEditor(kind, EDITOR_HELP_TAB);
    // Both content file names are emptied, so the editor starts with no file.
    if (menuLinks.setContentFileName)
        menuLinks.setContentFileName(nullptr);
    if (kind == EDITOR_KIND_MAP)
        worldMap.publishedId = 0;
    // The tileset editor's undo is restored with 0.
    if (kind == EDITOR_KIND_TILESET)
        customTileset.restoreUndo(0);
    m.active = 0;
    game.screen = SCREEN_PLAY;
    // A test map that failed to load is reported only after the editor has started and the screen
    // is play.
    if (!testMapLoaded && menuLinks.testMapNotLoaded)
        menuLinks.testMapNotLoaded();
}

t_pageResult extrasPage(t_optionsMenu& m)
{
    drawMenuBox(32, 22);
    switch (menuList.selectedId) {
    case EXTRAS_ACHIEVEMENTS: gotoPage(m, OPTIONS_ACHIEVEMENTS, 0); break;
    case EXTRAS_SPEEDRUNS: gotoPage(m, OPTIONS_SPEEDRUNS, 0); break;
    case EXTRAS_SELECT_CHAR: gotoPage(m, OPTIONS_CHARACTER_SOURCE, 0); break;
    case EXTRAS_TWITCH_FRIENDS:
        // The friends overlay opens over this page; preselect keeps the cursor on its row through
        // the rebuild.
        twitchFriends.open();
        m.preselect = EXTRAS_TWITCH_FRIENDS;
        break;
    case EXTRAS_LEVEL_EDITOR: startEditor(m, EDITOR_KIND_MAP); break;
    case EXTRAS_CHARACTER_EDITOR: startEditor(m, EDITOR_KIND_CHARACTER); break;
    case EXTRAS_TILESET_EDITOR: startEditor(m, EDITOR_KIND_TILESET); break;
    default:
        if (leavePressed())
            gotoPagePreselect(m, OPTIONS_ROOT, ROOT_EXTRAS);
        break;
    }
    return PAGE_GO_ON;
}

// The keyboard capture waits while a key that moves the menus is still held, unless that key is
// a natural choice for the binding being captured.
int keyboardCaptureBlocked(int step)
{
    // A held arrow blocks capture unless it matches the step: left, right and down for their own
    // action, up for up or jump.
    if (inputState.held[KEY_LEFT] && step != ACTION_LEFT)
        return 1;
    if (inputState.held[KEY_RIGHT] && step != ACTION_RIGHT)
        return 1;
    if (inputState.held[KEY_UP] && step != ACTION_UP && step != ACTION_JUMP)
        return 1;
    if (inputState.held[KEY_DOWN] && step != ACTION_DOWN)
        return 1;
    // Return and Escape block capture through both their key slots and their virtual-key codes, so
    // neither can be bound.
    return inputState.held[KEY_RETURN] || inputState.held[KEY_ESCAPE] || inputState.keyHeld(VK_RETURN) ||
           inputState.keyHeld(VK_ESCAPE);
}

// Returns -1 when nothing was captured this frame.
int capturedBinding(int keyboard, int step)
{
    if (keyboard) {
        if (keyboardCaptureBlocked(step))
            return -1;
        // The lowest pressed virtual-key code wins when several go down in one frame.
        for (int vk = 0; vk < 256; vk++)
            if (inputState.keyPressed(vk))
                return vk;
        return -1;
    }
    // For the pad, the lowest of 32 buttons pressed this frame wins; no block applies.
    for (int b = 0; b < 32; b++)
        if (inputState.padPressed[b])
            return b;
    return -1;
}

t_pageResult redefinePage(t_optionsMenu& m, int keyboard)
{
    const int rows = keyboard ? KEYBOARD_BINDINGS : CONTROLLER_BINDINGS;
    for (int i = 0; i < rows; i++) {
        // Keyboard rows are 16 pixels apart from y 24; controller rows are 14 apart from y 10.
        const int y = keyboard ? 24 + 16 * i : 10 + 14 * i;
        drawText(". . . . . . . .", 48, y, 0, 0xFFFFFF, 0);
        drawText(actionLabel(i), 48, y, 0, 0xFFFFFF, 0);
        // The current step shows a blinking ?, and finished steps show OK.
        if (i == m.redefineStep && tools.blink(0.5f, 0.5f))
            drawText("?", 176, y, 0, 0xFFFFFF, 0);
        else if (i < m.redefineStep)
            drawText("OK", 176, y, 0, 0xFFFFFF, 0);
    }
    // Escape gives up without touching a binding.
    if (inputState.pressed[KEY_ESCAPE]) {
        gotoPage(m, OPTIONS_ROOT, 0);
        m.redefineStep = 0;
        return PAGE_GO_ON;
    }
    // At most one binding per frame; the step advances only on a capture.
    if (m.redefineStep >= 0 && m.redefineStep < rows) {
        const int binding = capturedBinding(keyboard, m.redefineStep);
        if (binding >= 0)
            redefineBuffer[m.redefineStep++] = binding;
    }
    // After the last step the whole buffer is copied at once; e.g. with 6 rows, entries 0 to 5
    // replace the first six of keys or padButtons.
    if (m.redefineStep >= rows) {
        int* table = keyboard ? keys : padButtons;
        for (int i = 0; i < rows; i++)
            table[i] = redefineBuffer[i];
        gotoPage(m, OPTIONS_ROOT, 0);
        m.redefineStep = 0;
    }
    return PAGE_GO_ON;
}

// Pages 3 onwards in the order the machine tries them.
const int handlerOrder[] = {OPTIONS_LANGUAGES,       OPTIONS_PLAY_MODES,     OPTIONS_CONTROLS,
                            OPTIONS_EXTRAS,          OPTIONS_SPEEDRUNS,      OPTIONS_WAIT_MAPS,
                            OPTIONS_MAP_LIST,        OPTIONS_TILESET_LIST,   OPTIONS_CHARACTER_SOURCE,
                            OPTIONS_CHARACTER_GRID,  OPTIONS_WAIT_CHARACTERS, OPTIONS_WAIT_TILESETS,
                            OPTIONS_TILESET_SOURCE,  OPTIONS_SPEEDRUN_RULES, OPTIONS_LEADERBOARD,
                            OPTIONS_ACHIEVEMENTS,    OPTIONS_REDEFINE_KEYBOARD, OPTIONS_REDEFINE_CONTROLLER};

// Pages without a case here go to runExtrasPage.
t_pageResult runPage(t_optionsMenu& m, int page)
{
    switch (page) {
    case OPTIONS_LANGUAGES: return languagesPage(m);
    case OPTIONS_PLAY_MODES: return playModesPage(m);
    case OPTIONS_CONTROLS: return controlsPage(m);
    case OPTIONS_EXTRAS: return extrasPage(m);
    case OPTIONS_REDEFINE_KEYBOARD: return redefinePage(m, 1);
    case OPTIONS_REDEFINE_CONTROLLER: return redefinePage(m, 0);
    default: return runExtrasPage(m, page);
    }
}

// A page entered in this frame may run in it too; it must not see the previous page's choice.
void forgetChoice()
{
    menuList.selectedId = 0;
    menuList.chosenRow = 0;
    menuList.confirmTimer = 0;
}

// Returns 0 when a page reports PAGE_RETURN_0, otherwise 1.
int runPages(t_optionsMenu& m)
{
    if (m.page == OPTIONS_ROOT) {
        rootPage(m);
        // A page picked on the root may run in this frame, so the root's choice is cleared.
        if (m.page != OPTIONS_ROOT)
            forgetChoice();
    }
    // Video and sound end the frame's page work, even when they went back to the root.
    if (m.page == OPTIONS_VIDEO || m.page == OPTIONS_SOUND) {
        if (m.page == OPTIONS_VIDEO)
            videoPage(m);
        else
            soundPage(m);
        return 1;
    }
    // handlerOrder is walked once in order, so a handler can hand over to a later page in the same
    // frame but never to an earlier one.
    for (int page : handlerOrder) {
        if (m.page != page)
            continue;
        // These act on a choice of their own list only, never in the frame they were entered.
        if ((page == OPTIONS_SPEEDRUNS || page == OPTIONS_CHARACTER_SOURCE || page == OPTIONS_TILESET_SOURCE) &&
            m.rebuild == 0)
            continue;
        // A rebuild of 0 in the skip above means the page's list is not built yet, since update
        // sets rebuild to 1 after each build.
        const t_pageResult result = runPage(m, page);
        if (m.page != page)
            forgetChoice();
        if (result == PAGE_RETURN_0)
            return 0;
        if (result == PAGE_RETURN_1)
            return 1;
    }
    return 1;
}

} // namespace

// Back comes from an ITEM_BACK row or from the menu or back buttons.
int leavePressed() { return menuList.selectedId == ITEM_BACK || actions.menuPressed || actions.backPressed; }

void t_optionsMenu::reset() { *this = t_optionsMenu{}; }

// Returns 0 while inactive, otherwise the result of runPages.
int t_optionsMenu::update()
{
    if (!active)
        return 0;
    // The play clock is held off on every frame the menu shows.
    setScreenLayout(LAYOUT_FULL);
    playClockOn = 0;
    // A rebuild of 1 keeps the list, so the cursor is not reset every frame.
    if (rebuild <= 0 || preselect != 0) {
        menuList.clear();
        buildPage(*this);
        // rebuild -n puts the cursor on row n-1, clamped to the list; e.g. -3 on a two-row list
        // lands on row 1.
        if (rebuild < 0 && menuList.count > 0)
            menuList.cursor = tools.clampInt(-rebuild - 1, 0, menuList.count - 1);
        // cursorId follows the cursor row, so handlers see the new highlight in this frame.
        if (menuList.count > 0)
            menuList.cursorId = menuList.ids[menuList.cursor];
        if (preselect != 0) {
            moveCursorToId(preselect);
            preselect = 0;
        }
        // Marks the list built until a handler asks for another build.
        rebuild = 1;
    }
    const int languageBefore = language;
    const int result = runPages(*this);
    // Comparing before and after catches a language picked on any page.
    if (language != languageBefore)
        reloadLanguageComic();
    // The screen beneath shares the list: a closing menu takes its choice with it.
    if (!active)
        forgetChoice();
    return result;
}
