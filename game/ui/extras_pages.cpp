// The options menu's pages that pick content or show records: the speedrun pages, the achievements,
// the map and tileset lists, and the character source, download and grid pages.
#include "engine/platform/input.h"
#include "engine/render/sprite.h"
#include "engine/render/sprite_batch.h"
#include "engine/steam/gaming.h"
#include "engine/util/tools.h"
#include "game/actors/achievements.h"
#include "game/core/actions.h"
#include "game/core/app_globals.h"
#include "game/core/game.h"
#include "game/core/image_banks.h"
#include "game/core/menu_widgets.h"
#include "game/core/settings.h"
#include "game/core/sound_manager.h"
#include "game/core/sprite_recorder.h"
#include "game/core/text.h"
#include "game/ui/menu_links.h"
#include "game/ui/menu_texts.h"
#include "game/ui/options_menu.h"
#include "game/ui/speedrun_table.h"
#include "game/world/character.h"
#include "game/world/content_storage.h"
#include "game/world/map.h"
#include "game/world/map_list.h"
#include "game/world/room.h"
#include "game/world/tileset.h"

#include <cstdio>
#include <cstring>

namespace {

constexpr unsigned HINT_COLOUR = 0x4040FF;
constexpr unsigned ACHIEVEMENT_TEXT_COLOUR = 0x2575D7;
constexpr unsigned YELLOW = 0xFFFF00;

// Misc-bank images.
constexpr int ARROW_IMAGE = 4;
// Achievement i uses icon 236 + i when unlocked, and every locked achievement shares image 296.
constexpr int ACHIEVEMENT_ICON_FIRST = 236;
constexpr int ACHIEVEMENT_LOCKED_ICON = 296;

// Page 16 and 9.
constexpr int SOURCE_CLOUD = 1, SOURCE_WORKSHOP = 2, SOURCE_ORIGINAL_TILESET = 4;
// Preselects on the pages these pages return to.
constexpr int PLAY_MODES_CUSTOM_MAP = 2, PLAY_MODES_WORKSHOP_MAP = 3;
constexpr int EXTRAS_ACHIEVEMENTS = 1, EXTRAS_SPEEDRUNS = 2, EXTRAS_SELECT_CHAR = 3;

constexpr int GRID_COLUMNS = 8;
constexpr int GRID_ROWS_SHOWN = 3;
constexpr int CHARACTER_ALL_FRAMES = 0xFF;

// Both editor queries go through optional menuLinks hooks; with a hook unset, the editor counts as
// off and its kind as -1.
int editorOn() { return menuLinks.editorActive ? menuLinks.editorActive() : 0; }
int editorKind() { return menuLinks.editorKind ? menuLinks.editorKind() : -1; }

// Matches the character key in either case: for 'v' it accepts 'v' or 'V'.
int typed(char lower)
{
    const int c = inputState.pressed[KEY_CHAR];
    return c == lower || c == lower - 'a' + 'A';
}

void drawMisc(int image, float x, float y)
{
    t_sprite s;
    s.reset();
    s.setImage(&bankMisc, image);
    s.setPosition(x, y);
    drawSprite(s);
}

// Titles of a content list, at most 31, then BACK: ids are the 1-based positions.
void addListItems(const char (*titles)[32], int count)
{
    // Titles past CONTENT_LIST_SHOWN are left out of the menu; BACK is always added last.
    const int shown = count < CONTENT_LIST_SHOWN ? count : CONTENT_LIST_SHOWN;
    for (int i = 0; i < shown; i++)
        menuList.add(titles[i], i + 1);
    menuList.add(menuText(MT_BACK), ITEM_BACK);
}

// The chosen entry of a content list: its 1-based position when it is a listed item, else 0.
int chosenListItem()
{
    // The last row is BACK, so only rows below count - 1 qualify: with 3 titles plus BACK, count
    // is 4, rows 1 to 3 return themselves and row 4 returns 0.
    const int position = menuList.chosenRow;
    return position > 0 && position < menuList.count && menuList.selectedId != ITEM_BACK ? position : 0;
}

// takesKeys picks update, which reads input, or draw, which only renders the list. The highlighted
// row's description shows under the box unless the cursor is on BACK or past the descriptions.
void drawContentList(int titleRow, const char (*descriptions)[256], int count, int takesKeys)
{
    drawText(menuText(titleRow), 128, 8, 0, 0xFFFFFF, TEXT_CENTRE);
    drawBox(4, 24, 28, 9, 1);
    if (takesKeys)
        menuList.update(12, 32, 2, 9);
    else
        menuList.draw(12, 32, 2, 9);
    const int highlighted = menuList.cursor;
    if (highlighted < count && highlighted < menuList.count - 1)
        drawText(descriptions[highlighted], 16, 120, 0, HINT_COLOUR, 0);
}

t_pageResult speedrunsPage(t_optionsMenu& m)
{
    drawMenuBox(32, 22);
    // Rows are matched by position because every speedrun item is added with id 0.
    const int position = menuList.chosenRow;
    if (position == 1) {
        m.page = OPTIONS_LEADERBOARD;
        m.rebuild = 0;
    } else if (position == 2) {
        m.page = OPTIONS_SPEEDRUN_RULES;
        m.rebuild = 0;
    } else if (position == 3) {
        config.showTimer = !config.showTimer;
        // The third item's label depends on showTimer, so the page is rebuilt; -3 is that item's
        // row, in the same way that mapListPage rebuilds with -position.
        m.rebuild = -3;
    } else if (position == 4 || actions.menuPressed || actions.backPressed) {
        m.page = OPTIONS_EXTRAS;
        m.preselect = EXTRAS_SPEEDRUNS;
    }
    return PAGE_GO_ON;
}

t_pageResult rulesPage(t_optionsMenu& m)
{
    drawText(menuText(MT_RULES), 24, 8, 0, 0xFFFFFF, 0);
    drawText(menuText(MT_RULES_TEXT), 8, 32, 0, 0xFFFFFF, 0);
    if (actions.menuPressed || actions.backPressed || actions.firePressed) {
        m.page = OPTIONS_SPEEDRUNS;
        // -2 is the rules item's row on the speedrun page.
        m.rebuild = -2;
    }
    return PAGE_GO_ON;
}

t_pageResult leaderboardPage(t_optionsMenu& m)
{
    drawText(menuText(MT_WORLD_LEADERBOARD), 24, 8, 0, 0xFFFFFF, 0);
    t_speedrunTable& table = speedrunTable;
    if (actions.upPressed && table.selectedRow > 0) {
        table.selectedRow--;
        soundManager.playSfx(SFX_MENU_MOVE);
    }
    if (actions.downPressed && table.selectedRow < SPEEDRUN_ROWS - 1) {
        table.selectedRow++;
        soundManager.playSfx(SFX_MENU_MOVE);
    }
    table.selectedRow = tools.clampInt(table.selectedRow, 0, SPEEDRUN_ROWS - 1);
    for (int i = 0; i < SPEEDRUN_ROWS; i++) {
        const int y = 32 + 16 * i;
        // Row 0, the leader, gets its own colour; all other rows are white.
        const unsigned colour = i == 0 ? 0xFFD200 : 0xFFFFFF;
        char number[16];
        std::snprintf(number, sizeof number, "%d", i + 1);
        drawText(number, 16, y, 0, colour, 0);
        drawText(table.names[i], 32, y, 0, colour, 0);
        drawText(table.times[i], 184, y, 0, colour, 0);
        if (i == table.selectedRow && tools.blink(0.5f, 0.75f))
            drawMisc(MENU_CURSOR_IMAGE, 0, float(y));
    }
    // V opens the selected row's video only by storing its URL in pendingUrl; a row whose
    // videoUrlOf is null changes nothing.
    if (typed('v')) {
        if (const char* url = table.videoUrlOf(table.selectedRow))
            pendingUrl = url;
    }
    drawText(menuText(MT_WATCH_VIDEO_HINT), 1, 168, 0, HINT_COLOUR, 0);
    if (actions.menuPressed || actions.backPressed) {
        m.page = OPTIONS_SPEEDRUNS;
        // -1 is the leaderboard item's row on the speedrun page.
        m.rebuild = -1;
    }
    return PAGE_GO_ON;
}

// Indexes at or past gaming.achievementCount count as locked without reading the flags.
int achievementUnlocked(int a) { return a < gaming.achievementCount && gaming.achievementFlags[a]; }

int achievementIsFailed(int a)
{
    // Failure needs the runFacts hook to exist and to succeed in filling facts; otherwise the
    // achievement is not reported as failed.
    t_runFacts facts{};
    return menuLinks.runFacts && menuLinks.runFacts(&facts) && achievementFailed(a, facts);
}

t_pageResult achievementsPage(t_optionsMenu& m)
{
    drawText(menuText(MT_ACHIEVEMENTS), 128, 24, 0, 0xFFFFFF, TEXT_CENTRE);
    drawBox(40, 32, 20, 7, 1);
    for (int i = 0; i < ACHIEVEMENT_COUNT; i++) {
        t_sprite s;
        s.reset();
        if (achievementUnlocked(i)) {
            s.setImage(&bankMisc, ACHIEVEMENT_ICON_FIRST + i);
        } else {
            s.setImage(&bankMisc, ACHIEVEMENT_LOCKED_ICON);
            s.setColor(0x606060);
        }
        // Icons sit 8 to a row, 20 pixels apart: achievement 10 goes to column 2, row 1, at (88,
        // 60).
        s.setPosition(float(48 + 20 * (i % 8)), float(40 + 20 * (i / 8)));
        drawSprite(s);
    }
    if (actions.menuLeft)
        m.gridX--;
    if (actions.menuRight)
        m.gridX++;
    if (actions.menuUp)
        m.gridY--;
    if (actions.menuDown)
        m.gridY++;
    // The cursor is held to an 8 × 3 block, so a ranges from 0 to 23.
    m.gridX = tools.clampInt(m.gridX, 0, 7);
    m.gridY = tools.clampInt(m.gridY, 0, 2);

    // The bracket sits 2 pixels outside the icon; in the blink phase it shrinks to 14 pixels and
    // shifts by 1, so it pulses.
    float x = float(46 + 20 * m.gridX), y = float(38 + 20 * m.gridY), side = 16;
    if (tools.blink(0.75f, 0.5f)) {
        x += 1;
        y += 1;
        side = 14;
    }
    drawCornerBracket(x, y, side);

    const int a = m.gridX + 8 * m.gridY;
    drawText(achievementName(a), 24, 108, 0, 0xFFFFFF, 0);
    drawText(achievementDescription(a), 24, 124, 0, ACHIEVEMENT_TEXT_COLOUR, 0);
    // PACIFIST, ITEM RUSH and 1CC+ count only in a run that is never saved.
    if (a == 12 || a == 16 || a == 20)
        drawText(menuText(MT_SAVING_NOT_ALLOWED), 24, 148, 0, ACHIEVEMENT_TEXT_COLOUR, 0);
    const char* status = menuText(MT_STATUS);
    drawText(status, 24, 160, 0, 0xFFFFFF, 0);
    // The status value starts right after the label at 8 pixels per character: a 7-character label
    // puts it at x = 80.
    const int statusX = 24 + 8 * int(std::strlen(status));
    // An unlocked achievement shows as done even if the current run would have failed it.
    if (achievementUnlocked(a))
        drawText(menuText(MT_STATUS_DONE), statusX, 160, 0, 0x00FF00, 0);
    else if (achievementIsFailed(a))
        drawText(menuText(MT_STATUS_FAILED), statusX, 160, 0, 0xFF0000, 0);
    else
        drawText(menuText(MT_STATUS_TODO), statusX, 160, 0, 0xFFFFFF, 0);

    if (actions.menuPressed || actions.backPressed) {
        m.page = OPTIONS_EXTRAS;
        m.preselect = EXTRAS_ACHIEVEMENTS;
    }
    return PAGE_GO_ON;
}

t_pageResult mapListPage(t_optionsMenu& m)
{
    // While the load-failure notice holds the keys, the list is only drawn, so input goes to the
    // notice and nothing is chosen.
    const int noticeHoldsKeys = mapLoadFailureHoldsKeys();
    drawContentList(MT_AVAILABLE_MAPS, mapList.descriptions, mapList.count, !noticeHoldsKeys);
    drawMapLoadFailure(80);
    if (noticeHoldsKeys)
        return PAGE_GO_ON;
    if (const int position = chosenListItem()) {
        const int started =
            menuLinks.startCustomMap ? menuLinks.startCustomMap(mapList.fileNames[position - 1]) : 0;
        if (started) {
            m.active = 0;
            return PAGE_RETURN_0;
        }
        // The map cannot be played: the list stays, with the cursor on it.
        m.rebuild = -position;
        return PAGE_GO_ON;
    }
    if (leavePressed()) {
        // returnMode 1 closes the menu. Any other mode opens the play-modes page, on the workshop
        // item for mode 2 and on the custom-map item otherwise.
        if (m.returnMode == 1) {
            m.active = 0;
        } else {
            m.page = OPTIONS_PLAY_MODES;
            m.preselect = m.returnMode == 2 ? PLAY_MODES_WORKSHOP_MAP : PLAY_MODES_CUSTOM_MAP;
        }
    }
    return PAGE_GO_ON;
}

void drawDownloading(int x, int y, int flags)
{
    drawText(menuText(MT_DOWNLOADING), x, y, 0, 0xFFFFFF, flags);
}

t_pageResult waitMapsPage(t_optionsMenu& m)
{
    // Polled every frame: the notice shows until the Workshop download is ready, then the Workshop
    // maps are scanned and the page moves to the list.
    if (!mapList.workshopReady) {
        drawDownloading(128, 64, TEXT_CENTRE);
        return PAGE_GO_ON;
    }
    mapList.scan(CONTENT_SOURCE_WORKSHOP);
    // returnMode 2 makes leaving the list go back to the workshop item of the play modes.
    m.returnMode = 2;
    m.page = OPTIONS_MAP_LIST;
    m.rebuild = -1;
    return PAGE_GO_ON;
}

t_pageResult tilesetSourcePage(t_optionsMenu& m)
{
    drawMenuBox(16, 26);
    // Acts on the chosen item's id, so these cases rely on the ids given in buildExtrasPage;
    // ITEM_BACK and no choice both fall to the leave check.
    switch (menuList.selectedId) {
    case SOURCE_CLOUD:
        m.page = OPTIONS_TILESET_LIST;
        m.listSource = CONTENT_SOURCE_CLOUD;
        m.rebuild = -1;
        break;
    case SOURCE_WORKSHOP:
        m.page = OPTIONS_WAIT_TILESETS;
        m.listSource = CONTENT_SOURCE_WORKSHOP;
        m.rebuild = -1;
        break;
    case SOURCE_ORIGINAL_TILESET:
        // The original tileset is reapplied to the current room's tileset slot, and the menu
        // closes without showing a list.
        customTileset.applyToBank(currentRoom.tilesetIndex, 0);
        m.active = 0;
        break;
    default:
        if (leavePressed())
            m.active = 0;
        break;
    }
    return PAGE_GO_ON;
}

t_pageResult waitTilesetsPage(t_optionsMenu& m)
{
    // Tilesets arrive with the same Workshop download as maps.
    if (!mapList.workshopReady) {
        drawDownloading(128, 64, TEXT_CENTRE);
        return PAGE_GO_ON;
    }
    m.page = OPTIONS_TILESET_LIST;
    m.rebuild = -1;
    return PAGE_GO_ON;
}

t_pageResult tilesetListPage(t_optionsMenu& m)
{
    drawContentList(MT_AVAILABLE_TILESETS, customTileset.descriptions, customTileset.count, 1);
    if (const int position = chosenListItem()) {
        const char* fileName = customTileset.fileNames[position - 1];
        // The file is loaded from the source picked on the source page. returnMode 0 then records
        // its name as the content file name, and returnMode 1 applies it to the current room's
        // tileset at once.
        customTileset.load(fileName, m.listSource, 0);
        if (m.returnMode == 0) {
            if (menuLinks.setContentFileName)
                menuLinks.setContentFileName(fileName);
        } else if (m.returnMode == 1) {
            customTileset.applyToBank(currentRoom.tilesetIndex, 1);
        }
        m.rebuild = -position;
        m.active = 0;
        return PAGE_RETURN_0;
    }
    if (leavePressed())
        m.active = 0;
    return PAGE_GO_ON;
}

t_pageResult characterSourcePage(t_optionsMenu& m)
{
    drawMenuBox(16, 26);
    switch (menuList.selectedId) {
    case SOURCE_CLOUD:
        m.page = OPTIONS_CHARACTER_GRID;
        m.listSource = CONTENT_SOURCE_CLOUD;
        m.rebuild = -1;
        break;
    case SOURCE_WORKSHOP:
        m.page = OPTIONS_WAIT_CHARACTERS;
        m.listSource = CONTENT_SOURCE_WORKSHOP;
        m.rebuild = -1;
        break;
    default:
        // Leaving goes to one of three places: closing for returnMode 1, closing with
        // PAGE_RETURN_0 on the troll screen, or else the extras page with its character item
        // preselected.
        if (!leavePressed())
            break;
        if (m.returnMode == 1) {
            m.active = 0;
        } else if (game.screen == SCREEN_TROLL) {
            m.active = 0;
            return PAGE_RETURN_0;
        } else {
            m.page = OPTIONS_EXTRAS;
            m.preselect = EXTRAS_SELECT_CHAR;
        }
        break;
    }
    return PAGE_GO_ON;
}

t_pageResult waitCharactersPage(t_optionsMenu& m)
{
    // Unlike the tileset wait, this page waits on the character's own Workshop flag.
    if (!currentCharacter.workshopReady) {
        drawDownloading(16, 80, 0);
        return PAGE_GO_ON;
    }
    m.page = OPTIONS_CHARACTER_GRID;
    m.listSource = CONTENT_SOURCE_WORKSHOP;
    m.rebuild = -2;
    return PAGE_GO_ON;
}

// The character grid draws straight into the 512 × 384 drawing space.
void putMisc(int image, float x, float y, float angle, int tinted)
{
    t_sprite s;
    s.reset();
    s.setImage(&bankMisc, image);
    s.setAngle(angle);
    if (tinted)
        s.setColor(HINT_COLOUR);
    s.setPosition(x, y);
    putSprite(s);
}

void closeOverPlay(t_optionsMenu& m)
{
    // Closing over play also clears pauseOpen and pauseRequest, so the game is not left paused
    // behind the menu.
    m.active = 0;
    game.pauseOpen = 0;
    game.pauseRequest = 0;
}

void pickCharacter(t_optionsMenu& m, int cell)
{
    if (cell == 0) {
        // The built-in hero; inside the editor the hero picture is being edited and stays.
        if (editorOn())
            return;
        customHeroSkin = 0;
        currentCharacter.adultContent = 0;
        closeOverPlay(m);
        return;
    }
    // Cell c maps to list entry c - 1 because cell 0 is the built-in hero.
    const char* fileName = currentCharacter.fileNames[cell - 1];
    // With skinMobType set, the file becomes that mob type's skin through the optional hook
    // instead of being loaded as the hero.
    if (m.skinMobType != 0) {
        if (menuLinks.setMobTypeSkin)
            menuLinks.setMobTypeSkin(m.skinMobType, fileName, m.listSource);
    } else {
        // A list scanned from the disk folder names disk files; every other list names cloud files.
        const int source = m.listSource == CONTENT_SOURCE_DISK ? CONTENT_SOURCE_DISK : CONTENT_SOURCE_CLOUD;
        char picked[64];
        // The name is copied into a 64-byte buffer before loading, and this copy is what the
        // editor hook receives.
        tools.copyString(picked, int(sizeof picked), fileName);
        // A failed load leaves customHeroSkin and the content name unchanged, but the menu still
        // closes or moves on below.
        if (currentCharacter.load(picked, source, CHARACTER_ALL_FRAMES, 0)) {
            customHeroSkin = 1;
            if (menuLinks.setTrollHeroPicked)
                menuLinks.setTrollHeroPicked();
            // The editor's DISK tab saves under the picked name; outside the editor the content
            // name belongs to the custom map being played and must stay.
            if (editorOn() && menuLinks.setContentFileName)
                menuLinks.setContentFileName(picked);
        }
    }
    if (game.screen == SCREEN_PLAY || game.screen == SCREEN_TROLL) {
        closeOverPlay(m);
    } else {
        m.page = OPTIONS_EXTRAS;
        m.preselect = EXTRAS_SELECT_CHAR;
    }
}

t_pageResult characterGridPage(t_optionsMenu& m)
{
    // The grid has n + 1 cells, 0 to n, because cell 0 is the built-in hero ahead of the n listed
    // characters.
    const int n = tools.clampInt(currentCharacter.count, 0, CHARACTER_LIST_MAX);
    if (actions.menuLeft)
        m.gridX--;
    if (actions.menuRight)
        m.gridX++;
    if (actions.menuUp)
        m.gridY--;
    if (actions.menuDown)
        m.gridY++;

    const t_mouse& mouse = inputState.mouse;
    // lastRow caps the cursor's row: 9 characters give (9 + 1) / 8 = 1, and row 1 holds cells 8
    // and 9.
    const int lastRow = (n + 1) / GRID_COLUMNS;
    // The arrow strips scroll by a row when clicked.
    if (tools.pointerInRect(182, 58, 70, 16)) {
        drawRectOutline(182, 58, 96, 20, YELLOW, 2);
        if (mouse.leftPressed)
            m.gridY--;
    }
    if (tools.pointerInRect(182, 192, 70, 16)) {
        drawRectOutline(182, 192, 96, 20, YELLOW, 2);
        if (mouse.leftPressed)
            m.gridY++;
    }
    m.gridX = tools.clampInt(m.gridX, 0, GRID_COLUMNS - 1);
    m.gridY = tools.clampInt(m.gridY, 0, lastRow);
    // The view scrolls just enough to keep the cursor's row among the three shown: cursor row 4
    // with scroll 0 sets scroll to 2.
    if (m.gridY < m.scroll)
        m.scroll = m.gridY;
    if (m.gridY > m.scroll + GRID_ROWS_SHOWN - 1)
        m.scroll = m.gridY - (GRID_ROWS_SHOWN - 1);

    drawText(menuText(MT_SELECT_YOUR_CHARACTER), 24, 8, 0, 0xFFFFFF, 0);
    drawBox(32, 24, 19, 9, 1);

    int hovered = 0;
    for (int row = m.scroll; row < m.scroll + GRID_ROWS_SHOWN; row++)
        for (int column = 0; column < GRID_COLUMNS; column++) {
            const int cell = row * GRID_COLUMNS + column;
            // Cells past n end the row; any later row in the view also breaks at once.
            if (cell > n)
                break;
            const float x = float(96 + 36 * column), y = float(80 + 36 * (row - m.scroll));
            t_sprite s;
            s.reset();
            s.setImage(&bankCharSelection, cell);
            s.setScale(2);
            s.setPosition(x, y);
            putSprite(s);
            if (tools.pointerInRect(94 + 36 * column, 78 + 36 * (row - m.scroll), 36, 36)) {
                hovered = 1;
                // Only pointer movement moves the cursor to the hovered cell, so a still pointer
                // does not undo keyboard moves.
                if (mouse.dx != 0 || mouse.dy != 0) {
                    m.gridX = column;
                    m.gridY = row;
                }
            }
        }
    const int blinkOn = tools.blink(0.5f, 0.5f);
    if (m.scroll > 0)
        for (int k = 0; k < 3; k++)
            putMisc(ARROW_IMAGE, float(192 + 32 * k), 60, 90, blinkOn);
    // The down arrows show when the last used row, n / 8, lies below the shown rows.
    if (n / GRID_COLUMNS > m.scroll + GRID_ROWS_SHOWN - 1)
        for (int k = 0; k < 3; k++)
            putMisc(ARROW_IMAGE, float(188 + 32 * k), 192, -90, blinkOn);

    const float cx = float(94 + 36 * m.gridX), cy = float(78 + 36 * (m.gridY - m.scroll));
    if (tools.blink(0.75f, 0.5f))
        drawRectOutline(cx - 2, cy - 2, 40, 40, YELLOW, 2);
    else
        drawRectOutline(cx, cy, 36, 36, YELLOW, 2);

    // The cursor can rest on an empty cell of the last row; then no name shows and accept does
    // nothing.
    const int cell = m.gridX + GRID_COLUMNS * m.gridY;
    if (cell <= n) {
        const char* name = cell == 0 ? menuText(MT_HERO_NAME) : currentCharacter.titles[cell - 1];
        // Names are centred on x = 120 at 8 pixels per character: a 10-letter name starts at 4 ×
        // 20 = 80.
        drawText(name, 4 * (30 - int(strnlen(name, 32))), 117, 0, 0xFFFFFF, 0);
        if (cell > 0)
            drawText(currentCharacter.descriptions[cell - 1], 16, 128, 0, 0x3030FF, 0);
    }

    // A click picks the cursor's cell only when the pointer is over a drawn cell in this frame.
    if ((actions.acceptPressed || (mouse.leftPressed && hovered)) && cell <= n) {
        pickCharacter(m, cell);
        return PAGE_GO_ON;
    }
    if (actions.backPressed) {
        // The hero shown before the grid comes back.
        currentCharacter.loadSlot(0);
        m.rebuild = -1;
        // The source page reopens on the item the grid came from: 1 for cloud, 2 for Workshop, 3
        // for any other source.
        m.preselect = m.listSource == CONTENT_SOURCE_CLOUD ? 1 : m.listSource == CONTENT_SOURCE_WORKSHOP ? 2 : 3;
        m.page = OPTIONS_CHARACTER_SOURCE;
        // Inside the character editor, backing out closes the menu altogether instead of showing
        // the source page.
        if (editorOn() && editorKind() == EDITOR_KIND_CHARACTER)
            m.active = 0;
    }
    return PAGE_GO_ON;
}

} // namespace

