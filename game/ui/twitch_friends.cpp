/*
 * Keeps the set of Twitch friends found, places their boxes in rooms and shows them in a gallery.
 * spawnInRoom() puts a box on each unfound friend's spot in the current room, and collect() marks
 * the friend found, saves the set and opens the gallery revealing them. update() draws the 8 by 3
 * portrait grid with the selected friend's texts and leaves to the screen open() remembered. Found
 * flags persist through load() and save(), and reaching all of them unlocks the all-friends
 * achievement.
 */
#include "game/ui/twitch_friends.h"

#include "game/actors/achievements.h"

#include "engine/platform/input.h"
#include "engine/render/sprite.h"
#include "engine/steam/gaming.h"
#include "engine/util/tools.h"
#include "game/core/actions.h"
#include "game/core/game.h"
#include "game/core/image_banks.h"
#include "game/core/settings.h"
#include "game/core/sound_manager.h"
#include "game/core/sprite_recorder.h"
#include "game/core/text.h"
#include "game/ui/menu_links.h"
#include "game/ui/menu_texts.h"
#include "game/ui/twitch_friend_texts_table.h"
#include "game/world/room.h"

#include <cstring>

t_twitchFriends twitchFriends;

constexpr int FRIEND_TEXTS = 3;
static_assert(sizeof twitchFriendTextTable / sizeof twitchFriendTextTable[0] ==
                  TWITCH_FRIENDS * LANGUAGES * FRIEND_TEXTS,
              "the friend text source must hold three lines per friend and language");

// One spot per friend: room column and row, then the box's position in that room.
const t_friendSpot friendSpots[TWITCH_FRIENDS] = {
    {4, 2, 144, 96},  {7, 4, 176, 64},  {9, 3, 48, 32},   {9, 0, 144, 32},  {6, 4, 224, 96}, {5, 2, 176, 128},
    {10, 4, 96, 32},  {10, 1, 160, 64}, {10, 6, 176, 64}, {5, 3, 160, 32},  {11, 0, 32, 32}, {7, 5, 80, 64},
    {11, 6, 64, 96},  {4, 5, 208, 64},  {11, 2, 96, 64},  {8, 6, 48, 96},   {6, 6, 64, 64},  {8, 0, 128, 32},
    {8, 4, 96, 128},  {6, 0, 64, 32},   {7, 3, 48, 64},   {6, 3, 192, 64},  {5, 0, 128, 32}, {9, 5, 224, 32},
};

namespace {

constexpr int SPANISH = 1;
constexpr int SPANISH_PORTRAITS = 24;

int validFriend(int index) { return index >= 0 && index < TWITCH_FRIENDS; }

void drawPortrait(int friendIndex, int x, int y)
{
    t_sprite s;
    s.reset();
    // Spanish has its own portrait set, stored after the 24 standard ones.
    s.setImage(&bankTwitch, friendIndex + (language == SPANISH ? SPANISH_PORTRAITS : 0));
    s.setPosition(float(x), float(y));
    drawSprite(s);
}

} // namespace

const char* twitchFriendText(int friendIndex, int k)
{
    if (!validFriend(friendIndex) || k < 0 || k >= FRIEND_TEXTS)
        return "";
    const int lang = language >= 0 && language < LANGUAGES ? language : 0;
    // The table is laid out by friend, then language, then text, so an entry sits at friend *
    // LANGUAGES * 3 + language * 3 + k. Text 0 is the name, text 1 is drawn after it and text 2 on
    // the line below. A language out of range falls back to language 0.
    return twitchFriendTextTable[friendIndex * LANGUAGES * FRIEND_TEXTS + lang * FRIEND_TEXTS + k];
}

int t_twitchFriends::foundCount() const
{
    int n = 0;
    for (int i = 0; i < TWITCH_FRIENDS; i++)
        n += found[i] ? 1 : 0;
    return n;
}

void t_twitchFriends::load()
{
    // A start-up with all friends found asks for the achievement again, in case it was missed.
    if (loadTwitchFile(found, &fileDamaged) && foundCount() == TWITCH_FRIENDS)
        achievements.unlock(ACHIEVEMENT_ALL_TWITCHERS);
}

int t_twitchFriends::save() { return saveTwitchFile(found); }

