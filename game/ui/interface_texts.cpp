/*
 * Returns a row's text in the current language from a row-major table; bad rows give an empty
 * string and bad languages use language 0.
 */
#include "game/ui/interface_texts.h"

#include "game/core/settings.h"
#include "game/ui/interface_texts_table.h"

static_assert(sizeof interfaceTextTable / sizeof interfaceTextTable[0] == INTERFACE_TEXT_ROWS * LANGUAGES,
              "the interface text source must hold five lines for each row");

const char* interfaceText(int row)
{
    if (row < 0 || row >= INTERFACE_TEXT_ROWS)
        return "";
    const int lang = language >= 0 && language < LANGUAGES ? language : 0;
    return interfaceTextTable[row * LANGUAGES + lang];
}
