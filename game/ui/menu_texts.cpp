/*
 * Returns menu text rows for the current language, falling back to language 0. Action labels are
 * the rows from MT_ACTION_LABEL_FIRST on, and out-of-range actions give an empty string.
 */
#include "game/ui/menu_texts.h"

#include "game/core/settings.h"
#include "game/ui/menu_texts_table.h"

static_assert(sizeof menuTextTable / sizeof menuTextTable[0] == MT_ROWS * LANGUAGES,
              "the menu text source must hold five lines for each row");

const char* menuText(int row)
{
    if (row < 0 || row >= MT_ROWS)
        return "";
    const int lang = language >= 0 && language < LANGUAGES ? language : 0;
    return menuTextTable[row * LANGUAGES + lang];
}

const char* actionLabel(int action)
{
    if (action < 0 || action > MT_ROWS - 1 - MT_ACTION_LABEL_FIRST)
        return "";
    return menuText(MT_ACTION_LABEL_FIRST + action);
}
