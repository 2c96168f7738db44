/*
 * Provides the shared menu list and text prompt that screens drive once a frame. A screen clears
 * menuList, adds entries and calls update, which draws the rows, moves the cursor by the action
 * flags and, a moment after accept, publishes the choice in chosenRow and selectedId. textInput is
 * opened with a prompt and an id, updated each frame, and read once with wasAccepted or
 * wasCancelled.
 */
#include "game/core/menu_widgets.h"

#include "engine/platform/input.h"
#include "engine/render/sprite.h"
#include "engine/util/tools.h"
#include "game/core/actions.h"
#include "game/core/image_banks.h"
#include "game/core/sound_manager.h"
#include "game/core/sprite_recorder.h"
#include "game/core/text.h"

#include <cstring>

t_menuList menuList;
t_textInput textInput;

void t_menuList::clear() { *this = t_menuList{}; }

void t_menuList::add(const char* text, int id)
{
    // Entries past MENU_MAX_ENTRIES are dropped without notice.
    if (count >= MENU_MAX_ENTRIES)
        return;
    texts[count] = text;
    ids[count] = id;
    count++;
}

void t_menuList::visibleRange(int visibleRows, int* first, int* shown) const
{
    *first = 0;
    *shown = count;
    // Keeps the cursor near the middle: with 10 entries, 4 rows and cursor 9, first would be 7,
    // but 7 + 4 passes 10, so rows 6 to 9 show.
    if (visibleRows != 0 && count > visibleRows) {
        *shown = visibleRows;
        const int half = visibleRows / 2;
        if (cursor > half)
            *first = cursor - half;
        if (*first + visibleRows > count)
            *first = count - visibleRows;
    }
}

void t_menuList::draw(int x, int y, int flags, int visibleRows) const
{
    if (count <= 0)
        return;
    // Flag 2 packs rows 8 pixels apart, flag 4 at 12, anything else at 16.
    const int step = (flags & 2) ? 8 : ((flags & 4) ? 12 : 16);
    int first, shown;
    visibleRange(visibleRows, &first, &shown);
    for (int i = first; i < first + shown; i++)
        drawText(texts[i], x + 24, y + (i - first) * step, 0, 0xFFFFFF, 0);

    const int hidden = confirmTimer == 0 ? tools.blink(0.15f, 0.5f) : tools.blink(0.5f, 0.25f);
    if (!hidden) {
        t_sprite s;
        s.reset();
        s.setImage(&bankMisc, MENU_CURSOR_IMAGE);
        s.setPosition(float(x), float(y + (cursor - first) * step));
        drawSprite(s);
    }
}

void t_menuList::update(int x, int y, int flags, int visibleRows)
{
    if (count <= 0)
        return;
    draw(x, y, flags, visibleRows);
    // Navigation waits while confirming; when the timer ends, the row (counted from 1) and its id
    // are published and the timer is rearmed, so they are published again every 0.1 s until the
    // list is cleared.
    if (confirmTimer != 0) {
        if (tools.countDownDt(&confirmTimer)) {
            chosenRow = cursor + 1;
            selectedId = cursorId;
            confirmTimer = 0.1f;
        }
        return;
    }
    if (actions.menuUp) {
        soundManager.playSfx(SFX_MENU_MOVE);
        cursor = cursor > 0 ? cursor - 1 : count - 1;
    }
    if (actions.menuDown) {
        soundManager.playSfx(SFX_MENU_MOVE);
        cursor = cursor < count - 1 ? cursor + 1 : 0;
    }
    cursorId = ids[cursor];
    if (actions.acceptPressed) {
        soundManager.playSfx(SFX_MENU_ACCEPT);
        confirmTimer = 0.01f;
    }
}

void t_textInput::reset() { *this = t_textInput{}; }

void t_textInput::open(const char* newPrompt, int newId, const char* initialText)
{
    prompt = newPrompt;
    id = newId;
    active = 1;
    editable = 1;
    accepted = cancelled = 0;
    tools.copyString(text, int(sizeof text), initialText ? initialText : "");
}

int t_textInput::update()
{
    if (!active)
        return 0;
    drawBox(24, 48, 26, 12, 1);
    int lines = 0;
    if (prompt)
        lines = drawText(prompt, 32, 56, 0, 0xFFFFFF, 0);
    if (editable == 1) {
        const int length = int(std::strlen(text));
        char shown[sizeof text + 2];
        std::strcpy(shown, text);
        if (!tools.blink(0.5f, 0.5f))
            std::strcat(shown, "-");
        drawText(shown, 40, 64 + 8 * lines, 0, 0xFFFFFF, 0);

        const int typed = inputState.pressed[KEY_CHAR];
        // Letters are stored in upper case and only letters and digits are taken; the check uses
        // the length from before this frame's character.
        if (length < TEXT_INPUT_MAX && typed) {
            char c = 0;
            if (typed >= 'a' && typed <= 'z')
                c = char(typed - 'a' + 'A');
            else if ((typed >= 'A' && typed <= 'Z') || (typed >= '0' && typed <= '9'))
                c = char(typed);
            if (c) {
                text[length] = c;
                text[length + 1] = 0;
            }
        }
        // An empty text cannot be accepted.
        if (length > 0 && inputState.pressed[KEY_RETURN]) {
            accepted = 1;
            active = 0;
        }
        if (inputState.pressed[KEY_BACKSPACE] && length > 0)
            text[length - 1] = 0;
        if (actions.backPressed) {
            cancelled = 1;
            active = 0;
        }
    }
    // Returns 1 on every call that found the prompt open, including the one that closes it.
    return 1;
}

int t_textInput::wasAccepted(int askedId)
{
    if (askedId != id || !accepted)
        return 0;
    accepted = cancelled = 0;
    return 1;
}

int t_textInput::wasCancelled(int askedId)
{
    if (askedId != id || !cancelled)
        return 0;
    accepted = cancelled = 0;
    return 1;
}

void drawMenuBox(int x, int width)
{
    const int n = menuList.count;
    // Centres a box of 2n + 2 rows in 24 rows of 8 pixels: for 3 entries the top is row 8, at y
    // 64.
    const int top = int((24 - (2 * n + 2)) * 0.5f);
    int longest = 0;
    for (int i = 0; i < n; i++)
        if (menuList.texts[i])
            longest = tools.largerInt(longest, int(std::strlen(menuList.texts[i])));
    const int need = longest + 5;
    // Widening by 8-pixel cells and moving x back 4 pixels per cell keeps the centre: width 10
    // with a 12-letter entry becomes 17, and x moves back 28.
    if (width < need) {
        x -= (need - width) * 4;
        width = need;
    }
    drawBox(x, 8 * top, width, 2 * n + 1, 1);
    menuList.update(x + 16, 8 * top + 16, 1, 0);
}

void drawCornerBracket(float x, float y, float side)
{
    // One corner image, flipped four ways, makes the square's corners.
    const float xs[4] = {x, x + side, x + side, x};
    const float ys[4] = {y, y, y + side, y + side};
    const int flipX[4] = {0, 1, 1, 0}, flipY[4] = {0, 0, 1, 1};
    t_sprite s;
    s.reset();
    s.setImage(&bankMisc, CORNER_BRACKET_IMAGE);
    for (int k = 0; k < 4; k++) {
        s.setFlipX(flipX[k]);
        s.setFlipY(flipY[k]);
        s.setPosition(xs[k], ys[k]);
        drawSprite(s);
    }
}
