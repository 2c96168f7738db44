#pragma once
// The handful of globals through which the game asks the main loop for what it alone does.

constexpr int GAME_VERSION = 10003;
extern const char* const productTitle;

extern int quitRequested;
extern int recreateWindow;
extern int zoom;
extern int zoomRequest;
extern const int windowMarginW;
extern const int windowMarginH;
extern const char* pendingUrl;
extern int windowActive;
extern int roomSpritesValid;
extern int soundReloadPending;
extern char personaName[16];
extern int customBankImageCount;
