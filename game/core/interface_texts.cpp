/*
 * Looks interface texts up in the converted table, by row and language.
 */
#include "game/core/interface_texts.h"

#include "game/core/settings.h"
#include "game/core/interface_texts_table.h"

static_assert(sizeof interfaceTextTable / sizeof interfaceTextTable[0] == INTERFACE_TEXT_ROWS * LANGUAGES,
              "the interface text source must hold five lines for each row");

const char* interfaceText(int row) { return interfaceTextIn(row, language); }

const char* interfaceTextIn(int row, int lang)
{
    // An unknown language falls back to column 0, English.
    if (lang < 0 || lang >= LANGUAGES)
        lang = 0;
    return interfaceTextRow(row)[lang];
}

const char* const* interfaceTextRow(int row)
{
    // An out-of-range row yields five empty strings rather than reading past the table.
    static const char* const none[LANGUAGES] = {"", "", "", "", ""};
    if (row < 0 || row >= INTERFACE_TEXT_ROWS)
        return none;
    return &interfaceTextTable[row * LANGUAGES];
}
