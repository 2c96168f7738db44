/*
 * Runs the shop screen for the current room's item, priced in cubes, and decides whether the
 * player may buy it. open() builds the menu rows and the shopkeeper's line, update() draws the
 * screen and acts on the menu each frame, and close() returns to play. The list built by open()
 * has two rows (BUY, EXIT) when the item is not owned yet and one (EXIT) when it is, and update()
 * reads the row count to tell the two cases apart.
 */
#include "game/ui/shop.h"

#include "engine/render/sprite.h"
#include "game/actors/hud.h"
#include "game/actors/items.h"
#include "game/actors/player.h"
#include "game/core/actions.h"
#include "game/core/game.h"
#include "game/core/image_banks.h"
#include "game/core/menu_widgets.h"
#include "game/core/sound_manager.h"
#include "game/core/sprite_recorder.h"
#include "game/core/text.h"
#include "game/core/interface_texts.h"
#include "game/world/room.h"

#include <cstdio>
#include <cstring>

t_shop shop;

namespace {

constexpr int ROW_OFFER = 25;
constexpr int ROW_MORE_CUBES = 26;
constexpr int ROW_AGAIN = 27;
constexpr int ROW_BUY = 28;
constexpr int ROW_CUBES = 29;
constexpr int ROW_EXIT = 46;
constexpr int SHOPKEEPER_IMAGE = 131;

// Room item ids count from 1, while the player's items are indexed from 0.
int roomItemOwned() { return player.hasItem(currentRoom.itemId - 1); }

} // namespace

void t_shop::open()
{
    textTypingClock = 0;
    game.screen = SCREEN_SHOP;
    menuList.clear();
    if (roomItemOwned()) {
        menuList.add(interfaceText(ROW_EXIT), 0);
        shopText = interfaceText(ROW_AGAIN);
    } else {
        menuList.add(interfaceText(ROW_BUY), 0);
        menuList.add(interfaceText(ROW_EXIT), 0);
        shopText = interfaceText(ROW_OFFER);
    }
}

void t_shop::close()
{
    game.screen = SCREEN_PLAY;
    currentRoom.shopOpening = 0;
    soundManager.stopMusic();
}

int t_shop::update()
{
    setScreenLayout(LAYOUT_PLAY);
    const int item = currentRoom.itemId;
    // Zero means the room sells nothing; the shop closes in the same frame it would have shown.
    if (item < 1 || item > ITEM_FLAGS) {
        close();
        return 0;
    }
    soundManager.requestMusic(MUSIC_SHOP, 2, 1);
    t_sprite keeper;
    keeper.reset();
    keeper.setImage(&bankMisc, SHOPKEEPER_IMAGE);
    keeper.setAlignX(2);
    keeper.setPosition(128, 24);
    drawSprite(keeper);
    drawBox(24, 64, 24, 2, 0);
    drawText(shopText, 32, 72, 1, 0xFFFFFF, 0);

    const int price = currentRoom.shopPrice;
    if (!roomItemOwned()) {
        t_sprite picture;
        picture.reset();
        picture.setImage(&bankMisc, ITEM_PICTURE_FIRST_IMAGE + itemPictureIndex(item));
        picture.setPosition(120, 96);
        drawSprite(picture);
        char line[96];
        std::snprintf(line, sizeof line, "%s (%d %s)", itemName(item), price, interfaceText(ROW_CUBES));
        // Centres the line on a 32-column, 8-pixel text grid: a line of 20 characters starts at
        // (16 - 10) * 8 = 48.
        drawText(line, (16 - int(std::strlen(line)) / 2) * 8, 116, 0, 0xFFFFFF, 0);
        drawText(itemShownDescription(item), 24, 132, 0, TEXT_INDENT_COLOUR, 0);
    }
    drawBox(64, 152, 16, 3, 0);
    menuList.update(88, menuList.count == 1 ? 168 : 160, 1, 0);

    if (menuList.count == 1) {
        if (menuList.confirmTimer != 0)
            close();
    } else {
        // With two rows, row 0 is BUY and the cursor tells which row was confirmed: a cursor off 0
        // means EXIT.
        if (menuList.confirmTimer != 0 && menuList.chosenRow == 0) {
            if (menuList.cursor != 0) {
                close();
            } else if (!roomItemOwned() && player.cubes >= price) {
                player.giveRoomItem(1);
                player.cubes -= price;
            } else if (!roomItemOwned()) {
                // Clears the choice so that BUY can be chosen again after the refusal.
                menuList.chosenRow = 0;
                menuList.confirmTimer = 0;
                textTypingClock = 1000;
                shopText = interfaceText(ROW_MORE_CUBES);
                soundManager.playSfx(SFX_REFUSED);
            }
        }
        if (menuList.chosenRow == 1)
            close();
    }
    if (actions.menuPressed || actions.backPressed)
        close();
    hud.draw();
    // Returns 1 even when the shop closed during this frame.
    return 1;
}
