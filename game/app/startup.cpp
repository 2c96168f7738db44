#include "game/app/startup.h"

#include "engine/audio/audio.h"
#include "engine/files/log.h"
#include "engine/memory/fatal.h"
#include "engine/platform/message_box.h"
#include "engine/platform/web_address.h"
#include "engine/platform/window.h"
#include "engine/render/sprite.h"
#include "engine/render/sprite_batch.h"
#include "engine/render/viewport.h"
#include "game/actors/actor_links.h"
#include "game/app/engine_links.h"
#include "game/app/fault_guard.h"
#include "game/app/friends_off_notice.h"
#include "game/app/storage_watch.h"
#include "game/core/app_globals.h"
#include "game/core/game.h"
#include "game/core/image_banks.h"
#include "game/core/settings.h"
#include "game/core/sound_manager.h"
#include "game/ui/title_menu.h"
#include "game/world/tileset.h"
#include "steamworks/steam_api.h"

#include <chrono>
#include <cstdio>
#include <cstring>
#include <thread>

void logInit(const char* text)
{
    logInitGame.add(text, START_LOG_NAME, productTitle);
    followFaultLog();
}

namespace {

int firstTurn = 1;
int soundOffTold = 0;

// The row of the interface text table said on the title when the sound is off.
constexpr int ROW_SOUND_OFF = 127;

template <class... Args>
void logInitFormat(const char* format, Args... args)
{
    char line[1024];
    std::snprintf(line, sizeof line, format, args...);
    logInit(line);
}

void logCommandLine(int argc, char** argv)
{
    char line[256] = {};
    for (int i = 1; i < argc; i++) {
        const size_t used = std::strlen(line);
        std::snprintf(line + used, sizeof line - used, "%s%s", i > 1 ? " " : "", argv[i]);
    }
    logParams.add(line, "log_params.txt", productTitle);
}

void recreateWindowAndSound()
{
    vrxAudio.shutdown();
    mainWindow.destroy();
    recreateWindow = 0;
    t_input::allowReinit();
    initWindowAndSound();
    viewport.apply(0, 0, 256, 256);
    viewport.set(0, 0, 256.0f, 256.0f);
    t_sprite prime;
    prime.reset();
    putSprite(prime);
    reuploadImageBanks();
    roomSpritesValid = 0;
    soundReloadPending = 1;
}

void applyZoomRequest()
{
    zoom = zoomRequest;
    zoomRequest = 0;
    if (fullScreen)
        return;
    const t_desktop& d = mainWindow.desktop;
    const int width = zoom * 256 + windowMarginW + 2 * d.frameHeight;
    const int height = d.captionHeight + d.frameHeight + zoom * 192 + windowMarginH;
    mainWindow.move((d.width - width) / 2, (d.workAreaBottom - height) / 2, width, height);
}

} // namespace

int openPendingUrl()
{
    if (!pendingUrl)
        return 0;
    // Addresses come from a data file: only the checked opener (http and https, never a shell),
    // and an empty one opens nothing.
    const int opened = pendingUrl[0] ? openWebAddress(pendingUrl) : 0;
    pendingUrl = nullptr;
    return opened;
}

void loadGameImages()
{
    loadImageBanks();
    customTileset.storeUndo(0);
}

int fitZoom(int z, int frameHeight, int captionHeight, int workAreaHeight)
{
    while (z > 1 && frameHeight + captionHeight + z * 192 + windowMarginH + (z > 4 ? 100 : 0) > workAreaHeight)
        z--;
    return z;
}

void initWindowAndSound()
{
    soundManager.predecodeAll();  // the sounds decode and the banks inflate while the window is made
    prefetchImageBanks();
    logInit("starting window");
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    logInit("getting desktop size");
    t_desktop& d = mainWindow.desktop;
    d.query();
    if (d.width == 0 || d.height == 0)
        fatalError("Could not capture the size of desktop");
    logInitFormat("desktop size: %dx%d", d.width, d.height);

    zoom = fitZoom(zoomRequest ? zoomRequest : 8, d.frameHeight, d.captionHeight, d.workAreaBottom);
    const int width = zoom * 256 + windowMarginW, height = zoom * 192 + windowMarginH;
    logInit("initializing window");
    logInitFormat("window size: %dx%d", width, height);
    if (fullScreen)
        mainWindow.create(1, d.width, d.height, WINDOW_FULLSCREEN, productTitle, nullptr);
    else
        mainWindow.create(1, width, height, WINDOW_FIXED, productTitle, nullptr);

    logInit("initializing sound");
    logInitFormat("win size: %dx%d", mainWindow.width, mainWindow.height);
    vrxAudio.Init(mainWindow.handle);
    // Said once: the sound is made again on every switch to or from full screen.
    if (const char* why = vrxAudio.soundOffReason(); why && !soundOffTold) {
        logInitFormat("sound is off: %s", why);
        titleMenu.addNotice(ROW_SOUND_OFF);
        soundOffTold = 1;
    }
    vrxAudio.setManagementPolicy(0);
}

void mainLoopTurn()
{
    if (recreateWindow)
        recreateWindowAndSound();
    if (zoomRequest)
        applyZoomRequest();
    openPendingUrl();
    if (mainWindow.hasFocus)
        mainWindow.releaseCursor();
    mainWindow.beginFrame();
    if (firstTurn) {
        mainWindow.showCursor();
        firstTurn = 0;
    }
    windowActive = mainWindow.hasFocus;
    game.frame();
    drawSpriteBatch(SPRITE_KEEP_TEXTURE);
    mainWindow.present();
}

void startSteam()
{
    if (SteamAPI_Init()) {
        // Without a listener the game plays on, friends off; the player is told why, once.
        const char* off = SteamAPI_FriendsOffReason();
        if (off && *off) {
            logInitFormat("friends are off: %s", off);
            std::fprintf(stderr, "Luma Brook: friends are off: %s\n", off);
            noticeFriendsOff(SteamAPI_FriendsOff(), off);
        }
        return;
    }
    // The client's own reason (a setting it cannot use, say) comes first: the usual advice after it
    // would not help there.
    const char* reason = SteamAPI_LastInitError();
    fatalErrorFormat("%s%sCannot connect with Steam. This may happen after a new version of this game is installed. "
                     "Try to exit from the Steam Client, wait 20 seconds, and restart it again.",
                     reason ? reason : "", reason && *reason ? "\n\n" : "");
}

int gameMain(int argc, char** argv)
{
    installFatalMessageBox();
    connectEngineLayers();
    connectActorLinks();
    logInitFormat("starting %s version %d", productTitle, GAME_VERSION);
    installFaultGuard(START_LOG_NAME, productTitle);
    logCommandLine(argc, argv);

    logInit("starting Steam API");
    startSteam();
    config.load();  // read again by the game's initialisation, which uses the result

    initWindowAndSound();
    logInit("initializing game");
    logInitFormat("win size before shader: %dx%d", mainWindow.width, mainWindow.height);
    game.init();
    logInitFormat("win size after shader: %dx%d", mainWindow.width, mainWindow.height);

    while (!quitRequested && !mainWindow.closed)
        mainLoopTurn();

    reportUnstoredAtExit(mainWindow.closed);
    game.shutdownSteam();

    mainWindow.release();
    vrxAudio.shutdown();
    // A window still open (QUIT from the menu) goes now, closing the controller and GL context.
    if (!mainWindow.closed)
        mainWindow.destroy();
    return 0;
}