// Fills menuList for the pages that show lists. The character grid adds no items; instead it
// resets its scroll, stores the current hero in slot 0 for back to restore, and scans the chosen
// source.
void buildExtrasPage(t_optionsMenu& m)
{
    switch (m.page) {
    case OPTIONS_SPEEDRUNS:
        // All speedrun items get id 0; speedrunsPage tells them apart by row.
        menuList.add(menuText(MT_WORLD_LEADERBOARD), 0);
        menuList.add(menuText(MT_RULES), 0);
        menuList.add(menuText(config.showTimer ? MT_SHOW_TIMER_YES : MT_SHOW_TIMER_NO), 0);
        menuList.add(menuText(MT_BACK), 0);
        break;
    case OPTIONS_MAP_LIST:
        addListItems(mapList.titles, tools.clampInt(mapList.count, 0, MAP_LIST_MAX));
        break;
    case OPTIONS_TILESET_SOURCE:
        menuList.add(menuText(MT_FROM_CLOUD), SOURCE_CLOUD);
        menuList.add(menuText(MT_FROM_WORKSHOP), SOURCE_WORKSHOP);
        menuList.add(menuText(MT_ORIGINAL_TILESET), SOURCE_ORIGINAL_TILESET);
        menuList.add(menuText(MT_BACK), ITEM_BACK);
        break;
    case OPTIONS_TILESET_LIST:
        customTileset.scanList(m.listSource);
        addListItems(customTileset.titles, tools.clampInt(customTileset.count, 0, TILESET_LIST_MAX));
        break;
    case OPTIONS_CHARACTER_SOURCE:
        menuList.add(menuText(MT_FROM_CLOUD), SOURCE_CLOUD);
        menuList.add(menuText(MT_FROM_WORKSHOP), SOURCE_WORKSHOP);
        menuList.add(menuText(MT_BACK), ITEM_BACK);
        break;
    case OPTIONS_CHARACTER_GRID:
        m.scroll = 0;
        currentCharacter.storeSlot(0);
        currentCharacter.scanList(m.listSource);
        break;
    default:
        break;
    }
}

// Pages not listed here draw nothing and report PAGE_GO_ON.
t_pageResult runExtrasPage(t_optionsMenu& m, int page)
{
    switch (page) {
    case OPTIONS_SPEEDRUNS: return speedrunsPage(m);
    case OPTIONS_SPEEDRUN_RULES: return rulesPage(m);
    case OPTIONS_LEADERBOARD: return leaderboardPage(m);
    case OPTIONS_ACHIEVEMENTS: return achievementsPage(m);
    case OPTIONS_MAP_LIST: return mapListPage(m);
    case OPTIONS_WAIT_MAPS: return waitMapsPage(m);
    case OPTIONS_TILESET_SOURCE: return tilesetSourcePage(m);
    case OPTIONS_WAIT_TILESETS: return waitTilesetsPage(m);
    case OPTIONS_TILESET_LIST: return tilesetListPage(m);
    case OPTIONS_CHARACTER_SOURCE: return characterSourcePage(m);
    case OPTIONS_WAIT_CHARACTERS: return waitCharactersPage(m);
    case OPTIONS_CHARACTER_GRID: return characterGridPage(m);
    default: return PAGE_GO_ON;
    }
}
