/*
 * Defines the shared request and state globals; all start cleared except zoom, which starts at 4,
 * and the fixed title and margins.
 */
#include "game/core/app_globals.h"

const char* const productTitle = "Luma Brook";

int quitRequested = 0;
int recreateWindow = 0;
int zoom = 4;
int zoomRequest = 0;
const int windowMarginW = 32;
const int windowMarginH = 32;
const char* pendingUrl = nullptr;
int windowActive = 0;
int roomSpritesValid = 0;
int soundReloadPending = 0;
char personaName[16] = {};
int customBankImageCount = 0;
