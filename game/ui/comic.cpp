/*
 * Runs the comic screen. open records an inclusive page range and the screen to return to, then
 * switches the game to the comic screen. update is called each frame while the comic shows: it
 * moves the page index from the player's actions, eases the horizontal scroll toward that page,
 * and draws every page of the range with its text layer on top. At zoom 3 or more the pages are
 * drawn in the high-resolution layout at double spacing, with off-centre pages darkened and
 * blinking arrows beside the page counter. Accept on the last page, or back at any time, sets the
 * game screen to the one given to open.
 */
#include "game/ui/comic.h"

#include "engine/render/sprite.h"
#include "engine/render/sprite_batch.h"
#include "engine/render/viewport.h"
#include "engine/util/tools.h"
#include "game/core/actions.h"
#include "game/core/app_globals.h"
#include "game/core/game.h"
#include "game/core/image_banks.h"
#include "game/core/sprite_recorder.h"
#include "game/core/text.h"
#include "game/ui/menu_links.h"
#include "game/ui/menu_texts.h"

#include <cmath>
#include <cstdio>

t_comic comic;

namespace {

constexpr int ARROW_IMAGE = 4;

void pageSprite(t_sprite& s, t_idb& bank, int image, float x, float y)
{
    s.reset();
    s.setImage(&bank, image);
    s.setPosition(x, y);
}

void drawArrow(int x, int y, int mirrored)
{
    t_sprite s;
    s.reset();
    s.setImage(&bankMisc, ARROW_IMAGE);
    s.setColor(0xA0A0A0);
    s.setFlipX(mirrored);
    s.setPosition(float(x), float(y));
    drawSprite(s);
}

} // namespace

// first and last index images in both comic banks and are both included, so the range holds last -
// first + 1 pages; page counts from 0.
void t_comic::open(int first, int last, int next)
{
    page = 0;
    firstPage = first;
    lastPage = last;
    nextScreen = next;
    // The first page slides in from the right.
    scroll = -256.0f;
    game.screen = SCREEN_COMIC;
}

void t_comic::update()
{
    playClockOn = runClockOn = 0;
    setScreenLayout(LAYOUT_FULL);
    viewport.setFade(0);
    const int n = lastPage - firstPage;
    const int large = zoom >= 3;

    int changed = 0;
    if ((actions.rightPressed || actions.firePressed) && page < n) {
        page++;
        changed = 1;
    }
    if (actions.leftPressed && page > 0) {
        page--;
        changed = 1;
    }
    // The target is page × 256 in the low-resolution layout and page × 512 in the high-resolution
    // one, so on page 2 it is 512 or 1024.
    scroll = tools.approach(scroll, float(page * (large ? 512 : 256)), 8, 0.01f);

    char counter[32];
    std::snprintf(counter, sizeof counter, "%d/%d", page + 1, n + 1);
    t_sprite s;
    if (!large) {
        for (int i = 0; i <= n; i++) {
            const float x = 256.0f * float(i) - scroll;
            pageSprite(s, bankComic, firstPage + i, x, -4);
            drawSprite(s);
            pageSprite(s, bankLanguageComic, firstPage + i, x, -4);
            drawSprite(s);
        }
        drawText(counter, 200, 185, 0, 0xFFFFFF, 0);
    } else {
        if (menuLinks.drawHud)
            menuLinks.drawHud();
        setScreenLayout(LAYOUT_FULL_HIRES);
        for (int i = 0; i <= n; i++) {
            const float x = 256.0f + 512.0f * float(i) - scroll;
            pageSprite(s, bankComic, firstPage + i, x, 220);
            putSprite(s);
            pageSprite(s, bankLanguageComic, firstPage + i, x, 220);
            putSprite(s);
            // Pages away from the centre are darkened by a black copy over them.
            pageSprite(s, bankComic, firstPage + i, x, 220);
            s.setColor(0);
            // The black copy's transparency argument falls by 0.0015 per pixel of distance from x
            // = 256: a page 512 pixels away gets 1 - 0.768 = 0.232.
            s.setTransparency(1 - std::fabs(256 - x) * 0.0015f, -1, -1, -1);
            putSprite(s);
        }
        setScreenLayout(LAYOUT_FULL);
        drawBox(-8, 40, 160, 14, 0);  // a frame only: the pages under it stay visible
        drawText(counter, 20, 185, 0, 0xFFFFFF, 0);
        if (tools.blink(0.5f, 0.5f)) {
            if (page < n)
                drawArrow((n >= 9 ? 58 : 50) + (page >= 9 ? 8 : 0), 185, 0);
            if (page > 0)
                drawArrow(6, 185, 1);
        }
    }

    if (page == n) {
        if (tools.blink(0.35f, 0.65f))
            drawText(menuText(MT_PRESS_SPACE), 84, 185, 0, 0xFFFFFF, 0);
        // changed stops a press that turned to the last page in this same frame from also leaving
        // the comic.
        if (actions.acceptPressed && !changed)
            game.screen = nextScreen;
    }
    if (actions.backPressed)
        game.screen = nextScreen;
}
