/*
 * Turns the damage found while reading the game's own files into one log line and one on-screen
 * notice each. settingsDamage picks the words for the settings file's state. sayOnTitle writes
 * them to the start-up log and queues the text row on the title menu. The two public functions run
 * these reports for the start-up files and for the editors' test map.
 */
#include "game/app/damaged_game_files.h"

#include "game/actors/player.h"
#include "game/app/startup.h"
#include "game/core/interface_texts.h"
#include "game/core/settings.h"
#include "game/ui/title_menu.h"
#include "game/ui/twitch_friends.h"

namespace {

// Rows of the interface text table that say what was kept of a damaged file.
constexpr int ROW_SETTINGS_ALL_DEFAULT = 121;
constexpr int ROW_SETTINGS_CONTROLS_DEFAULT = 122;
constexpr int ROW_SETTINGS_OUT_OF_RANGE = 123;
constexpr int ROW_FRIENDS_FILE_DAMAGED = 124;
constexpr int ROW_TEST_MAP_NOT_LOADED = 125;

// Pairs the log sentence with the interface-text row shown on screen; a null log means there is
// nothing to report.
struct t_damageWords {
    const char* log;
    int screenRow;  // -1: nothing to say
};

// What became of a damaged settings file; null words for a whole file or none at all.
t_damageWords settingsDamage(t_settingsFileState state)
{
    switch (state) {
    case SETTINGS_FILE_UNREADABLE:
        return {"settings file config_lumabrook.bin is damaged (empty, or not a settings file): every setting "
                "starts from its default; the next save of the settings replaces it",
                ROW_SETTINGS_ALL_DEFAULT};
    case SETTINGS_FILE_CUT:
        return {"settings file config_lumabrook.bin is damaged (cut short, or its closing tag is wrong): language, "
                "zoom, full screen, volumes and filter kept from it; controls, troll messages, timer and pad "
                "loading back to their defaults; the next save of the settings replaces it",
                ROW_SETTINGS_CONTROLS_DEFAULT};
    case SETTINGS_FILE_OUT_OF_RANGE:
        return {"settings file config_lumabrook.bin is damaged (values out of range): those brought into range, "
                "the rest kept; the next save of the settings replaces it",
                ROW_SETTINGS_OUT_OF_RANGE};
    // A whole file and a missing one both fall through to the null words, so neither is reported.
    case SETTINGS_FILE_WHOLE:
    case SETTINGS_FILE_MISSING:
        break;
    }
    return {nullptr, -1};
}

void sayOnTitle(const t_damageWords& words)
{
    logInit(words.log);
    titleMenu.addNotice(words.screenRow);
}

} // namespace

void reportDamagedStartupFiles()
{
    const t_damageWords settings = settingsDamage(settingsFileState);
    // Only a non-null log sentence leads to a report, so a whole or missing settings file adds
    // nothing to the title.
    if (settings.log)
        sayOnTitle(settings);
    // The friends file is checked after the settings, so its notice is added after any settings
    // notice.
    if (twitchFriends.fileDamaged)
        sayOnTitle({"found-friends file twitch.dat is damaged: no Twitch friend counts as found; the next friend "
                    "found, or a reset of the gallery, replaces it",
                    ROW_FRIENDS_FILE_DAMAGED});
}

void reportDamagedTestMap()
{
    logInit("test map data/map_test.map is missing or damaged: the editor opens over what of it could be read");
    player.postMessage(interfaceText(ROW_TEST_MAP_NOT_LOADED), 1);
}
