#include "game/app/storage_watch.h"

#include "engine/platform/message_box.h"
#include "engine/steam/gaming.h"
#include "engine/util/tools.h"
#include "game/app/startup.h"
#include "game/core/app_globals.h"
#include "game/core/game.h"
#include "game/core/interface_texts.h"
#include "game/core/settings.h"
#include "game/core/text.h"
#include "game/core/unstored_changes.h"
#include "game/ui/title_menu.h"

#include <chrono>
#include <cstdio>
#include <cstring>
#include <thread>

namespace {

constexpr float NOTICE_SECONDS = 6.0f;
constexpr float SETTINGS_RETRY_SECONDS = 2.0f;

// A failure is said once, until what failed is stored again.
int achievementsTold = 0;
int settingsTold = 0;
float settingsRetryTimer = 0;
int noticeRow = 0;
float noticeTimer = 0;

// On the title, a line of its notice with the reason (until the player chooses an entry);
// elsewhere a line at the foot of the screen for a few seconds.
void say(int row, const char* reason, const char* logLine)
{
    logInit(logLine);
    if (game.screen == SCREEN_TITLE) {
        char detail[320];
        std::snprintf(detail, sizeof detail, "(%s)", reason);
        titleMenu.addNotice(row, detail);
        return;
    }
    noticeRow = row;
    noticeTimer = NOTICE_SECONDS;
}

// The reason is also the format's one argument.
void sayFormat(int row, const char* format, const char* reason)
{
    char line[1024];
    std::snprintf(line, sizeof line, format, reason);
    say(row, reason, line);
}

const char* settingsWhy()
{
    return config.saveError ? std::strerror(config.saveError) : "the cloud refused it";
}

} // namespace

void watchStorage()
{
    if (gaming.statsStoreFailed && !achievementsTold) {
        achievementsTold = 1;
        sayFormat(ROW_ACHIEVEMENTS_NOT_STORED, "achievements could not be stored (%s); the game keeps trying",
                  gaming.unstoredAchievements());
    } else if (achievementsTold && !gaming.statsStoreFailed && !(unstoredChanges() & UNSTORED_ACHIEVEMENTS)) {
        achievementsTold = 0;
        logInit("achievements stored after all");
    }
    if (config.unsaved && !settingsTold) {
        settingsTold = 1;
        settingsRetryTimer = SETTINGS_RETRY_SECONDS;
        sayFormat(ROW_SETTINGS_NOT_SAVED,
                  "settings file config_lumabrook.bin could not be saved (%s); the game tries again", settingsWhy());
    } else if (config.unsaved && tools.countDownDt(&settingsRetryTimer)) {
        settingsRetryTimer = SETTINGS_RETRY_SECONDS;
        config.save();
    } else if (settingsTold && !config.unsaved) {
        settingsTold = 0;
        logInit("settings file config_lumabrook.bin saved after all");
    }
    tools.countDownDt(&noticeTimer);
}

void drawStorageNotice()
{
    if (noticeTimer <= 0)
        return;
    drawBox(0, 168, 30, 1, 1);
    drawText(interfaceText(noticeRow), 8, 176, 0, 0xFFFF60, TEXT_HALF);
}

void reportUnstoredAtExit(int windowClosed)
{
    // The window is no longer drawn: what is on its way to the disk is waited for, then a last moment
    // for what waits for another program's lock.
    if (config.unsaved)
        config.save();
    const auto now = std::chrono::steady_clock::now();
    const auto lastTryEnds = now + std::chrono::milliseconds(300), diskHangs = now + std::chrono::seconds(30);
    for (auto t = now; t < diskHangs && (gaming.storing() || (unstoredChanges() && t < lastTryEnds));
         t = std::chrono::steady_clock::now()) {
        gaming.runCallbacks();
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    const int unstored = unstoredChanges();
    if (!unstored)
        return;
    const int achievements = unstored & UNSTORED_ACHIEVEMENTS;
    const char* what = unstored == (UNSTORED_ACHIEVEMENTS | UNSTORED_SETTINGS) ? "its achievements and settings"
                       : achievements                                          ? "its achievements"
                                                                               : "its settings";
    char line[1200];
    std::snprintf(line, sizeof line, "the game ended before %s could be stored%s%s%s: they are lost", what,
                  achievements ? " (" : "", achievements ? gaming.unstoredAchievements() : "", achievements ? ")" : "");
    logInit(line);
    if (!windowClosed) {
        std::fprintf(stderr, "%s: %s\n", productTitle, line);
        return;
    }
    // The desktop's box when the window is gone (it says it on stderr too); its lines are not wrapped.
    char box[1200];
    std::snprintf(box, sizeof box, "The game ended before %s could be stored: they are lost.%s%s", what,
                  achievements ? "\n\nWhy: " : "", achievements ? gaming.unstoredAchievements() : "");
    showWarningBox(productTitle, box);
}
