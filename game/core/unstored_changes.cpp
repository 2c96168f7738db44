#include "game/core/unstored_changes.h"

#include "engine/steam/gaming.h"
#include "game/core/settings.h"
#include "game/core/storage_texts_table.h"

static_assert(sizeof storageTextTable / sizeof storageTextTable[0] == STORAGE_TEXT_ROWS * LANGUAGES,
              "the storage text source must hold five lines for each row");

int unstoredChanges()
{
    return (gaming.unstoredAchievements()[0] ? UNSTORED_ACHIEVEMENTS : 0) | (config.unsaved ? UNSTORED_SETTINGS : 0);
}

const char* storageText(int row)
{
    if (row < 0 || row >= STORAGE_TEXT_ROWS)
        return "";
    return storageTextTable[row * LANGUAGES + (language >= 0 && language < LANGUAGES ? language : 0)];
}
