#pragma once
// Editor frames driven like the game drives them: the mouse given in window pixels (so that every
// layout the editor sets maps it as the real frame does), keys and typed characters as the input
// block holds them, the hero and the message box through the editor's links.

#include "engine/platform/input.h"
#include "engine/platform/timer.h"
#include "engine/platform/window.h"
#include "engine/render/sprite_batch.h"
#include "engine/render/viewport.h"
#include "engine/steam/gaming.h"
#include "engine/util/tools.h"
#include "game/core/app_globals.h"
#include "game/core/game.h"
#include "game/core/menu_widgets.h"
#include "game/core/sound_manager.h"
#include "game/core/sprite_recorder.h"
#include "game/core/text.h"
#include "game/editor/editor.h"
#include "game/editor/editor_links.h"
#include "game/world/character.h"
#include "game/world/content_storage.h"
#include "game/world/map.h"
#include "game/world/room.h"
#include "game/world/tileset.h"
#include "game/world/world_links.h"
#include "tests/support/recorded_text.h"
#include "tests/world/world_test_support.h"

#include <algorithm>
#include <initializer_list>
#include <string>

struct Hero {
    float x = 100, y = 100;
    std::string message;
    int pauses = 0;
    unsigned items = 0;
    int effectsApplied = 0;
    int menuPage = -1, menuReturnMode = -1, menuListSource = -1, menuSkinMobType = -1;
};
inline Hero hero;

// The mouse in the drawing space of the full layout, or in the room view of the centre layout.
struct Mouse {
    int windowX, windowY;
};
// Zoom 2 with the window margins: the full layout starts 16 pixels into the window.
inline Mouse atFull(int x, int y) { return {x + 16, y + 16}; }
// The centre view: window (144, 148) shows logical (0, 48) at half size.
inline Mouse atCentre(int x, int y) { return {144 + x / 2, 148 + (y - 48) / 2}; }
// The middle of a block of the room view.
inline Mouse atBlock(int column, int row) { return atCentre(32 * column + 16, 64 * row + 32); }

struct Input {
    Mouse mouse{0, 0};
    bool leftPressed = false, leftHeld = false, rightHeld = false;
    std::initializer_list<int> keys = {};
    int typed = 0;
    bool control = false, shift = false;
};

class EditorTest : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        loadWorldBanksOnce();
        tools.setFrameClock(&frameTime.dt, &frameTime.total);
        zoom = 2;
        viewport.windowWidth = 512 + 32;
        viewport.windowHeight = 384 + 32;
        for (int i = 0; i < SFX_COUNT; i++)
            soundManager.sfxIds[i] = i;
        spriteRecorder.clearIdbs();
        spriteRecorder.registerIdb(&bankMisc);
        spriteRecorder.registerIdb(&bankEditor);
    }
    void SetUp() override
    {
        setenv("LUMA_STEAM_USER", "editor", 1);
        ASSERT_TRUE(SteamAPI_Init()) << SteamAPI_LastInitError();
        gaming.waitMs = [](int) {};
        // Every test starts with an empty Cloud: the scratch root outlives a run.
        ISteamRemoteStorage* storage = SteamRemoteStorage();
        std::vector<std::string> names;
        for (int i = 0, n = storage->GetFileCount(); i < n; i++) {
            int32_t size = 0;
            names.push_back(storage->GetFileNameAndSize(i, &size));
        }
        for (const std::string& name : names)
            storage->FileDelete(name.c_str());
        contentStorage = steamContentStorage();
        hero = Hero{};
        editorLinks = {};
        editorLinks.heroPosition = [](float* x, float* y) { *x = hero.x, *y = hero.y; };
        editorLinks.placeHero = [](float x, float y) { hero.x = x, hero.y = y; };
        editorLinks.setMessageText = [](const char* t) { hero.message = t ? t : ""; };
        editorLinks.setMessagePausesPlay = [](int p) { hero.pauses = p; };
        editorLinks.setPlayerItemFlag = [](int i, int owned) {
            hero.items = owned ? hero.items | (1u << i) : hero.items & ~(1u << i);
        };
        editorLinks.applyItemEffects = [](int) { hero.effectsApplied++; };
        editorLinks.openOptionsMenu = [](int page, int returnMode, int listSource, int skin) {
            hero.menuPage = page, hero.menuReturnMode = returnMode, hero.menuListSource = listSource;
            hero.menuSkinMobType = skin;
        };
        connectEditorToWorld();
        textInput.reset();
        worldMap.clear();
        editor.reset();
        shortFileName[0] = contentFileName[0] = 0;
        gridMode = skinChoicePending = copyRequested = 0;
        game.runTime = 0;
        currentRoom.roomX = 7;
        currentRoom.roomY = 3;
        currentRoom.enter();
    }
    void TearDown() override
    {
        editor.active = 0;
        SteamAPI_Shutdown();
        contentStorage = offlineContentStorage();
    }

    void open(int kind, int tab)
    {
        editor.active = 1;
        editor.kind = kind;
        editor.tab = tab;
    }

    // One editor frame with this input.
    void frame(const Input& in = {})
    {
        inputState = t_inputState{};
        for (int c : in.keys)
            inputState.held[c] = inputState.pressed[c] = 1;
        if (in.control)
            inputState.held[KEY_CONTROL] = 1;
        if (in.shift)
            inputState.held[KEY_SHIFT] = 1;
        inputState.pressed[KEY_CHAR] = in.typed;
        t_mouse& m = mainWindow.input.snapshotMouse;
        m = t_mouse{};
        m.x = in.mouse.windowX;
        m.y = in.mouse.windowY;
        m.leftPressed = in.leftPressed;
        m.leftHeld = in.leftHeld || in.leftPressed;
        m.rightHeld = in.rightHeld;
        frameTime.tick(0.04f);
        soundManager.beginFrame();
        spriteRecorder.clear();
        editor.update();
        drawSpriteBatch(SPRITE_KEEP_TEXTURE);
    }
    void click(Mouse at) { frame({.mouse = at, .leftPressed = true}); }
    // A click in a rectangle of the full layout.
    void clickFull(int x, int y) { click(atFull(x, y)); }
    // Types a name into the open popup and accepts it, as the game frame runs the popup first.
    void answerPopup(const char* text)
    {
        ASSERT_TRUE(textInput.active);
        for (const char* p = text; *p; p++) {
            inputState = t_inputState{};
            inputState.pressed[KEY_CHAR] = *p;
            textInput.update();
        }
        inputState = t_inputState{};
        inputState.pressed[KEY_RETURN] = 1;
        textInput.update();
        ASSERT_FALSE(textInput.active);
    }

    bool played(int sfx) const { return soundManager.playedThisFrame[sfx] != 0; }

    uint8_t& block(int roomX, int roomY, int column, int row)
    {
        return worldMap.block(roomX * 16 + column, roomY * 6 + row);
    }
    void goTo(int roomX, int roomY)
    {
        currentRoom.roomX = roomX;
        currentRoom.roomY = roomY;
        currentRoom.enter();
    }
};
