/*
 * Draws the top status band each frame over a black backing: the extra weapon and its ammo, HP and
 * XP bars, cubes, the boss bar, the achievement banner or the timers, and the troll link counters.
 * Texts come from hudTextTable in the current language. bossBar lasts one frame, since draw resets
 * it after drawing, so the boss has to set it again every frame. While the achievement banner
 * flashes, it takes the place of the timer row.
 */
#include "game/actors/hud.h"

#include "engine/util/tools.h"
#include "game/actors/actor_links.h"
#include "game/actors/hud_texts_table.h"
#include "game/actors/player.h"
#include "game/core/game.h"
#include "game/core/image_banks.h"
#include "game/core/settings.h"
#include "game/core/sprite_recorder.h"
#include "game/core/text.h"
#include "game/world/map.h"

#include <cstdio>

t_hud hud = {0, BOSS_BAR_NONE, 0};

// Six texts per language, looked up at which * LANGUAGES + lang.
static_assert(sizeof hudTextTable / sizeof hudTextTable[0] == 6 * LANGUAGES);

namespace {

constexpr int NO_WEAPON_ICON = 132;
// Indexed by extraWeapon 1..6; slot 0 holds the no-weapon icon.
constexpr int WEAPON_ICONS[7] = {NO_WEAPON_ICON, 202, 203, 206, 208, 210, 226};
constexpr int PEERS_ICON = 321;
constexpr int FRIENDS_ICON = 328;
constexpr unsigned WHITE = 0xFFFFFF;

void sprite(t_idb* bank, int image, float x, float y, float scale = 1, unsigned colour = WHITE)
{
    t_sprite s;
    s.reset();
    s.setImage(bank, image);
    s.setScale(scale);
    s.setPosition(x, y);
    if (colour != WHITE)
        s.setColor(colour);
    drawSprite(s);
}

void weaponSlot()
{
    const int kind = player.extraWeapon;
    if (kind >= 1 && kind <= 6)
        sprite(&bankMisc, WEAPON_ICONS[kind], 0, 0);
    else if (customHeroSkin)
        sprite(&bankCharacters, 5, 0, 0, 2);
    else
        sprite(&bankMisc, NO_WEAPON_ICON, 0, 0);
    if (kind == 0)
        return;
    const int n = tools.clampInt(player.extraAmmo, 0, 999);
    char text[16];
    std::snprintf(text, sizeof text, "%d", player.extraAmmo);
    // The clamped count only picks the x: one digit at 15, two at 7, three at -1.
    drawText(text, n <= 9 ? 15 : n <= 99 ? 7 : -1, 8, 0, 0x5B88FF, 0);
}

void timerRow()
{
    // Shown when the settings ask for it or the map is time-limited. It is hidden while the editor
    // holds the world and moves up to y 8 while the editor is open.
    if (!config.showTimer && !(worldMap.flags & MAP_LIMITED_TIME))
        return;
    if (editorHoldsWorld())
        return;
    const int y = editorOpen() ? 8 : 16;
    if (game.runTime >= RUN_NOT_TIMED)
        drawText(hudText(HUD_NO_TIME), 168, y, 0, 0x0000FF, 0);
    else
        game.drawTimer(168, y, 1);
    // The boss fight time is drawn on the left only on frames the boss asked for it, because the
    // call clears the flag.
    if (actorLinks.takeBossFightTimeShown && actorLinks.takeBossFightTimeShown())
        game.drawTimer(0, y, 2);
}

void trollCounters()
{
    t_hudTrollView view = {};
    if (!actorLinks.trollView || !actorLinks.trollView(&view))
        return;
    char text[16];
    if (view.activePeers != 0) {
        const int b = tools.blink(0.5f, 0.5f);
        // Ten and more peers show as ">9", and the colour alternates with the blink.
        if (view.activePeers >= 10)
            std::snprintf(text, sizeof text, ">9");
        else
            std::snprintf(text, sizeof text, "%d", view.activePeers);
        drawText(text, 144, 16, 0, b ? 0xDD6060 : 0xFF8080, 0);
        sprite(&bankMisc, PEERS_ICON, 134, 16, 1, b ? 0xDDDDDD : WHITE);
    }
    if (view.friendCount > 0) {
        if (view.friendCount >= 10) {
            drawText(">9", 116, 16, 0, 0x40CC40, 0);
        } else {
            std::snprintf(text, sizeof text, "%d", view.friendCount);
            drawText(text, 120, 16, 0, 0x40CC40, 0);
        }
        sprite(&bankMisc, FRIENDS_ICON, 110, 16, 1, 0xDDDDDD);
    }
    // Runs the troll link's own message timer and slide offset through the view's pointers.
    if (view.messageTimer && view.messageX && view.message && *view.messageTimer != 0) {
        tools.countDownDt(view.messageTimer);
        drawText(view.message, int(*view.messageX), 16, 0, 0xFF4040, 0);
        *view.messageX = tools.approach(*view.messageX, 0, 8, 1);
    }
}

} // namespace

const char* hudText(int which)
{
    // An out-of-range language falls back to 0, and an unknown text index gives an empty string.
    const int lang = language >= 0 && language < LANGUAGES ? language : 0;
    return which >= 0 && which < 6 ? hudTextTable[which * LANGUAGES + lang] : "";
}

void t_hud::reset()
{
    xpFlashTimer = 0;
    bossBar = BOSS_BAR_NONE;
    achievementFlashTimer = 0;
}

void t_hud::draw()
{
    setScreenLayout(LAYOUT_FULL);
    t_sprite band;
    band.reset();
    band.setColor(0);
    band.setSize(516, 48);
    band.setPosition(0, 0);
    drawSprite(band);

    weaponSlot();

    drawText(hudText(HUD_HP), 24, 0, 0, WHITE, 0);
    drawBar(40, 0, XP_BAR, player.hp, XP_BAR - player.maxHp);

    drawText(hudText(HUD_XP), 24, 8, 0, WHITE, 0);
    int xpShown = player.xp;
    // While the flash timer runs, the XP bar blinks full and empty; on the frame it runs out, the
    // real XP shows.
    if (xpFlashTimer != 0 && !tools.countDownDt(&xpFlashTimer))
        xpShown = tools.blink(0.1f, 0.5f) ? XP_BAR : 0;
    drawBar(40, 8, XP_BAR, xpShown, 0);

    if (!(worldMap.flags & MAP_NO_CUBE_DROPS)) {
        char text[40];
        std::snprintf(text, sizeof text, "%s:%3d/%3d", hudText(HUD_CUBES), player.cubes, player.cubeCapacity);
        drawText(text, 152, 0, 0, WHITE, 0);
    }

    if (bossBar != BOSS_BAR_NONE) {
        drawText(hudText(HUD_BOSS), 152, 8, 0, WHITE, 0);
        drawBar(184, 8, 15, bossBar, 0);
        // Cleared after drawing, so the bar disappears on any frame the boss doesn't set it.
        bossBar = BOSS_BAR_NONE;
    }

    if (achievementFlashTimer != 0) {
        tools.countDownDt(&achievementFlashTimer);
        if (tools.blink(0.15f, 0.5f))
            drawText(hudText(HUD_ACHIEVEMENT), 32, 16, 0, WHITE, 0);
    }
    // The timer row is hidden while the achievement banner flashes.
    if (achievementFlashTimer == 0)
        timerRow();
    trollCounters();
}
