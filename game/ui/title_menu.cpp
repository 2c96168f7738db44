#include "game/ui/title_menu.h"

#include "engine/render/sprite.h"
#include "engine/steam/gaming.h"
#include "game/core/app_globals.h"
#include "game/core/game.h"
#include "game/core/image_banks.h"
#include "game/core/menu_widgets.h"
#include "game/core/settings.h"
#include "game/core/sound_manager.h"
#include "game/core/sprite_recorder.h"
#include "game/core/text.h"
#include "game/editor/editor.h"
#include "game/troll/troll_link.h"
#include "game/core/interface_texts.h"
#include "game/core/unstored_changes.h"
#include "game/ui/menu_links.h"
#include "game/ui/options_menu.h"

#include <cstdio>
#include <cstring>

t_titleMenu titleMenu;

namespace {

constexpr size_t NOTICE_LINE_LENGTH = 62;

// Words from outside the game in the font: its small letters are other glyphs, so letters are
// shown as capitals; its layout marks and anything outside printable ASCII are shown plainly.
char fontCharacter(char c)
{
    if (c >= 'a' && c <= 'z')
        return char(c - 'a' + 'A');
    if (c == ';')
        return ',';
    if (c == '\\')
        return '/';
    if ((unsigned char)c < 32 || (unsigned char)c > 126)
        return '?';
    return c;
}

// Names what is not stored yet on the notice; 0 when all is stored.
int warnUnstoredAtQuit()
{
    const int unstored = unstoredChanges();
    if (!unstored)
        return 0;
    if (unstored & UNSTORED_ACHIEVEMENTS) {
        char why[320];
        std::snprintf(why, sizeof why, "(%s)", gaming.unstoredAchievements());
        titleMenu.addNotice(ROW_ACHIEVEMENTS_NOT_STORED, why);
    }
    if (unstored & UNSTORED_SETTINGS)
        titleMenu.addNotice(ROW_SETTINGS_NOT_SAVED);
    titleMenu.addNotice(ROW_QUIT_AGAIN);
    titleMenu.quitWarned = 1;
    // The menu afresh, its cursor still on QUIT: a chosen entry would be chosen again.
    titleMenu.rebuildCursor = menuList.cursor + 1;
    return 1;
}

} // namespace

void t_titleMenu::setNotice(int row, const char* detail)
{
    clearNotice();
    addNotice(row, detail);
}

void t_titleMenu::addNotice(int row, const char* detail)
{
    if (noticeLineCount >= NOTICE_LINES)
        return;
    t_noticeLine& line = noticeLines[noticeLineCount++];
    line.row = row;
    std::snprintf(line.detail, sizeof line.detail, "%s", detail ? detail : "");
    noticeLanguage = -1;
    noticeText();
}

void t_titleMenu::clearNotice()
{
    noticeLineCount = 0;
    notice[0] = 0;
}

const char* t_titleMenu::noticeText()
{
    if (noticeLanguage == language)
        return notice;
    noticeLanguage = language;
    size_t out = 0;
    for (int i = 0; i < noticeLineCount; i++) {
        // The row is in the game's bytes already; the detail is not.
        char joined[sizeof notice];
        int length = std::snprintf(joined, sizeof joined, "%s", interfaceText(noticeLines[i].row));
        if (noticeLines[i].detail[0] && length >= 0 && size_t(length) + 1 < sizeof joined) {
            joined[length++] = ' ';
            for (const char* d = noticeLines[i].detail; *d && size_t(length) + 1 < sizeof joined; d++)
                joined[length++] = fontCharacter(*d);
            joined[length] = 0;
        }
        if (out > 0) {
            if (out + 2 >= sizeof notice)
                break;  // no room for another line
            notice[out++] = '\r';
        }
        size_t lineStart = out, lastSpace = out;
        for (size_t j = 0; joined[j] && out + 1 < sizeof notice; j++) {
            const char c = joined[j];
            notice[out] = c;
            if (c == ' ')
                lastSpace = out;
            if (out - lineStart >= NOTICE_LINE_LENGTH) {
                // Break at the last space of the line, or mid-word when it has none.
                if (lastSpace > lineStart) {
                    notice[lastSpace] = '\r';
                    lineStart = lastSpace + 1;
                } else if (out + 2 < sizeof notice) {
                    notice[out++] = '\r';
                    notice[out] = c;
                    lineStart = out;
                }
            }
            out++;
        }
    }
    notice[out] = 0;
    return notice;
}

