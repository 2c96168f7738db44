/*
 * Sets the achievements bit when their pending string is non-empty, and the settings bit when
 * config is unsaved.
 */
#include "game/core/unstored_changes.h"

#include "engine/steam/gaming.h"
#include "game/core/settings.h"

int unstoredChanges()
{
    return (gaming.unstoredAchievements()[0] ? UNSTORED_ACHIEVEMENTS : 0) | (config.unsaved ? UNSTORED_SETTINGS : 0);
}
