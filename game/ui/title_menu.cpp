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
constexpr float NOTICE_SHADE_TRANSPARENCY = 0.2f;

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

// Appends to out (its end at *length) words from outside the game, in the font.
void appendField(const char* field, char* out, size_t size, size_t* length)
{
    for (const char* f = field; *f && *length + 1 < size; f++)
        out[(*length)++] = fontCharacter(*f);
    out[*length] = 0;
}

// Appends a text in the game's bytes, each "@1" to "@3" in it replaced by that field; marks which
// fields it named.
void appendNoticeText(const char* text, const t_noticeLine& line, bool named[NOTICE_FIELDS], char* out, size_t size,
                      size_t* length)
{
    for (const char* t = text; *t && *length + 1 < size; t++) {
        const int field = t[0] == '@' ? t[1] - '1' : -1;
        if (field < 0 || field >= NOTICE_FIELDS) {
            out[(*length)++] = *t;
            continue;
        }
        named[field] = true;
        appendField(line.fields[field], out, size, length);
        t++;
    }
    out[*length] = 0;
}

// One notice line in a language: its texts, then each field no text named, a space apart.
void spellNoticeLine(const t_noticeLine& line, int lang, char* out, size_t size)
{
    const int shown = lang >= 0 && lang < LANGUAGES ? lang : 0;
    bool named[NOTICE_FIELDS] = {};
    size_t length = 0;
    out[0] = 0;
    for (const char* const* text : line.texts) {
        if (!text)
            break;
        appendField(length > 0 ? " " : "", out, size, &length);
        appendNoticeText(text[shown], line, named, out, size, &length);
    }
    for (int f = 0; f < NOTICE_FIELDS; f++) {
        if (named[f] || !line.fields[f][0])
            continue;
        appendField(length > 0 ? " " : "", out, size, &length);
        appendField(line.fields[f], out, size, &length);
    }
}

// Names what is not stored yet on the notice; 0 when all is stored.
int warnUnstoredAtQuit()
{
    const int unstored = unstoredChanges();
    if (!unstored)
        return 0;
    if (unstored & UNSTORED_ACHIEVEMENTS) {
        char why[1024];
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

t_noticeLine noticeLine(std::initializer_list<const char* const*> texts, std::initializer_list<const char*> fields)
{
    t_noticeLine line{};
    int i = 0;
    for (const char* const* text : texts)
        if (i < NOTICE_LINE_TEXTS)
            line.texts[i++] = text;
    i = 0;
    for (const char* field : fields)
        if (i < NOTICE_FIELDS)
            std::snprintf(line.fields[i++], sizeof line.fields[0], "%s", field ? field : "");
    return line;
}

void t_titleMenu::setNotice(const t_noticeLine& line)
{
    clearNotice();
    addNotice(line);
}

void t_titleMenu::addNotice(const t_noticeLine& line)
{
    if (noticeLineCount >= NOTICE_LINES)
        return;
    noticeLines[noticeLineCount++] = line;
    noticeLanguage = -1;
    noticeText();
}

void t_titleMenu::addNotice(int row, const char* detail) { addNotice(noticeLine({interfaceTextRow(row)}, {detail})); }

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
        char joined[sizeof notice];
        spellNoticeLine(noticeLines[i], language, joined, sizeof joined);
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

void t_titleMenu::drawNotice()
{
    if (!noticeText()[0])
        return;
    int lines = 1;
    for (const char* c = notice; *c; c++)
        lines += *c == '\r';
    // A band across the screen under the words: the picture shows through, dimmed enough for
    // yellow words over its yellow title. Lines are 8 pixels apart from y 4, 4 pixels tall.
    t_sprite shade;
    shade.reset();
    shade.setSize(512, 16.0f * float(lines) + 8);
    shade.setColor(0);
    shade.setTransparency(NOTICE_SHADE_TRANSPARENCY, -1, -1, -1);
    shade.setPosition(0, 0);
    drawSprite(shade);
    drawText(notice, 4, 4, 0, 0xFFFF60, TEXT_HALF);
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
    drawNotice();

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
