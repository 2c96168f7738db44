#pragma once
// The item catalogue: ids 1..24 of the collectable items and 25..32 of the stat pickups that share
// the pictures of items 16 (PROTECTION) and 17 (BATTERY), with their names and descriptions.

constexpr int ITEM_COUNT = 24;
constexpr int ITEM_FLAGS = 32;

enum t_itemId {
    ITEM_MINE_DETECTOR = 1,
    ITEM_PIGGY_BANK = 2,
    ITEM_SNIPER = 3,
    ITEM_NIGHT_VISION = 4,
    ITEM_LEAF = 5,
    ITEM_URANIUM = 6,
    ITEM_UPGRADE_CIRCUIT = 7,
    ITEM_KNIFE = 8,
    ITEM_CALLBACK_BUTTON = 9,
    ITEM_SERVO_FEET = 10,
    ITEM_MULTITASKING = 11,
    ITEM_ACCESS_CARD_1 = 12,
    ITEM_ACCESS_CARD_2 = 13,
    ITEM_ACCESS_CARD_3 = 14,
    ITEM_ACCESS_CARD_4 = 15,
    ITEM_PROTECTION = 16,
    ITEM_BATTERY = 17,
    ITEM_MAP = 18,
    ITEM_FORCE_FIELD = 19,
    ITEM_TRANSPORT_CAPSULE = 20,
    ITEM_ATOMIC_POWER = 21,
    ITEM_MAGNET = 22,
    ITEM_TWIN_SHOT = 23,
    ITEM_FOUR_LEAF_CLOVER = 24,
    ITEM_PROTECTION_FIRST = 25,  // 25..28: +4 maximum HP each
    ITEM_PROTECTION_LAST = 28,
    ITEM_BATTERY_FIRST = 29,     // 29..32: +40 cube capacity each
    ITEM_BATTERY_LAST = 32,
};

// The picture index (0..23) of an item id: id - 1, but 15 for the PROTECTION pickups and 16 for
// the BATTERY pickups; -1 for an id outside 1..32. The picture is misc image 91 + index.
int itemPictureIndex(int itemId);
constexpr int ITEM_PICTURE_FIRST_IMAGE = 91;

// Texts in the current language; an empty text for an id outside 1..32.
const char* itemName(int itemId);
const char* itemDescription(int itemId);
const char* itemAltDescription(int itemId);
// The alternative description where it is not empty, else the description: what the shop and
// the room item's message show. The inventory shows the plain description table.
const char* itemShownDescription(int itemId);
