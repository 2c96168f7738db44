#pragma once
// The interface text table: 130 rows of five languages, the text of a row being row × 5 + language.
// Its source is UTF-8 (interface_texts.txt, five lines per row); the build converts it to the
// game's bytes. Rows that no built screen shows yet are empty.

constexpr int INTERFACE_TEXT_ROWS = 130;

// The row in the current language, or in the language given (an unknown one reads English).
const char* interfaceText(int row);
const char* interfaceTextIn(int row, int language);
// The row's five languages (empty texts for an unknown row).
const char* const* interfaceTextRow(int row);

// Row 30 is no text: it names the language comic's bank file of each language.
constexpr int ROW_LANGUAGE_COMIC_FILE = 30;
