#pragma once
// The comic: twenty pages of the story (intro 1-10, ending 11-20) and their captions in the four
// languages that have their own caption bank.
#include "tools/artgen/canvas.h"

namespace artgen {

constexpr int kComicPages = 20;
constexpr int kComicLanguages = 4;      // 0 English, 1 Spanish, 2 French, 3 Italian
constexpr int kCaptionMaxLines = 2;
constexpr int kCaptionInnerWidth = 240; // design pixels of a caption line inside the caption box

// Caption of a page (1..20) in a language, lines split at '\n' (UTF-8).
const char* comicCaption(int page, int language);

// Page picture, 512 x 384 texels (two per screen pixel); page 0 is the unused black page.
Canvas comicPage(int page);
// The caption overlay of a page, laid over the page's top left corner.
Canvas comicCaptionStrip(int page, int language);

}  // namespace artgen
