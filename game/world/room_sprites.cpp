/*
 * Turns the current room into a flat sprite list and draws it each frame. buildSprites lays the
 * wall tiles first, then one set of pieces per block, then ceiling shadows and corners worked out
 * from the collision cells. It finally opens the story map's hidden passages in the cells, after
 * the sprites are laid, so they still look solid. Each block uses either the built-in bank
 * pictures or user tile kinds, as room.customTileset selects. draw rebuilds the list when it has
 * been marked invalid and requests music by tileset slot. It skips the list in the dark slot when
 * the player lacks night vision, then draws the shop door and sign and the story map's control
 * legend.
 */
#include "engine/platform/timer.h"
#include "engine/util/tools.h"
#include "game/core/app_globals.h"
#include "game/core/image_banks.h"
#include "game/core/settings.h"
#include "game/core/sound_manager.h"
#include "game/core/sprite_recorder.h"
#include "game/core/text.h"
#include "game/world/legend_texts_table.h"
#include "game/world/map.h"
#include "game/world/room.h"
#include "game/world/tileset.h"
#include "game/world/world_links.h"

namespace {

// Item id that lets the dark slot be drawn.
constexpr int ITEM_NIGHT_VISION = 4;
// Tileset slots that get their own background, music or layering.
constexpr int SLOT_DARK = 1;
constexpr int SLOT_CORRIDOR = 6;
constexpr int SLOT_WAREHOUSE = 9;

// Misc bank pictures.
constexpr int MISC_LADDER_RUNG = 64;
constexpr int MISC_BACKGROUND = 65;
constexpr int MISC_SHOP_FRAME = 81;
constexpr int MISC_SHOP_SIGN = 82;
constexpr int MISC_SHOP_SIGN_LIT = 83;
constexpr int MISC_SHOP_DOOR = 84;
constexpr int MISC_LEGEND = 166;
constexpr int MISC_FIRE_GLOW = 234;
constexpr int MISC_FINAL_SIGN = 304;
constexpr int MISC_FINAL_SIGN_LIT = 305;

// Built-in tileset bank pictures.
constexpr int BANK_WALL = 0;
constexpr int BANK_FLOOR_UNDER_EVEN = 1;
constexpr int BANK_FLOOR_UNDER_ODD = 2;
constexpr int BANK_FLOOR = 3;
constexpr int BANK_CEILING_EDGE = 5;
constexpr int BANK_WALL_EDGE = 7;
constexpr int BANK_CORNER_FIRST = 8;

t_room& room = currentRoom;

int slotOfRoom() { return roomTilesetSlot(room.tilesetIndex); }

// The next free sprite of the list, reset; null once the list is full (a very dense user map
// loses its last decorations rather than writing past the list).
t_sprite* nextSprite()
{
    // Once the list is full, every adder gets null and skips its sprite.
    if (room.spriteCount >= ROOM_SPRITES_MAX)
        return nullptr;
    t_sprite* s = &room.sprites[room.spriteCount++];
    s->reset();
    return s;
}

t_sprite* addImage(t_idb* bank, int image, float x, float y, float scale = 1)
{
    t_sprite* s = nextSprite();
    if (!s)
        return nullptr;
    s->setImage(bank, image);
    s->setScale(scale);
    s->setPosition(x, y);
    return s;
}

void addRect(float x, float y, float w, float h, float transparency = 0)
{
    t_sprite* s = nextSprite();
    if (!s)
        return;
    s->setSize(w, h);
    s->setColor(0x000000);
    if (transparency != 0)
        s->setTransparency(transparency, -1, -1, -1);
    s->setPosition(x, y);
}

// A user tile kind from the room's bank, at half resolution.
void addKind(int kind, float x, float y, int flipX = 0)
{
    if (t_sprite* s = addImage(room.bank, kind, x, y, 2))
        s->setFlipX(flipX);
}

// Only codes 0, 5 and 6 count here, so a user floor above any of them is drawn as ground.
bool rockLike(int code) { return code == 0 || code == 5 || code == 6; }

void addFloorPieces(int c, float bx, float by)
{
    addImage(room.bank, BANK_FLOOR, bx, by + 24);
    addImage(room.bank, (c & 1) ? BANK_FLOOR_UNDER_ODD : BANK_FLOOR_UNDER_EVEN, bx, by + 32);
}

void addUserFloor(int c, int r, float bx, float by)
{
    // The bottom row always counts as on ground.
    const bool onGround = r == ROOM_BLOCKS_Y - 1 || rockLike(room.block(c, r + 1));
    addKind(onGround ? TILE_GROUND : TILE_PLATFORM, bx, by + 24);
}

void addBlock(int c, int r)
{
    // A block's pixel origin is 16 per column and 32 per row; block (3, 2) starts at (48, 64).
    const float bx = float(16 * c), by = float(32 * r);
    const bool user = room.customTileset != 0;
    const int slot = slotOfRoom();
    int code = room.block(c, r);
    // Mob spawn codes below 128 are drawn as the block under the mob: air for hanging mobs, floor
    // for every other mob.
    if (code >= BLOCK_MOB_FIRST && code < 128)
        code = (code == BLOCK_MOB_HANGING || code == BLOCK_MOB_HANGING_2) ? BLOCK_AIR : BLOCK_FLOOR;
    switch (code) {
    case BLOCK_FLOOR:
        addBlockBackground(int(bx), int(by));
        if (user)
            addUserFloor(c, r, bx, by);
        else
            addFloorPieces(c, bx, by);
        break;
    case BLOCK_AIR:
        addBlockBackground(int(bx), int(by));
        break;
    case BLOCK_FIRE:
        addBlockBackground(int(bx), int(by));
        if (t_sprite* s = addImage(&bankFire, c % 2, bx, by + 4, 2))
            s->setCornerColors(0xFF0000, 0xFF0000, 0xFFFF00, 0xFFFF00);
        if (t_sprite* s = addImage(&bankMisc, MISC_FIRE_GLOW, bx, by + 22, 2))
            s->setCornerColors(0xFFC0C0, 0xFFC0C0, 0xFFFFFF, 0xFFFFFF);
        break;
    case BLOCK_ROCK_RIGHT_EDGE:
        if (user) {
            // A user right edge is the same kind as a left edge, flipped, shifted 8 right and
            // raised by 8.
            addKind(TILE_WALL_EDGE, bx + 8, by - 8, 1);
        } else {
            addImage(room.bank, BANK_WALL_EDGE, bx + 8, by);
            // In the warehouse slot the dark strip is wider and shorter than in other slots.
            if (slot == SLOT_WAREHOUSE)
                addRect(bx + 16, by, 4, 48);
            else
                addRect(bx + 8, by, 2, 64);
        }
        break;
    case BLOCK_ROCK_LEFT_EDGE:
    case BLOCK_WALL:
        if (user) {
            addKind(TILE_WALL_EDGE, bx, by - 8);
        } else {
            addImage(room.bank, BANK_WALL_EDGE, bx, by);
            if (slot == SLOT_WAREHOUSE)
                addRect(bx - 1, by, 4, 48);
            else
                addRect(bx + 8, by, 2, 64);
        }
        break;
    case BLOCK_SHOP:
        addBlockBackground(int(bx), int(by));
        addImage(&bankMisc, MISC_SHOP_FRAME, bx - 16, by);
        if (user)
            addKind(TILE_GROUND, bx, by + 24);
        else
            addFloorPieces(c, bx, by);
        // enter sets shopX to 0 for a room without a shop. A shop block gives 16c - 8, which is
        // never 0, so draw can test shopX to decide whether to draw the shop.
        room.shopX = int(bx) - 8;
        room.shopY = int(by) + 8;
        break;
    case BLOCK_LADDER_FOOT:
        addBlockBackground(int(bx), int(by));
        // A ladder foot has three rungs with a floor below them; a full ladder has four rungs; a
        // ladder top has a single rung at the bottom.
        for (int k = 0; k < 3; k++) {
            if (user)
                addKind(TILE_LADDER, bx, by + 8 * k);
            else
                addImage(&bankMisc, MISC_LADDER_RUNG, bx, by + 8 * k);
        }
        if (user)
            addKind(TILE_GROUND, bx, by + 24);
        else
            addFloorPieces(c, bx, by);
        break;
    case BLOCK_LADDER:
        addBlockBackground(int(bx), int(by));
        for (int k = 0; k < 4; k++) {
            if (user)
                addKind(TILE_LADDER, bx, by + 8 * k);
            else
                addImage(&bankMisc, MISC_LADDER_RUNG, bx, by + 8 * k);
        }
        break;
    case BLOCK_LADDER_TOP:
        addBlockBackground(int(bx), int(by));
        if (user)
            addKind(TILE_FALLING_PLATFORM, bx, by + 24);
        else
            addImage(&bankMisc, MISC_LADDER_RUNG, bx, by + 24);
        break;
    default:  // rock, code 4, plain wall and codes 128..255 draw nothing
        break;
    }
}

// A shadow under a ceiling, floor or ladder. Built-in tilesets always cast the tall one.
void addShadow(float bx, float by, bool user, int style)
{
    // A user style of 2 or more casts no shadow, and style 1 casts the short 8-pixel shadow.
    if (user && style >= 2)
        return;
    addRect(bx, by, 32, user && style == 1 ? 8 : 16);
}

void addDecorations(int c, int r)
{
    const float bx = float(16 * c), by = float(32 * r);
    const bool user = room.customTileset != 0;
    // Shadow styles are kept per slot, one for each of the three shadow cases below.
    const uint8_t* styles = customTileset.slotStyles[slotOfRoom()];
    const int x = 2 * c, top = 4 * r;
    const auto cell = [](int i, int j) { return room.getCell(i, j); };
    // A ceiling is an open cell with two solid cells above it, which belong to the block above.
    if (r >= 1 && cell(x, top) == 0 && cell(x, top - 1) == 1 && cell(x, top - 2) == 1) {
        if (user)
            addKind(TILE_CEILING, bx, by - 8);
        else
            addImage(room.bank, BANK_CEILING_EDGE, bx, by - 8);
        addShadow(bx, by, user, styles[0]);
    }
    // A thin overhang has only one solid cell above the open cell.
    if (r >= 2 && cell(x, top) == 0 && cell(x, top - 1) == 1 && cell(x, top - 2) != 1)
        addShadow(bx, by, user, styles[1]);
    // Only user tilesets cast a shadow under a ladder end.
    if (user && r >= 2 && cell(x, top) == 0 && cell(x, top - 1) == 2 && cell(x, top - 2) != 1)
        addShadow(bx, by, user, styles[2]);
    // Corner pieces exist only for built-in tilesets and block rows 0 to 4.
    if (user || r > 4)
        return;
    // R is the bottom cell row of the block.
    const int R = 4 * r + 3;
    // A right-hand corner needs solid cells around the next cell column. Its shape is chosen by
    // whether the cell to the lower right is open, or whether the upper right is open while the
    // lower right is solid.
    if (c < 15 && cell(x + 1, R) == 1 && cell(x + 1, R - 1) == 1 && cell(x + 2, R) == 1 && cell(x + 1, R + 1) == 1) {
        if (cell(x + 2, R + 1) == 0)
            addImage(room.bank, BANK_CORNER_FIRST, bx + 8, by + 24);
        if (cell(x + 2, R - 1) == 0 && cell(x + 2, R + 1) == 1)
            addImage(room.bank, BANK_CORNER_FIRST + 2, bx + 8, by + 24);
    }
    if (c > 0 && cell(x, R) == 1 && cell(x, R - 1) == 1 && cell(x - 1, R) == 1 && cell(x, R + 1) == 1) {
        if (cell(x - 1, R + 1) == 0)
            addImage(room.bank, BANK_CORNER_FIRST + 1, bx, by + 24);
        if (cell(x - 1, R - 1) == 0 && cell(x - 1, R + 1) == 1)
            addImage(room.bank, BANK_CORNER_FIRST + 3, bx, by + 24);
    }
}

void openCells(int fromColumn, int toColumn, int fromRow, int toRow)
{
    // Both ranges are inclusive, in cell coordinates.
    for (int i = fromColumn; i <= toColumn; i++)
        for (int j = fromRow; j <= toRow; j++)
            room.setCell(i, j, 0);
}

// The story map's two hidden passages: open to walk through, drawn as solid wall.
void openHiddenPassages()
{
    if (!worldLinks.storyMap || !worldLinks.storyMap())
        return;
    if (room.roomX == 5 && room.roomY == 6) {
        openCells(14, 15, 20, 21);
        openCells(16, 17, 20, 23);
    } else if (room.roomX == 9 && room.roomY == 6) {
        openCells(14, 15, 16, 17);
        openCells(16, 17, 16, 23);
    }
}

// The shop door: misc image 84 without its top 2 x shopDoor pixel rows.
t_img shopDoorImage;

void drawShop()
{
    const float dt = frameTime.dt;
    // The door value moves at 20 units per second, rising toward about 14 while opening and
    // falling to 0 while closing.
    if (room.shopOpening) {
        if (room.shopDoor < 14)
            room.shopDoor += 20 * dt;
    } else {
        room.shopDoor -= 20 * dt;
        if (room.shopDoor < 0)
            room.shopDoor = 0;
    }
    t_sprite s;
    s.reset();
    if (const t_img* door = s.setImage(&bankMisc, MISC_SHOP_DOOR)) {
        const int height = door->bottom - door->top;
        // Twice the door value gives the pixel rows cut from the top. For example, 5 cuts 10 rows,
        // and vTop moves down by the same share so the image is cropped rather than squeezed.
        int cut = int(2 * room.shopDoor);
        cut = cut < 0 ? 0 : cut > height ? height : cut;
        // A copy is kept in shopDoorImage because the sprite keeps a pointer to it.
        shopDoorImage = *door;
        if (height > 0) {
            const float dv = (door->vBottom - door->vTop) / float(height);
            shopDoorImage.vTop = door->vTop + float(cut) * dv;
            shopDoorImage.top = door->top + cut;
        }
        s.imgChosen = &shopDoorImage;
        s.setSize(float(door->right - door->left), float(height - cut));
        s.setPosition(float(room.shopX), float(room.shopY));
        // A fully open door draws nothing.
        if (cut < height)
            drawSprite(s, 1);
    }
    t_sprite black;
    black.reset();
    black.setSize(32, 4);
    black.setColor(0);
    black.setPosition(float(room.shopX), float(room.shopY));
    drawSprite(black);
    if (!room.shopPrice)
        return;
    const bool owned = playerOwnsItem(room.itemId) != 0;
    // The sign blinks only while the item is not owned; once owned it is drawn dimmed grey.
    const bool lit = !owned && tools.blink(0.5f, 0.5f);
    t_sprite sign;
    sign.reset();
    sign.setImage(&bankMisc, room.finalRoom ? (lit ? MISC_FINAL_SIGN_LIT : MISC_FINAL_SIGN)
                                            : (lit ? MISC_SHOP_SIGN_LIT : MISC_SHOP_SIGN));
    if (owned)
        sign.setColor(0x808080);
    sign.setPosition(float(room.shopX), float(room.shopY - 8));
    drawSprite(sign);
}

// Control legend of the story map's first room: legend_texts.txt, six labels of five languages.
static_assert(sizeof legendTextTable / sizeof legendTextTable[0] == 6 * 5);
const int legendPlaces[6][2] = {{48, 27}, {48, 37}, {120, 27}, {120, 37}, {216, 27}, {216, 37}};

void drawLegend()
{
    if ((worldLinks.editorActive && worldLinks.editorActive()) || room.roomX != 7 || room.roomY != 3 ||
        !worldLinks.storyMap || !worldLinks.storyMap())
        return;
    t_sprite s;
    s.reset();
    s.setSize(512, 64);
    s.setColor(0);
    s.setPosition(0, 24);
    drawSprite(s);
    t_sprite legend;
    legend.reset();
    legend.setImage(&bankMisc, MISC_LEGEND);
    legend.setScale(2);
    legend.setPosition(6, 24);
    drawSprite(legend);
    // A language outside 0 to 4 falls back to 0. Label i of language l is entry i * 5 + l.
    const int lang = language >= 0 && language < 5 ? language : 0;
    for (int i = 0; i < 6; i++)
        drawText(legendTextTable[i * 5 + lang], legendPlaces[i][0], legendPlaces[i][1], 0, 0xFFFFFF, 0);
}

} // namespace

