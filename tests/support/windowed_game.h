#pragma once
// The real game in a real window under X, started as the program starts it: the engine's layers,
// the local Steam client, the window and sound, the game, and one turn of the main loop (the
// title). The player's settings file is removed first, so the window opens at its default size.
// stopWindowedGame() ends it as the program ends.

#include "engine/audio/audio.h"
#include "engine/platform/window.h"
#include "engine/steam/gaming.h"
#include "game/app/engine_links.h"
#include "game/app/startup.h"
#include "game/core/app_globals.h"
#include "game/core/game.h"
#include "game/core/settings.h"
#include "steamworks/steam_api.h"

#include <cstdlib>
#include <string>
#include <unistd.h>

// Returns what failed, or an empty string.
inline std::string startWindowedGame()
{
    const char* dir = std::getenv("LUMA_GAME_DIR");
    if (!dir)
        return "LUMA_GAME_DIR is not set";
    if (!std::getenv("DISPLAY"))
        return "DISPLAY is not set";
    if (chdir(dir) != 0)
        return std::string("cannot enter the game folder ") + dir;
    connectEngineLayers();
    if (!SteamAPI_Init())
        return std::string("SteamAPI_Init: ") + SteamAPI_LastInitError();
    gaming.cloudDelete(settingsFileName);
    initWindowAndSound();
    game.init();
    mainLoopTurn();
    if (!mainWindow.handle)
        return "no window";
    return "";
}

inline void stopWindowedGame()
{
    quitRequested = 1;
    game.shutdownSteam();
    mainWindow.release();
    vrxAudio.shutdown();
    mainWindow.destroy();
}
