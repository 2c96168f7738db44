// What a friend's packets do to this game, and the answers it sends back.
#include "game/core/game.h"
#include "game/core/image_banks.h"
#include "game/world/character.h"
#include "game/troll/troll_link.h"
#include "game/troll/troll_links.h"
#include "game/core/sound_manager.h"
#include "game/core/bank_pictures.h"
#include "game/world/map.h"
#include "game/world/room.h"
#include "game/world/tileset.h"

#include <cstring>

namespace {

// Index byte, then the first 262,143 bytes of the picture.
unsigned char tilesetReply[TROLL_PICTURE_BYTES];

// Picture 4 of the character bank, read and written as the hero's picture. Each caller skips its
// work when this is null.
uint32_t* heroPicture() { return bankPicture(bankCharacters, 4); }

int editorOn() { return trollLinks.editorActive && trollLinks.editorActive(); }

} // namespace

// Refused while the editor is on. Otherwise it marks the hero skin as custom, overwrites the whole
// 262,144-byte picture and rebuilds the hero's textures; picture must hold that many bytes.
void t_troll::applyHeroPicture(const unsigned char* picture)
{
    uint32_t* hero = heroPicture();
    if (editorOn() || !picture || !hero)
        return;
    customHeroSkin = 1;
    std::memcpy(hero, picture, TROLL_PICTURE_BYTES);
    currentCharacter.refreshTextures();
}

// Does what applyHeroPicture does, but with no editor check and without marking the skin as
// custom.
void t_troll::replaceHeroPicture(const unsigned char* picture)
{
    uint32_t* hero = heroPicture();
    if (!picture || !hero)
        return;
    std::memcpy(hero, picture, TROLL_PICTURE_BYTES);
    currentCharacter.refreshTextures();
}

void t_troll::replyHero(uint64_t peer)
{
    if (const uint32_t* hero = heroPicture())
        send(int(t_trollPacketKind::HERO_REPLY), hero, TROLL_PICTURE_BYTES, peer);
}

void t_troll::replyTileset(uint64_t peer)
{
    int index;
    const uint32_t* picture = nullptr;
    // While the tileset tab is open, the custom slot and its picture are sent, whatever tileset
    // the room uses.
    if (trollLinks.tilesetEditorActive && trollLinks.tilesetEditorActive()) {
        index = CUSTOM_TILESET_SLOT;
        picture = bankPicture(bankCustomBackground, 0);
    } else {
        index = roomTilesetSlot(currentRoom.tilesetIndex);
        // Only slots flagged in customTilesetSlots send a picture. The others send just the index,
        // which the friend applies from its own banks.
        if (customTilesetSlots[index])
            picture = index == CUSTOM_TILESET_SLOT ? bankPicture(bankCustomBackground, 0)
                                                   : bankPicture(bankBackgrounds[index], 0);
    }
    if (!picture) {
        const unsigned char byte = (unsigned char)index;
        send(int(t_trollPacketKind::TILESET_INDEX), &byte, 1, peer);
        return;
    }
    tilesetReply[0] = (unsigned char)index;
    // The payload cap is one picture's size, so with the index byte in front, the picture's last
    // byte is dropped.
    std::memcpy(tilesetReply + 1, picture, TROLL_PICTURE_BYTES - 1);
    send(int(t_trollPacketKind::TILESET_PICTURE), tilesetReply, TROLL_PICTURE_BYTES, peer);
}

void t_troll::applyTileset(const unsigned char* data, int length, int withPicture)
{
    if (!data || length < 1 || editorOn())
        return;
    const int index = data[0];
    if (!(index < BACKGROUND_BANKS || index == CUSTOM_TILESET_SLOT))
        return;
    // An index-only reply must be exactly one byte long.
    if (!withPicture) {
        if (length == 1)
            customTileset.applyToBank(index, 0);
        return;
    }
    uint32_t* custom = bankPicture(bankCustomBackground, 0);
    if (length != TROLL_PICTURE_BYTES || !custom)
        return;
    // One byte of the picture made room for the index: the last byte keeps its value.
    std::memcpy(custom, data + 1, TROLL_PICTURE_BYTES - 1);
    if (index == CUSTOM_TILESET_SLOT)
        customTileset.upload();
    else
        customTileset.applyToBank(index, 1);
}

void t_troll::storeScreen(const unsigned char* data, int length)
{
    // A stream never outgrows the sender's 16 KiB buffer; anything larger is not a screen of ours.
    if (game.screen != SCREEN_TROLL || !data || length < 0 || length > TROLL_SCREEN_MAX)
        return;
    std::memcpy(trollScreenBuffer, data, size_t(length));
    // Length 0 is accepted and clears the stored screen, since length 0 means none.
    trollScreenLength = length;
}

void t_troll::showMessage(const unsigned char* data, int length)
{
    if (game.screen != SCREEN_PLAY || !data || length != TROLL_MESSAGE_BYTES)
        return;
    std::memcpy(receivedMessage, data, TROLL_MESSAGE_BYTES);
    // The forced terminator keeps strlen below inside the 32 bytes.
    receivedMessage[TROLL_MESSAGE_BYTES - 1] = 0;
    // The message shows for 4 seconds and starts its full width to the left of x 0, at 8 pixels
    // per character: 10 characters give -80.
    receivedMessageTimer = 4;
    receivedMessageX = -8.0f * float(std::strlen(receivedMessage));
    soundManager.playSfx(SFX_MENU_ACCEPT);
}
