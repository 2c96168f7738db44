/*
 * Keeps the current character's pixels in bank pictures rather than in the record: the seven
 * frames live in texture 4 of the characters bank and the selection cells in texture 0 of the
 * character selection bank. setPixel and getPixel turn frame coordinates into picture indices
 * through framePixel and quietly drop anything outside the picture or when a bank picture is not
 * available. refreshTextures must follow edits for the GL textures to show them. backupPixels,
 * restorePixels and the three slots keep frames and header aside around operations that overwrite
 * them.
 */
#include "game/world/character.h"

#include "game/core/bank_pictures.h"
#include "game/core/image_banks.h"

#include <cstring>

t_character currentCharacter;

namespace {

struct CharacterSlot {
    t_character record;
    uint8_t picture[PICTURE_BYTES];
};

// Each slot holds a byte copy of the record plus the whole 256 x 256 hero picture, not only the
// seven frames.
CharacterSlot slots[CHARACTER_SLOTS];
// One 16 x 16 copy per hero frame, shared by every t_character because it lives at file level.
uint32_t frameBackup[HERO_FRAMES][FRAME_SIZE * FRAME_SIZE];

uint32_t* heroPicture() { return bankPicture(bankCharacters, 4); }
uint32_t* selectionPicture() { return bankPicture(bankCharSelection, 0); }

// Index of a frame pixel in the hero picture, or -1 when it lies outside the picture.
int framePixel(int x, int y, int frame)
{
    if (frame < 0 || x < 0 || y < 0 || x >= FRAME_SIZE || y >= FRAME_SIZE)
        return -1;
    // Example: frame 6 starts at (2, 122), so its pixel (3, 4) is index 126 * 256 + 5 = 32261.
    const int px = frameLeft(frame) + x, py = frameTop(frame) + y;
    if (px >= PICTURE_SIZE || py >= PICTURE_SIZE)
        return -1;
    return py * PICTURE_SIZE + px;
}

} // namespace

// The record holds only plain arrays and integers, so zeroed bytes give empty strings, a zero
// count and every flag off.
t_character::t_character() { std::memset(static_cast<void*>(this), 0, sizeof *this); }

void t_character::setPixel(int x, int y, int frame, uint32_t value)
{
    // For the selection picture x and y are coordinates across the whole picture, only clipped to
    // 0..255.
    if (frame == SELECTION_FRAME) {
        uint32_t* picture = selectionPicture();
        if (picture && x >= 0 && y >= 0 && x < PICTURE_SIZE && y < PICTURE_SIZE)
            picture[y * PICTURE_SIZE + x] = value;
        return;
    }
    // The last hero frame is only five rows high.
    if (frame == HERO_FRAMES - 1 && y > 4)
        return;
    uint32_t* picture = heroPicture();
    const int i = framePixel(x, y, frame);
    if (picture && i >= 0)
        picture[i] = value;
}

uint32_t t_character::getPixel(int x, int y, int frame) const
{
    const uint32_t* picture = heroPicture();
    const int i = framePixel(x, y, frame);
    // A missing picture or an outside pixel reads as 0.
    return picture && i >= 0 ? picture[i] : 0;
}

void t_character::refreshTextures()
{
    uploadBankPicture(bankCharacters, 4);
    uploadBankPicture(bankCharSelection, 0);
}

uint32_t t_character::swapRedBlue(uint32_t value) { return swapRedBlueOf(value); }

void t_character::backupPixels()
{
    // Reads all sixteen rows of the last frame, though restorePixels' setPixel writes back only
    // its first five.
    for (int f = 0; f < HERO_FRAMES; f++)
        for (int y = 0; y < FRAME_SIZE; y++)
            for (int x = 0; x < FRAME_SIZE; x++)
                frameBackup[f][y * FRAME_SIZE + x] = getPixel(x, y, f);
}

void t_character::restorePixels()
{
    for (int f = 0; f < HERO_FRAMES; f++)
        for (int y = 0; y < FRAME_SIZE; y++)
            for (int x = 0; x < FRAME_SIZE; x++)
                setPixel(x, y, f, frameBackup[f][y * FRAME_SIZE + x]);
}

void t_character::storeSlot(int slot)
{
    if (slot < 0 || slot >= CHARACTER_SLOTS)
        return;
    std::memcpy(static_cast<void*>(&slots[slot].record), this, sizeof *this);
    // Without a hero picture the slot keeps whatever picture it held before.
    if (const uint32_t* picture = heroPicture())
        std::memcpy(slots[slot].picture, picture, PICTURE_BYTES);
}

void t_character::loadSlot(int slot)
{
    if (slot < 0 || slot >= CHARACTER_SLOTS)
        return;
    std::memcpy(static_cast<void*>(this), &slots[slot].record, sizeof *this);
    if (uint32_t* picture = heroPicture())
        std::memcpy(picture, slots[slot].picture, PICTURE_BYTES);
    // Uploads both pictures so the GL textures show the loaded slot.
    refreshTextures();
}

void t_character::clear()
{
    // framePixel never returns -1 here: frames 0..6 all lie inside the picture. All sixteen rows
    // are cleared, the last frame's included, and without a picture only the header is reset.
    if (uint32_t* picture = heroPicture())
        for (int f = 0; f < HERO_FRAMES; f++)
            for (int y = 0; y < FRAME_SIZE; y++)
                for (int x = 0; x < FRAME_SIZE; x++)
                    picture[framePixel(x, y, f)] = 0;
    title[0] = 0;
    description[0] = 0;
    publishedId = 0;
    refreshTextures();
}
