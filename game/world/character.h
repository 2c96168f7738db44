#pragma once
// Characters (hero skins): seven 16 x 16 frames kept in the hero picture (texture 4 of the
// characters bank), the header of the current character, the list the selection screen offers
// (one frame of each shown in the character selection picture), and the "CHAR" block format.

#include <cstdint>

class tv_file;

constexpr int CHARACTER_LIST_MAX = 143;
constexpr int CHARACTER_FILE_VERSION = 1;
constexpr int HERO_FRAMES = 7;
constexpr int FRAME_SIZE = 16;
constexpr int CHARACTER_SLOTS = 3;
constexpr int SELECTION_FRAME = -1;  // setPixel's frame for the selection picture itself

struct t_character {
    char title[32];
    char description[256];
    int32_t publishedId;
    int32_t adultContent;
    int32_t count;
    char titles[CHARACTER_LIST_MAX][32];
    char descriptions[CHARACTER_LIST_MAX][256];
    char fileNames[CHARACTER_LIST_MAX][64];
    int32_t workshopReady;

    t_character();

    void setPixel(int x, int y, int frame, uint32_t value);
    uint32_t getPixel(int x, int y, int frame) const;
    void refreshTextures();
    static uint32_t swapRedBlue(uint32_t value);
    void backupPixels();
    void restorePixels();
    void storeSlot(int slot);
    void loadSlot(int slot);
    void clear();

    int read(tv_file& file, int frameMask, int firstFrame);
    int write(tv_file& file);
    int load(const char* name, int source, int frameMask, int firstFrame);
    int save(const char* name);
    void scanList(int source);
    const char* savePreview();
};

extern t_character currentCharacter;

// Top-left pixel of a frame in the hero picture: twelve frames per 20-pixel column.
inline int frameLeft(int frame) { return 2 + 20 * (frame / 12); }
inline int frameTop(int frame) { return 2 + 20 * (frame % 12); }