void addBlockBackground(int x, int y)
{
    const int slot = slotOfRoom();
    if (room.customTileset) {
        // The custom bank's last two images are the BACKGROUND kind's halves; they were copied to
        // the same places of a slot the tileset was applied to.
        const int halves = customBankImageCount;
        // The halves are used only when the bank really has that many images.
        if (halves >= 2 && halves <= room.bank->images.count)
            addImage(room.bank, x % 32 == 0 ? halves - 2 : halves - 1, float(x), float(y), 2);
        return;
    }
    // The dark and warehouse slots get a translucent black rectangle instead of a picture.
    if (slot == SLOT_DARK || slot == SLOT_WAREHOUSE) {
        addRect(float(x), float(y), 32, 64, 0.25f);
        return;
    }
    // Two misc pieces, stacked 16 pixels apart.
    addImage(&bankMisc, MISC_BACKGROUND, float(x), float(y));
    addImage(&bankMisc, MISC_BACKGROUND, float(x), float(y + 16));
}

void t_room::buildSprites()
{
    // The list is marked valid and emptied before anything is added, so a missing bank leaves it
    // empty but valid.
    roomSpritesValid = 1;
    spriteCount = 0;
    if (!bank)
        return;
    // The corridor slot has no wall tiles. Other slots tile the room with 32-pixel wall images
    // from x 0 to 224 and y 0 to 160, at scale 2 for user banks.
    if (slotOfRoom() != SLOT_CORRIDOR)
        for (int x = 0; x <= 224; x += 32)
            for (int y = 0; y <= 160; y += 32)
                addImage(bank, BANK_WALL, float(x), float(y), customTileset ? 2 : 1);
    for (int c = 0; c < ROOM_BLOCKS_X; c++)
        for (int r = 0; r < ROOM_BLOCKS_Y; r++)
            addBlock(c, r);
    // Decorations come after all the blocks, so they sit later in the list and draw on top.
    for (int c = 0; c < ROOM_BLOCKS_X; c++)
        for (int r = 0; r < ROOM_BLOCKS_Y; r++)
            addDecorations(c, r);
    // The passages open after the decorations, so the decorations still see those cells as solid.
    openHiddenPassages();
}

