/*
 * Turns item ids into a picture index and uses it to look up names and descriptions in
 * per-language tables. The stat pickups 25..32 resolve to the PROTECTION and BATTERY pictures, so
 * they show those items' texts. A language setting outside 0..LANGUAGES-1 reads as language 0.
 */
#include "game/actors/items.h"

#include "game/actors/item_alt_descriptions_table.h"
#include "game/actors/item_descriptions_table.h"
#include "game/actors/item_names_table.h"
#include "game/core/settings.h"

// Names by language × 24 + picture index; descriptions by picture index × 5 + language.
static_assert(sizeof itemNameTable / sizeof itemNameTable[0] == ITEM_COUNT * LANGUAGES);
static_assert(sizeof itemDescriptionTable / sizeof itemDescriptionTable[0] == ITEM_COUNT * LANGUAGES);
static_assert(sizeof itemAltDescriptionTable / sizeof itemAltDescriptionTable[0] == ITEM_COUNT * LANGUAGES);

namespace {

int currentLanguage() { return language >= 0 && language < LANGUAGES ? language : 0; }

} // namespace

int itemPictureIndex(int itemId)
{
    if (itemId >= ITEM_PROTECTION_FIRST && itemId <= ITEM_PROTECTION_LAST)
        return ITEM_PROTECTION - 1;
    if (itemId >= ITEM_BATTERY_FIRST && itemId <= ITEM_BATTERY_LAST)
        return ITEM_BATTERY - 1;
    if (itemId >= 1 && itemId <= ITEM_COUNT)
        return itemId - 1;
    return -1;
}

const char* itemName(int itemId)
{
    const int j = itemPictureIndex(itemId);
    // Example: language 2, item 5 (picture 4) reads name entry 2 × 24 + 4 = 52.
    return j < 0 ? "" : itemNameTable[currentLanguage() * ITEM_COUNT + j];
}

const char* itemDescription(int itemId)
{
    const int j = itemPictureIndex(itemId);
    // The description tables are picture-major: item 5 in language 2 reads entry 4 × LANGUAGES +
    // 2.
    return j < 0 ? "" : itemDescriptionTable[j * LANGUAGES + currentLanguage()];
}

const char* itemAltDescription(int itemId)
{
    const int j = itemPictureIndex(itemId);
    return j < 0 ? "" : itemAltDescriptionTable[j * LANGUAGES + currentLanguage()];
}

const char* itemShownDescription(int itemId)
{
    const char* alt = itemAltDescription(itemId);
    // An empty alternative text falls back to the description. An unknown id gives empty texts
    // from both lookups.
    return alt[0] ? alt : itemDescription(itemId);
}
