// The troll screen: the troller's side of the troll-a-friend mode. It lists the friends who play
// the game, shows the picked friend's game live in a window and sends hero pictures, troll actions
// and messages to it; it also edits the player's own eight short messages.
#include "engine/platform/input.h"
#include "engine/platform/timer.h"
#include "engine/render/sprite.h"
#include "engine/render/viewport.h"
#include "engine/util/tools.h"
#include "game/core/actions.h"
#include "game/core/app_globals.h"
#include "game/core/bank_pictures.h"
#include "game/core/game.h"
#include "game/core/image_banks.h"
#include "game/core/menu_widgets.h"
#include "game/core/settings.h"
#include "game/core/sound_manager.h"
#include "game/core/sprite_recorder.h"
#include "game/core/text.h"
#include "game/troll/troll_link.h"
#include "game/troll/troll_links.h"
#include "game/world/character.h"
#include "game/world/map.h"
#include "game/world/room.h"
#include "game/world/tileset.h"

#include <cstdio>
#include <cstring>

namespace {

// Menu ids: friends take 1 to friendCount (at most 64), so 98 and 99 never clash with a friend.
constexpr int ID_SETUP_MESSAGES = 98;
constexpr int ID_BACK = 99;
constexpr int ID_CHANGE_CHAR = 1;
constexpr int ID_SHOOT_STUFF = 2;
constexpr int ID_SEND_MESSAGE = 3;
constexpr int CROSS_IMAGE = 308;
constexpr int SFX_ENEMY_SHOT = 11;
// One byte of each message is kept for its terminator.
constexpr int TROLL_MESSAGE_CHARS = TROLL_MESSAGE_SIZE - 1;

// One menu line per friend, at most 31 characters plus a terminator, kept for the friend menu's
// entries.
char friendMenuTexts[TROLL_MAX_FRIENDS][32];

// The window that shows logical (8, 8) to (8 + w, 8 + h) of the game area, placed as the full
// layout places the screen, with the friend's whole 512 x 384 drawing space mapped onto it.
void setWatchViewport(int w, int h)
{
    // In full screen the 256 x 192 logical area, scaled by zoom, is centred, and the margins are
    // split between both sides. With zoom 2 on a 1920-wide window, ox is (1920 - 512) / 2 = 704,
    // and a 128-wide watch window is 256 pixels wide.
    const float z = float(zoom);
    float ox = 0, oy = 0;
    if (fullScreen) {
        ox = (float(viewport.windowWidth) - 256 * z) * 0.5f;
        oy = (float(viewport.windowHeight) - 192 * z) * 0.5f;
    }
    const float x0 = ox + float(windowMarginW) * 0.5f, y0 = oy + float(windowMarginH) * 0.5f;
    viewport.apply(int(x0 + 8 * z), int(y0 + 8 * z), int(float(w) * z), int(float(h) * z));
    viewport.set(0, 0, 512, 384);
}

int blinkOn() { return tools.blink(0.5f, 0.5f); }

// The typed character, raised to a capital; 0 when none was typed this frame.
int typedCapital()
{
    int c = inputState.pressed[KEY_CHAR];
    if (c >= 'a' && c <= 'z')
        c = c - 'a' + 'A';
    return c;
}

int allowedIn(int c, const char* signs)
{
    // c > 0 matters here: strchr finds the terminator for 0, which would accept a frame in which
    // no key was typed.
    return (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || (c > 0 && c < 256 && std::strchr(signs, c));
}

void drawMisc(int image, float x, float y, float alpha = 1, int centred = 0)
{
    if (image < 0 || image >= bankMisc.images.count)
        return;
    t_sprite s;
    s.reset();
    s.setImage(&bankMisc, image);
    if (centred)
        s.setAlign(2);
    if (alpha != 1)
        s.setTransparency(alpha, alpha, alpha, alpha);
    s.setPosition(x, y);
    drawSprite(s);
}

// A frame of the given logical rectangle, drawn in the full layout's drawing space.
void drawFrame(float x, float y, float w, float h, unsigned colour)
{
    // Logical measures are doubled into that space, with an outline 4 wide.
    drawRectOutline(2 * x, 2 * y, 2 * w, 2 * h, colour, 4);
}

} // namespace

void t_troll::open()
{
    // The player's own character is stored in slot 1 and loaded back by leaveTrollScreen, so any
    // change to the current character is undone on leaving. State 0 makes the next updateScreen
    // refresh the friend list.
    previousScreen = game.screen;
    game.screen = SCREEN_TROLL;
    state = 0;
    currentCharacter.storeSlot(1);
    std::memset(typedMessage, 0, sizeof typedMessage);
}

namespace {

void leaveTrollScreen()
{
    game.screen = troll.previousScreen;
    currentCharacter.loadSlot(1);
    if (trollLinks.returnToTitleMenu)
        trollLinks.returnToTitleMenu();
}

void friendMenu(t_troll& t)
{
    drawText(";;;ONLINE FRIENDS TO TROLL", 8, 8, 0, 0xFFFFFF, 0);
    drawBox(5, 32, 28, 8, 1);
    menuList.update(21, 48, 2, 8);
    const int id = menuList.selectedId;
    // Back, the menu key or the back action each leave the troll screen.
    if (id == ID_BACK || actions.menuPressed || actions.backPressed) {
        leaveTrollScreen();
        return;
    }
    if (id == ID_SETUP_MESSAGES) {
        t.messageSlot = 0;
        // The saved messages are reloaded so editing starts from them; back in the editor reloads
        // them again to drop the edits.
        config.load();
        t.state = 40;
    } else if (id >= 1 && id <= t.friendCount) {
        // Menu id i + 1 is friend i, and the bar starts empty for each friend picked.
        t.trollBar = 0;
        t.selectedFriend = id - 1;
        t.state = 10;
    }
}

// The friend's stored screen in a window of w x h logical pixels; 0 when none is stored. The
// caller restores the viewport saved here (tools.restoreViewport) once it has drawn over it.
int drawWatchedScreen(int w, int h)
{
    if (trollScreenLength <= 0)
        return 0;
    tools.saveViewport();
    setWatchViewport(w, h);
    spriteRecorder.decodeAndDraw(trollScreenBuffer, trollScreenLength);
    return 1;
}

void smallWindow(t_troll& t)
{
    drawBox(0, 0, 16, 12, 1);
    if (drawWatchedScreen(128, 96))
        tools.restoreViewport();
    else
        drawText(";;CONNECTING...;", 8, 56, 0, 0xFFFFFF, 0);
    drawText("VIEWING:", 144, 8, 0, 0x4040FF, 0);
    // A selection out of range shows the first friend's name.
    drawText(t.friendNames[t.selectedFriend < 0 || t.selectedFriend >= TROLL_MAX_FRIENDS ? 0 : t.selectedFriend], 144,
             20, 0, 0xFFFFFF, 0);
    t.drawTrollBar(144, 32, 0);
}

void actionMenu(t_troll& t)
{
    drawBox(5, 112, 28, 8, 1);
    menuList.update(21, 128, 1, 0);
    switch (menuList.selectedId) {
    case ID_CHANGE_CHAR:
        if (trollLinks.openCharacterPicker)
            trollLinks.openCharacterPicker();
        // heroPicked is cleared so that state 20, run on the next frame, sends a picture only if
        // something sets it again before then.
        t.heroPicked = 0;
        t.state = 20;
        break;
    case ID_SHOOT_STUFF:
        // Aiming starts at (128, 128); state 30 picks the action first.
        t.aimX = t.aimY = 128;
        t.state = 30;
        break;
    case ID_SEND_MESSAGE:
        t.state = 12;
        // Holding shift keeps the last typed text so it can be sent again.
        if (!inputState.held[KEY_SHIFT] && !inputState.held[KEY_LSHIFT] && !inputState.held[KEY_RSHIFT])
            std::memset(t.typedMessage, 0, sizeof t.typedMessage);
        break;
    default:
        if (menuList.selectedId == ID_BACK || actions.menuPressed || actions.backPressed)
            t.state = 0;
        break;
    }
}

void typeMessage(t_troll& t)
{
    drawFrame(13, 125, 230, 14, 0xFFFF00);
    const int length = int(strnlen(t.typedMessage, sizeof t.typedMessage));
    const int c = typedCapital();
    // At most 27 characters fit in the 32-byte buffer, and a typed character wins over backspace
    // in the same frame.
    if (length < TROLL_TYPED_MAX && allowedIn(c, " .-,!():?@")) {
        t.typedMessage[length] = char(c);
        t.typedMessage[length + 1] = 0;
        soundManager.playSfx(SFX_TYPING);
    } else if (inputState.pressed[KEY_BACKSPACE] && length > 0) {
        t.typedMessage[length - 1] = 0;
        soundManager.playSfx(SFX_TYPING);
    }
    drawText(t.typedMessage, 16, 128, 0, 0xFFFFFF, 0);
    if (blinkOn())
        drawText("&", 16 + 8 * int(std::strlen(t.typedMessage)), 128, 0, 0xFFFFFF, 0);
    if (inputState.pressed[KEY_RETURN]) {
        t.state = 10;
        // State 10 rebuilds the action menu and puts its cursor on line id - 1, here the SEND
        // MESSAGE line.
        t.actionMenuCursor = ID_SEND_MESSAGE;
        if (t.typedMessage[0]) {
            // All 32 bytes are sent, since the receiver takes only a message of exactly 32 bytes.
            t.send(int(t_trollPacketKind::MESSAGE), t.typedMessage, TROLL_MESSAGE_BYTES);
            soundManager.playSfx(SFX_MENU_ACCEPT);
        }
    } else if (inputState.pressed[KEY_ESCAPE] || actions.backPressed) {
        t.state = 10;
        t.actionMenuCursor = ID_SEND_MESSAGE;
        soundManager.playSfx(SFX_MENU_ACCEPT);
    }
}

// The look of a fake platform where it would land, from the player's own room tileset.
void drawPlatformPreview(const t_troll& t)
{
    const int slot = roomTilesetSlot(currentRoom.tilesetIndex);
    t_idb& bank = slot == CUSTOM_TILESET_SLOT ? bankCustomBackground : bankBackgrounds[slot];
    if (bank.images.count <= 3)
        return;
    t_sprite s;
    s.reset();
    s.setImage(&bank, 3);
    if (slot == CUSTOM_TILESET_SLOT)
        s.setScale(2);
    if (blinkOn())
        s.setTransparency(0.5f, 0.5f, 0.5f, 0.5f);
    // Uses the same snapping as the victim's fake platform: an aim at (100, 100) shows at (96,
    // 88).
    s.setPosition(float(16 * (int(t.aimX) / 16)), float(32 * ((int(t.aimY) - 8) / 32) + 24));
    drawSprite(s);
}

void aim(t_troll& t)
{
    if (t.state == 31) {
        // The cross moves 128 logical pixels per second, and only while aiming (state 31).
        const float step = 128 * frameTime.dt;
        if (actions.rightHeld)
            t.aimX += step;
        if (actions.leftHeld)
            t.aimX -= step;
        if (actions.upHeld)
            t.aimY -= step;
        if (actions.downHeld)
            t.aimY += step;
    }
    if (t.action == TROLL_FAKE_PLATFORM)
        drawPlatformPreview(t);
    t.aimX = tools.clamp(t.aimX, 8, 248);
    t.aimY = tools.clamp(t.aimY, 32, 184);
    drawMisc(CROSS_IMAGE, t.aimX, t.aimY, t.state == 30 ? 0.5f : 1, 1);
    // Firing needs the bar strictly above the price. The price is taken off before the action
    // goes, and the position is truncated to whole pixels.
    if (t.state == 31 && actions.firePressed && t.action >= 0 && t.action < TROLL_ACTIONS &&
        t.trollBar > float(trollActionCosts[t.action])) {
        t.trollBar -= float(trollActionCosts[t.action]);
        unsigned char payload[TROLL_ACTION_BYTES];
        // The persona name, cut to 16 bytes, travels as the killer name of whatever the action
        // spawns.
        writeTrollAction(int32_t(t.aimX), int32_t(t.aimY), t.action, personaName, payload);
        t.send(int(t_trollPacketKind::ACTION), payload, TROLL_ACTION_BYTES);
        soundManager.playSfx(SFX_ENEMY_SHOT);
    }
}

void actionGrid(t_troll& t)
{
    if (t.state == 30) {
        t.pickFlashTimer = 0;
        // Actions sit two per row, with index = 2 * row + column. Right moves only from the left
        // column and left only from the right; up and down move by two within 0..7, so action 5
        // goes down to 7 and action 1 cannot go up.
        if (actions.rightPressed && t.action % 2 == 0) {
            t.action++;
            soundManager.playSfx(SFX_MENU_MOVE);
        }
        if (actions.leftPressed && t.action % 2 == 1) {
            t.action--;
            soundManager.playSfx(SFX_MENU_MOVE);
        }
        if (actions.downPressed) {
            if (t.action < 6)
                t.action += 2;
            soundManager.playSfx(SFX_MENU_MOVE);
        }
        if (actions.upPressed) {
            if (t.action > 1)
                t.action -= 2;
            soundManager.playSfx(SFX_MENU_MOVE);
        }
        if (actions.acceptPressed) {
            soundManager.playSfx(SFX_MENU_ACCEPT);
            t.pickFlashTimer = 0.5f;
            t.state = 31;
        }
    }
    // The extra fire button cycles through all eight actions in either state, with 7 wrapping to
    // 0.
    if (actions.fireExtraPressed && !actions.backPressed) {
        t.action = (t.action + 1) % TROLL_ACTIONS;
        soundManager.playSfx(SFX_MENU_MOVE);
    }
    if (t.action < 0 || t.action >= TROLL_ACTIONS)
        t.action = 0;

    for (int i = 0; i < TROLL_ACTIONS; i++)
        drawMisc(trollActionIcons[i], float(208 + 24 * (i % 2)), float(16 + 24 * (i / 2)));
    const float ix = float(208 + 24 * (t.action % 2)), iy = float(16 + 24 * (t.action / 2));
    int visible = 1;
    if (t.pickFlashTimer > 0) {
        // After a pick the frame flashes for 0.5 seconds while the timer runs down by frame time.
        visible = tools.blink(0.1f, 0.5f);
        t.pickFlashTimer = t.pickFlashTimer > frameTime.dt ? t.pickFlashTimer - frameTime.dt : 0;
    }
    if (visible) {
        // Picking shows a blinking frame one pixel in; aiming shows a steady frame two pixels out.
        if (t.state == 30 && blinkOn())
            drawFrame(ix - 1, iy - 1, 24, 24, 0xFFFF00);
        else
            drawFrame(ix - 2, iy - 2, 26, 26, 0xFFFF00);
    }
    drawText(trollActionName(t.action), 128, 168, 0, 0xFFFFFF, 0);
    t.drawTrollBar(16, 160, trollActionCosts[t.action]);

    if (actions.backPressed) {
        soundManager.playSfx(SFX_MENU_MOVE);
        // Back steps from aiming to picking, and from picking to the action menu.
        t.state = t.state == 31 ? 30 : 10;
    }
}

void largeWindow(t_troll& t)
{
    drawBox(0, 0, 24, 18, 1);
    if (drawWatchedScreen(192, 144)) {
        // Aiming and firing run only while a friend's screen is stored, and they run inside its
        // viewport.
        aim(t);
        tools.restoreViewport();
    } else {
        drawText(";;CONNECTING...;", 32, 80, 0, 0xFFFFFF, 0);
    }
    actionGrid(t);
}

void ownMessages(t_troll& t)
{
    drawText("SETUP MY MESSAGES", 64, 8, 0, 0xFFFFFF, 0);
    drawText("PRESS 1-8 KEYS WHILE PLAYING\\TO SHOW YOUR MESSAGES", 24, 160, 0, 0x4040FF, 0);
    if (actions.upPressed && t.messageSlot > 0)
        t.messageSlot--;
    if (actions.downPressed && t.messageSlot < TROLL_MESSAGES - 1)
        t.messageSlot++;
    if (t.messageSlot < 0 || t.messageSlot >= TROLL_MESSAGES)
        t.messageSlot = 0;

    char* message = trollMessages[t.messageSlot];
    // The message is cut and terminated at 31 characters before editing, whatever the slot held.
    const int length = int(strnlen(message, TROLL_MESSAGE_SIZE - 1));
    message[length] = 0;
    const int c = typedCapital();
    // A space is refused at the start or after another space, so messages hold no leading or
    // double spaces.
    const int spaceRefused = c == ' ' && (length == 0 || message[length - 1] == ' ');
    if (length < TROLL_MESSAGE_CHARS && allowedIn(c, "!?.,:-' ") && !spaceRefused) {
        message[length] = char(c);
        message[length + 1] = 0;
    } else if (inputState.pressed[KEY_BACKSPACE] && length > 0) {
        message[length - 1] = 0;
    }

    for (int i = 0; i < TROLL_MESSAGES; i++) {
        char number[8];
        std::snprintf(number, sizeof number, "%d", i + 1);
        const int y = 32 + 16 * i;
        const int editing = i == t.messageSlot;
        drawText(number, 8, y, 0, 0xFFFFFF, 0);
        drawFrame(22, float(30 + 16 * i), 132, 12, editing ? 0xFFFF00 : 0x808000);
        char shown[TROLL_MESSAGE_SIZE];
        tools.copyString(shown, int(sizeof shown), trollMessages[i]);
        drawText(shown, 24, y, 0, editing ? 0xFFFFFF : 0x0000FF, 0);
        if (editing && blinkOn())
            drawText("&", 24 + 8 * int(std::strlen(shown)), y, 0, 0xFFFFFF, 0);
    }

    // Enter saves all messages; back reloads them and drops the edits. Both return to state 1,
    // which rebuilds the friend menu.
    if (inputState.pressed[KEY_RETURN]) {
        config.save();
        t.state = 1;
    } else if (actions.backPressed) {
        config.load();
        t.state = 1;
    }
}

} // namespace

void t_troll::updateScreen()
{
    setScreenLayout(LAYOUT_FULL);
    if (state == 0) {
        refreshFriends(0);
        // The first watch, hero and tileset requests go out one second into watching, since these
        // timers run only in states 11, 30 and 31.
        watchRequestTimer = heroRequestTimer = tilesetRequestTimer = 1;
        state = 1;
    }
    // States cascade within one frame: 0 refreshes the friends, 1 builds the friend menu and 2
    // runs it; 10 builds the action menu and 11 runs it with the small window.
    if (state == 1) {
        menuList.clear();
        for (int i = 0; i < friendCount; i++) {
            // Cut to the menu line: the word and as much of the name as fits 31 characters.
            char line[TROLL_FRIEND_NAME_BYTES + 32];
            std::snprintf(line, sizeof line, "%s %s", trollWord(), friendNames[i]);
            tools.copyString(friendMenuTexts[i], int(sizeof friendMenuTexts[i]), line);
            menuList.add(friendMenuTexts[i], i + 1);
        }
        menuList.add("SETUP MY MESSAGES", ID_SETUP_MESSAGES);
        menuList.add("BACK", ID_BACK);
        state = 2;
    }
    if (state == 10) {
        menuList.clear();
        menuList.add("CHANGE HIS/HER CHAR", ID_CHANGE_CHAR);
        menuList.add("SHOOT HIM STUFF!", ID_SHOOT_STUFF);
        menuList.add("SEND MESSAGE", ID_SEND_MESSAGE);
        menuList.add("BACK", ID_BACK);
        // A nonzero actionMenuCursor is a menu id to land on, used once.
        if (actionMenuCursor) {
            menuList.cursor = actionMenuCursor - 1;
            actionMenuCursor = 0;
        }
        state = 11;
    }

    switch (state) {
    case 2: friendMenu(*this); break;
    case 11:
        smallWindow(*this);
        actionMenu(*this);
        break;
    case 12:
        smallWindow(*this);
        typeMessage(*this);
        break;
    case 20:
        // Returns to the action menu next frame, with the picked hero sent to the friend once.
        state = 10;
        if (heroPicked) {
            if (const uint32_t* hero = bankPicture(bankCharacters, 4))
                send(int(t_trollPacketKind::HERO_PICTURE), hero, TROLL_PICTURE_BYTES);
        }
        break;
    case 30:
    case 31: largeWindow(*this); break;
    case 40: ownMessages(*this); break;
    default: break;
    }
    // If the troll screen was left this frame, the bar and the requests are skipped.
    if (game.screen != SCREEN_TROLL)
        return;

    const float dt = frameTime.dt;
    // The bar fills by one unit per second, up to 60, in every state above 10: the action menu,
    // typing, picking, aiming and message setup.
    if (state > 10)
        trollBar = trollBar + dt < TROLL_BAR_MAX ? trollBar + dt : TROLL_BAR_MAX;
    if (state == 11 || state == 30 || state == 31) {
        auto runOut = [dt](float& timer) {
            timer = timer > dt ? timer - dt : 0;
            return timer == 0;
        };
        if (runOut(watchRequestTimer)) {
            // Each watch request clears the stored screen, so the window shows CONNECTING... until
            // the friend's next screen arrives. Watch requests then repeat every 4 seconds, and
            // hero and tileset requests every 5.
            trollScreenLength = 0;
            send(int(t_trollPacketKind::WATCH_REQUEST), nullptr, 0);
            watchRequestTimer = 4;
        }
        if (runOut(heroRequestTimer)) {
            send(int(t_trollPacketKind::HERO_REQUEST), nullptr, 0);
            heroRequestTimer = 5;
        }
        if (runOut(tilesetRequestTimer)) {
            send(int(t_trollPacketKind::TILESET_REQUEST), nullptr, 0);
            tilesetRequestTimer = 5;
        }
    }
}
