#pragma once
// The real game without a window: the game folder's banks and sounds, the recording GL backend, a
// fixed frame clock, the viewport of a zoom-4 window, a manual sound output and the local Steam
// client. Tests start it, do their own preparation (Cloud files, links), then call game.init().

#include "engine/audio/audio.h"
#include "engine/memory/fatal_test_hook.h"
#include "engine/platform/input.h"
#include "engine/platform/timer.h"
#include "engine/render/gl_backend.h"
#include "engine/render/gl_recorder.h"
#include "engine/render/sprite_batch.h"
#include "engine/render/viewport.h"
#include "engine/steam/gaming.h"
#include "engine/util/tools.h"
#include "game/core/app_globals.h"
#include "game/core/game.h"
#include "game/core/image_banks.h"
#include "steamworks/steam_api.h"

#include <cstdlib>
#include <initializer_list>
#include <string>
#include <unistd.h>

// Everything game.init() expects to be in place. Returns what failed, or an empty string; a test
// process (or a forked game) decides itself how to report it.
inline std::string startHeadlessEngine()
{
    const char* dir = std::getenv("LUMA_GAME_DIR");
    if (!dir)
        return "LUMA_GAME_DIR is not set";
    if (chdir(dir) != 0)
        return std::string("cannot enter the game folder ") + dir;
    installThrowingFatalHook();
    setGlBackend(&glBackendRecorder);
    frameTime = t_time{};  // from zero, as at a program's start: what moves by the clock replays alike
    tools.setFrameClock(&frameTime.dt, &frameTime.total);
    viewport.windowWidth = 4 * 256 + 32;
    viewport.windowHeight = 4 * 192 + 32;
    viewport.apply(0, 0, viewport.windowWidth, viewport.windowHeight);
    viewport.set(0, 0, 512, 384);
    zoom = 4;
    if (!vrxAudio.Init(nullptr, VRXAudioSetup{SoundOutput::manual, false}))
        return "the manual sound output did not start";
    if (!SteamAPI_Init())
        return std::string("SteamAPI_Init: ") + SteamAPI_LastInitError();
    return "";
}

// Undoes startHeadlessEngine() and game.init(), so that the next suite starts clean.
inline void stopHeadlessGame()
{
    vrxAudio.shutdown();
    game.shutdownSteam();
    gaming.achievementCount = 0;  // game.init() registers them again
    freeImageBanks();
    drawSpriteBatch(SPRITE_NO_TEXTURE);
    tools.setFrameClock(nullptr, nullptr);
    setGlBackend(nullptr);
    setFatalErrorHook(nullptr);
}

// Game frames are 40 ms unless asked otherwise, recorded from an empty display list.
inline void runHeadlessFrame(float dt = 0.04f)
{
    frameTime.tick(dt);
    resetGlRecording();
    game.frame();
    drawSpriteBatch(SPRITE_KEEP_TEXTURE);
}

// One frame with these key cells newly pressed (and held).
inline void headlessFrameWithKeys(std::initializer_list<int> cells)
{
    inputState = t_inputState{};
    for (int c : cells)
        inputState.held[c] = inputState.pressed[c] = 1;
    runHeadlessFrame();
}
