#pragma once
// The image banks the game loads at start-up (and again after the window is re-created).

#include "engine/render/image_bank.h"

constexpr int BACKGROUND_BANKS = 10;
constexpr int HERO_PICTURE_BYTES = 256 * 256 * 4;

extern t_idb bankMisc;
extern t_idb bankBoss;
extern t_idb bankCover;
extern t_idb bankEditor;
extern t_idb bankFire;
extern t_idb bankCharacters;
extern t_idb bankCharSelection;
extern t_idb bankLeaderboard;
extern t_idb bankTwitch;
extern t_idb bankComic;
extern t_idb bankLanguageComic;
extern t_idb bankBackgrounds[BACKGROUND_BANKS];
extern t_idb bankCustomBackground;

extern const char* const backgroundBankFiles[BACKGROUND_BANKS];
extern unsigned char heroLoadedPictures[4][HERO_PICTURE_BYTES];

// The language comic's file for a language (Russian shares the English one).
const char* languageComicFile(int language);

int loadImageBank(t_idb& bank, const char* fileName, int keepPixels);
// Starts reading and inflating the banks on worker threads, so that loading them finds that done.
void prefetchImageBanks();
void loadImageBanks();
void freeImageBanks();
void reloadLanguageComic();
// After the window (and its GL context) was re-created: banks without kept pixels are read again,
// the others re-uploaded from the pixels they keep.
void reuploadImageBanks();
