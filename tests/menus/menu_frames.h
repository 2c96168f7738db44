#pragma once
// Whole game frames over the game folder's real banks and sounds, with the recording GL backend,
// a manual sound output, the local Steam client and a fixed frame clock. Links to the parts the
// menus call that live elsewhere are test recorders.

#include "engine/audio/audio.h"
#include "engine/platform/input.h"
#include "engine/platform/timer.h"
#include "engine/steam/gaming.h"
#include "game/core/actions.h"
#include "game/core/app_globals.h"
#include "game/core/game.h"
#include "game/core/image_banks.h"
#include "game/core/menu_widgets.h"
#include "game/core/settings.h"
#include "game/persist/twitch_file.h"
#include "game/ui/menu_links.h"
#include "game/ui/options_menu.h"
#include "game/ui/title_menu.h"
#include "game/ui/twitch_friends.h"
#include "steamworks/steam_api.h"
#include "tests/game/game_test_support.h"
#include "tests/support/headless_game.h"
#include "tests/support/recorded_text.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <initializer_list>
#include <string>
#include <unistd.h>

// Virtual-key codes.
constexpr int VK_ENTER = 13, VK_ESC = 27, VK_SPACE_KEY = 32, VK_LEFT_KEY = 37, VK_UP_KEY = 38, VK_RIGHT_KEY = 39,
              VK_DOWN_KEY = 40;

// What the menus asked of the other parts.
struct LinkCalls {
    int normalGames = 0;
    int customMaps = 0;
    std::string customMapName;
    int customMapResult = 0;
    int customMapFlag = -1;
    int editorKind = -1;
    int editorTab = -1;
    int editorOn = 0;
    int hudDrawn = 0;
    int friendBoxes = 0;
    int lastFriend = -1, lastFriendX = -1, lastFriendY = -1;
};
inline LinkCalls linkCalls;

inline void installTestLinks()
{
    linkCalls = LinkCalls{};
    menuLinks = t_menuLinks{};
    menuLinks.startNormalGame = [] { linkCalls.normalGames++; };
    menuLinks.startCustomMap = [](const char* name) {
        linkCalls.customMaps++;
        linkCalls.customMapName = name;
        return linkCalls.customMapResult;
    };
    menuLinks.setCustomMap = [](int on) { linkCalls.customMapFlag = on; };
    menuLinks.editorActive = [] { return linkCalls.editorOn; };
    menuLinks.editorKind = [] { return linkCalls.editorKind; };
    menuLinks.startEditor = [](int kind, int tab) {
        linkCalls.editorKind = kind;
        linkCalls.editorTab = tab;
    };
    menuLinks.drawHud = [] { linkCalls.hudDrawn++; };
    menuLinks.spawnFriendBox = [](int f, int x, int y) {
        linkCalls.friendBoxes++;
        linkCalls.lastFriend = f;
        linkCalls.lastFriendX = x;
        linkCalls.lastFriendY = y;
    };
}

// Recorded sprites of a bank and image at a screen position.
inline int drawnAt(const t_idb* bank, int image, float x, float y)
{
    int n = 0;
    for (int i = 0; i < spriteRecorder.spriteCount; i++) {
        const t_sprite& s = spriteRecorder.sprites[i];
        if (s.bank == bank && s.imgChosen == bank->images.list + image && s.x == 2 * x && s.y == 2 * y)
            n++;
    }
    return n;
}

inline int drawnOfBank(const t_idb* bank)
{
    int n = 0;
    for (int i = 0; i < spriteRecorder.spriteCount; i++)
        n += spriteRecorder.sprites[i].bank == bank;
    return n;
}

// One input cell or pad button pressed (and held) in a frame.
struct Press {
    enum Kind { KEY, VK, CHAR, PAD, HELD } kind;
    int code;
};
inline Press key(int cell) { return {Press::KEY, cell}; }
inline Press vk(int code) { return {Press::VK, code}; }
inline Press typed(char c) { return {Press::CHAR, c}; }
inline Press pad(int button) { return {Press::PAD, button}; }
// A key cell held down since an earlier frame (not newly pressed).
inline Press held(int cell) { return {Press::HELD, cell}; }

class MenuFrames : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        ASSERT_EQ(startHeadlessEngine(), "");
        gaming.cloudDelete(settingsFileName);
        gaming.cloudDelete(twitchFileName);
        firstInitOpenedLanguages = 0;
        game.init();
        firstInitOpenedLanguages = optionsMenu.active && optionsMenu.page == OPTIONS_LANGUAGES &&
                                   optionsMenu.listSource == 1;
    }
    static void TearDownTestSuite()
    {
        stopHeadlessGame();
    }
    void SetUp() override
    {
        installTestLinks();
        quitRequested = 0;
        recreateWindow = 0;
        zoom = 4;
        zoomRequest = 0;
        language = 0;
        fullScreen = 0;
        filter = 2;
        musicVolume = sfxVolume = 10;
        pendingUrl = nullptr;
        config.reset();
        optionsMenu.reset();
        twitchFriends = t_twitchFriends{};
        game.screen = SCREEN_TITLE;
        titleMenu = t_titleMenu{};
        titleMenu.buildMenu();
        inputState = t_inputState{};
    }

    // One frame of 40 ms with these presses.
    void frame(std::initializer_list<Press> presses = {})
    {
        inputState = t_inputState{};
        for (const Press& p : presses) {
            switch (p.kind) {
            case Press::KEY: inputState.held[p.code] = inputState.pressed[p.code] = 1; break;
            case Press::VK:
                inputState.held[KEY_VK_BASE + p.code] = inputState.pressed[KEY_VK_BASE + p.code] = 1;
                break;
            case Press::CHAR: inputState.pressed[KEY_CHAR] = p.code; break;
            case Press::PAD: inputState.padHeld[p.code] = inputState.padPressed[p.code] = 1; break;
            case Press::HELD: inputState.held[p.code] = 1; break;
            }
        }
        runHeadlessFrame();
        // What the main loop does between frames.
        if (zoomRequest) {
            zoom = zoomRequest;
            zoomRequest = 0;
        }
    }
    // The arrow keys and Enter as the keyboard gives them: the named cell and the virtual key.
    void up() { frame({key(KEY_UP), vk(VK_UP_KEY)}); }
    void down() { frame({key(KEY_DOWN), vk(VK_DOWN_KEY)}); }
    void left() { frame({key(KEY_LEFT), vk(VK_LEFT_KEY)}); }
    void right() { frame({key(KEY_RIGHT), vk(VK_RIGHT_KEY)}); }
    void escape() { frame({key(KEY_ESCAPE), vk(VK_ESC)}); }
    // Enter, then the frame in which the list reports the choice.
    void choose()
    {
        frame({key(KEY_RETURN), vk(VK_ENTER)});
        frame();
    }
    // Moves the list cursor onto the entry with this id and chooses it.
    void chooseId(int id)
    {
        for (int guard = 0; menuList.ids[menuList.cursor] != id && guard < MENU_MAX_ENTRIES; guard++)
            down();
        ASSERT_EQ(menuList.ids[menuList.cursor], id);
        choose();
    }
    void openOptions(int page)
    {
        optionsMenu.reset();
        optionsMenu.active = 1;
        optionsMenu.page = page;
        frame();
    }
    std::string entry(int i) const { return i < menuList.count ? menuList.texts[i] : ""; }

    static inline int firstInitOpenedLanguages = 0;
};