void t_room::draw(int noMusic)
{
    if (!roomSpritesValid)
        buildSprites();
    const int slot = slotOfRoom();
    if (!noMusic) {
        // Music 1 is requested first; slot 1, or slots 5 and 6, then also request music 2 or 3.
        soundManager.requestMusic(1, 1, 1);
        if (slot == SLOT_DARK)
            soundManager.requestMusic(2, 1, 1);
        else if (slot == 5 || slot == SLOT_CORRIDOR)
            soundManager.requestMusic(3, 1, 1);
    }
    if (slot == SLOT_CORRIDOR)
        drawStarfield();
    if (worldLinks.animateFire)
        worldLinks.animateFire();
    // A dark room skips the whole sprite list.
    const bool dark = slot == SLOT_DARK && !(worldLinks.playerHasItem && worldLinks.playerHasItem(ITEM_NIGHT_VISION));
    if (!dark) {
        bool fire = false;
        for (int i = 0; i < spriteCount; i++) {
            drawSprite(sprites[i]);
            // If any fire sprite is drawn, the fire flag hook is called once after the loop.
            fire |= sprites[i].bank == &bankFire;
        }
        if (fire && worldLinks.setFireFlag)
            worldLinks.setFireFlag();
    }
    // The corridor slot draws bank image 0 at scale 2 over the list.
    if (slot == SLOT_CORRIDOR && bank) {
        t_sprite s;
        s.reset();
        s.setImage(bank, 0);
        s.setScale(2);
        s.setPosition(0, 24);
        drawSprite(s);
    }
    if (shopX != 0)
        drawShop();
    else
        shopOpening = 0;
    drawLegend();
}