void t_twitchFriends::open()
{
    returnScreen = game.screen;
    game.screen = SCREEN_TWITCH_FRIENDS;
    revealTimer = 0;
    cursorX = cursorY = 0;
}

// Boxes appear only in Twitch mode, and only for friends not yet found.
void t_twitchFriends::spawnInRoom()
{
    if (!twitchMode || !menuLinks.spawnFriendBox)
        return;
    for (int i = 0; i < TWITCH_FRIENDS; i++) {
        const t_friendSpot& spot = friendSpots[i];
        if (!found[i] && spot.roomX == currentRoom.roomX && spot.roomY == currentRoom.roomY)
            menuLinks.spawnFriendBox(i, spot.x, spot.y);
    }
}

void t_twitchFriends::collect(int friendIndex)
{
    // A friend already found opens no reveal and saves nothing.
    if (!validFriend(friendIndex) || found[friendIndex])
        return;
    found[friendIndex] = 1;
    save();
    if (foundCount() == TWITCH_FRIENDS)
        achievements.unlock(ACHIEVEMENT_ALL_TWITCHERS);
    open();
    revealTimer = REVEAL_SECONDS;
    revealIndex = friendIndex;
}

void t_twitchFriends::update()
{
    setScreenLayout(LAYOUT_FULL);
    drawText(menuText(MT_GALLERY_TITLE), 128, 8, 0, 0xFFFFFF, TEXT_CENTRE);

    if (actions.rightPressed && cursorX < 7)
        cursorX++;
    if (actions.leftPressed && cursorX > 0)
        cursorX--;
    if (actions.downPressed && cursorY < 2)
        cursorY++;
    if (actions.upPressed && cursorY > 0)
        cursorY--;
    // The grid is 8 columns by 3 rows, so friend 11 sits at column 3, row 1.
    int selected = cursorY * 8 + cursorX;
    const int revealing = revealTimer != 0 && validFriend(revealIndex);
    // While a reveal runs, the cursor is held on the revealed friend and arrow presses have no
    // effect.
    if (revealing) {
        selected = revealIndex;
        cursorX = selected % 8;
        cursorY = selected / 8;
    }

    drawBox(0, 20, 30, 11, 1);
    for (int i = 0; i < TWITCH_FRIENDS; i++) {
        // Portraits lie 30 pixels apart. The outline is drawn at double these coordinates, at 2x -
        // 4 and 2y - 4: for friend 9 (x 38, y 58) it is drawn at 72, 112.
        const int x = 8 + 30 * (i % 8), y = 28 + 30 * (i / 8);
        // During a reveal the new portrait blinks by being skipped on some frames.
        if (found[i] && !(revealing && i == revealIndex && tools.blink(0.2f, 0.5f)))
            drawPortrait(i, x, y);
        if (i == selected)
            drawRectOutline(float(2 * x - 4), float(52 + 60 * (i / 8)), 62, 62, 0xFFFF00, 2);
    }

    if (found[selected]) {
        const char* name = twitchFriendText(selected, 0);
        drawText(name, 16, 128, 0, 0xFFFFFF, 0);
        // The second text starts 32 pixels after a name drawn 8 pixels per character.
        drawText(twitchFriendText(selected, 1), 8 * int(std::strlen(name)) + 32, 128, 0, 0x4040FF, 0);
        drawText(twitchFriendText(selected, 2), 8, 144, 0, 0x2575D7, 0);
    }
    if (foundCount() == 0)
        drawText(menuText(MT_GALLERY_HINT), 8, 128, 0, 0x2575D7, 0);

    if (revealTimer != 0)
        tools.countDownDt(&revealTimer);
    drawText(menuText(MT_GALLERY_RESET_HINT), 1, 176, 0, 0x8080FF, 0);

    const int typed = inputState.pressed[KEY_CHAR];
    if (typed == 'r' || typed == 'R') {
        soundManager.playSfx(SFX_MENU_ACCEPT);
        // R clears every friend found and saves the empty set at once.
        std::memset(found, 0, sizeof found);
        save();
    }
    // Fire leaves only late in a reveal, once the timer is below 2.5; otherwise only back leaves.
    if (actions.backPressed || (actions.firePressed && revealTimer > 0 && revealTimer < 2.5f))
        game.screen = returnScreen;
}
