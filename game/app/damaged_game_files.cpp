#include "game/app/damaged_game_files.h"

#include "game/actors/player.h"
#include "game/app/startup.h"
#include "game/core/settings.h"
#include "game/ui/title_menu.h"
#include "game/ui/twitch_friends.h"

namespace {

struct t_damageWords {
    const char* log;
    const char* screen;
};

// What became of a damaged settings file; null words for a whole file or none at all.
t_damageWords settingsDamage(t_settingsFileState state)
{
    switch (state) {
    case SETTINGS_FILE_UNREADABLE:
        return {"settings file config_lumabrook.bin is damaged (empty, or not a settings file): every setting "
                "starts from its default; the next save of the settings replaces it",
                "SETTINGS FILE DAMAGED: EVERY SETTING BACK TO ITS DEFAULT"};
    case SETTINGS_FILE_CUT:
        return {"settings file config_lumabrook.bin is damaged (cut short, or its closing tag is wrong): language, "
                "zoom, full screen, volumes and filter kept from it; controls, troll messages, timer and pad "
                "loading back to their defaults; the next save of the settings replaces it",
                "SETTINGS FILE DAMAGED: CONTROLS AND MESSAGES BACK TO DEFAULTS"};
    case SETTINGS_FILE_OUT_OF_RANGE:
        return {"settings file config_lumabrook.bin is damaged (values out of range): those brought into range, "
                "the rest kept; the next save of the settings replaces it",
                "SETTINGS FILE DAMAGED: VALUES OUT OF RANGE CORRECTED"};
    case SETTINGS_FILE_WHOLE:
    case SETTINGS_FILE_MISSING:
        break;
    }
    return {nullptr, nullptr};
}

void sayOnTitle(const t_damageWords& words)
{
    logInit(words.log);
    titleMenu.addNotice("", words.screen);
}

} // namespace

void reportDamagedStartupFiles()
{
    const t_damageWords settings = settingsDamage(settingsFileState);
    if (settings.log)
        sayOnTitle(settings);
    if (twitchFriends.fileDamaged)
        sayOnTitle({"found-friends file twitch.dat is damaged: no Twitch friend counts as found; the next friend "
                    "found, or a reset of the gallery, replaces it",
                    "TWITCH FRIENDS FILE DAMAGED: NO FRIEND COUNTS AS FOUND"});
}

void reportDamagedTestMap()
{
    logInit("test map data/map_test.map is missing or damaged: the editor opens over what of it could be read");
    player.postMessage("TEST MAP COULD NOT BE LOADED", 1);
}