void t_titleMenu::buildMenu()
{
    game.screen = SCREEN_TITLE;
    menuList.clear();
    if (gameInProgress)
        menuList.add(interfaceText(2), TITLE_CONTINUE);
    if (menuLinks.loadGame && menuLinks.loadGame(1))
        menuList.add(interfaceText(13), TITLE_LOAD);
    menuList.add(interfaceText(1), TITLE_NEW_GAME);
    menuList.add(interfaceText(111), TITLE_TROLL);
    menuList.add(interfaceText(31), TITLE_OPTIONS);
    menuList.add(interfaceText(56), TITLE_QUIT);
    if (rebuildCursor) {
        menuList.cursor = rebuildCursor - 1;
        rebuildCursor = 0;
    }
}

void t_titleMenu::returnFromTrollScreen()
{
    buildMenu();
    menuList.cursor = trollReturnCursor;
}

void t_titleMenu::update()
{
    if (rebuildCursor)
        buildMenu();
    playClockOn = runClockOn = 0;
    editor.active = 0;
    game.endingStep = 0;
    setScreenLayout(LAYOUT_FULL);
    drawStarfield();

    t_sprite s;
    s.reset();
    s.setImage(&bankCover, 0);
    s.setScale(2);
    s.setPosition(0, 0);
    drawSprite(s);
    s.reset();
    s.setImage(&bankMisc, COVER_SIGN_IMAGE);
    s.setScale(2);
    s.setPosition(185, 185);
    drawSprite(s);

    char version[32];
    std::snprintf(version, sizeof version, "V %d.%02d.%02d", GAME_VERSION / 10000, (GAME_VERSION / 100) % 100,
                  GAME_VERSION % 100);
    drawText(version, 0, 188, 0, 0x0000FF, TEXT_HALF);
    if (noticeText()[0])
        drawText(notice, 4, 4, 0, 0xFFFF60, TEXT_HALF);

    const int menuTop = menuList.count >= 5 ? 112 : 128, rowFlags = menuList.count >= 6 ? 4 : 1;
    if (mapLoadFailureHoldsKeys())
        menuList.draw(56, menuTop, rowFlags, 0);
    else
        menuList.update(56, menuTop, rowFlags, 0);

    if (menuList.selectedId)
        clearNotice();
    if (menuList.selectedId && menuList.selectedId != TITLE_QUIT)
        quitWarned = quitOnceStored = 0;

    drawMapLoadFailure(80);

    switch (menuList.selectedId) {
    case TITLE_CONTINUE:
        soundManager.priority = 0;
        game.screen = SCREEN_PLAY;
        break;
    case TITLE_NEW_GAME:
    case TITLE_OPTIONS:
        optionsMenu.reset();
        optionsMenu.active = 1;
        optionsMenu.page = menuList.selectedId == TITLE_NEW_GAME ? OPTIONS_PLAY_MODES : OPTIONS_ROOT;
        rebuildCursor = menuList.cursor + 1;
        break;
    case TITLE_QUIT:
        if (quitWarned)
            quitRequested = 1;
        else
            quitOnceStored = 1;
        break;
    case TITLE_TROLL:
        trollReturnCursor = menuList.cursor;
        troll.open();
        break;
    case TITLE_LOAD:
        game.screen = SCREEN_PLAY;
        if (!menuLinks.loadGameIntoFreshWorld || !menuLinks.loadGameIntoFreshWorld()) {
            // The run that was going stays, under the failure.
            buildMenu();
            mapLoadFailedTimer = LOAD_FAILED_SECONDS;
        } else {
            gameInProgress = 1;
            game.runTime = RUN_NOT_TIMED;
        }
        break;
    default:
        // Every entry is handled above.
        break;
    }
    if (quitOnceStored && !gaming.storing()) {
        quitOnceStored = 0;
        if (!warnUnstoredAtQuit())
            quitRequested = 1;
    }
}
