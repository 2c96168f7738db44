#include "game/core/image_banks.h"

#include "engine/memory/fatal.h"
#include "engine/render/idb_prefetch.h"
#include "engine/render/texture_atlas.h"
#include "game/core/app_globals.h"
#include "game/core/interface_texts.h"
#include "game/core/persona_name.h"
#include "game/core/settings.h"
#include "game/core/sprite_recorder.h"

#include <cstring>
#include <exception>

t_idb bankMisc;
t_idb bankBoss;
t_idb bankCover;
t_idb bankEditor;
t_idb bankFire;
t_idb bankCharacters;
t_idb bankCharSelection;
t_idb bankLeaderboard;
t_idb bankTwitch;
t_idb bankComic;
t_idb bankLanguageComic;
t_idb bankBackgrounds[BACKGROUND_BANKS];
t_idb bankCustomBackground;

unsigned char heroLoadedPictures[4][HERO_PICTURE_BYTES];

const char* const backgroundBankFiles[BACKGROUND_BANKS] = {
    "image/back_center.idb", "image/back_pipes.idb",  "image/back_hexagons.idb", "image/back_tetris.idb",
    "image/back_plants.idb", "image/back_panels.idb", "image/back_pasillo.idb",  "image/back_nursery.idb",
    "image/back_wip.idb",    "image/back_warehouse.idb"};

namespace {

struct BankEntry {
    t_idb* bank;
    const char* file;  // null: the language comic, chosen by the language
    int keep;          // pixels stay in memory: edited or animated at run time
    int smooth;
    int atlas;         // drawn in play: shares the play atlas pages, so a play frame batches
    int later;         // only the comic viewer shows it: inflated and uploaded when first drawn
};

// The loading order, which is also the order the display-list stream numbers the banks by.
constexpr int BANK_COUNT = 11 + BACKGROUND_BANKS + 1;
BankEntry bankTable[BANK_COUNT];

void buildBankTable()
{
    int n = 0;
    bankTable[n++] = {&bankMisc, "image/misc.idb", 0, 0, 1, 0};
    bankTable[n++] = {&bankBoss, "image/boss.idb", 0, 0, 1, 0};
    bankTable[n++] = {&bankCover, "image/tapa.idb", 0, 0, 0, 0};
    bankTable[n++] = {&bankEditor, "image/editor.idb", 0, 0, 0, 0};
    bankTable[n++] = {&bankFire, "image/fire.idb", 1, 0, 1, 0};
    bankTable[n++] = {&bankCharacters, "image/characters.idb", 1, 0, 1, 0};
    bankTable[n++] = {&bankCharSelection, "image/char_selection.idb", 1, 0, 0, 0};
    bankTable[n++] = {&bankLeaderboard, "image/leaderboard1.idb", 0, 0, 0, 0};
    bankTable[n++] = {&bankTwitch, "image/twitch.idb", 0, 0, 1, 0};
    bankTable[n++] = {&bankComic, "image/comic.idb", 0, 1, 0, 1};
    bankTable[n++] = {&bankLanguageComic, nullptr, 0, 1, 0, 1};
    for (int i = 0; i < BACKGROUND_BANKS; i++)
        bankTable[n++] = {&bankBackgrounds[i], backgroundBankFiles[i], 1, 0, 1, 0};
    bankTable[n++] = {&bankCustomBackground, "image/back_custom.idb", 1, 0, 1, 0};
}

// Gathers the play banks' textures into the atlas while the banks load; a load that stops with a
// fatal error leaves nothing half gathered behind.
struct AtlasGathering {
    AtlasGathering() { beginTextureAtlas(); }
    ~AtlasGathering()
    {
        atlasTextures = 0;
        if (std::uncaught_exceptions() > 0)
            forgetTextureAtlas();
    }
    AtlasGathering(const AtlasGathering&) = delete;
    AtlasGathering& operator=(const AtlasGathering&) = delete;
};

const char* fileOf(const BankEntry& e) { return e.file ? e.file : languageComicFile(language); }

[[noreturn]] void badBank(const char* file, const char* what)
{
    fatalErrorFormat("image bank %s: %s", file, what);
}

bool texturesAre(const t_idb& bank, int count, int width, int minHeight)
{
    if (bank.textures.count < count)
        return false;
    for (int i = 0; i < count; i++) {
        const t_texture& t = bank.textures.list[i];
        if (!t.pixels || t.bytesPerPixel != 4 || t.width != width || t.height < minHeight)
            return false;
    }
    return true;
}

// The start-up code below reads these banks' pixels and images directly; a bank that does not
// have the shape it relies on must stop the program here rather than be read out of bounds.
void checkBankShapes()
{
    if (!texturesAre(bankCharacters, 4, 256, 256))
        badBank("image/characters.idb", "needs four 256 x 256 RGBA textures");
    if (!texturesAre(bankFire, 1, 256, 48))
        badBank("image/fire.idb", "needs an RGBA first texture 256 pixels wide and at least 48 high");
    if (bankCustomBackground.images.count < 7)
        badBank("image/back_custom.idb", "needs at least 7 images");
}

void splitCustomBackgroundBlock()
{
    const int n = bankCustomBackground.images.count;
    customBankImageCount = n;
    t_img* images = bankCustomBackground.images.list;
    const t_img& block = images[4];
    const float h = (block.uRight - block.uLeft) * 0.5f;
    t_img& left = images[n - 2];
    t_img& right = images[n - 1];
    left.left = block.left;
    left.right = block.left + 16;
    left.top = block.top;
    left.bottom = block.bottom;
    left.uLeft = block.uLeft;
    left.uRight = block.uLeft + h;
    left.vTop = block.vTop;
    left.vBottom = block.vBottom;
    right.left = block.left + 16;
    right.right = block.left + 32;
    right.top = block.top;
    right.bottom = block.bottom;
    right.uLeft = block.uLeft + h;
    right.uRight = block.uLeft + 2 * h;
    right.vTop = block.vTop;
    right.vBottom = block.vBottom;
}

void copyHeroPictures()
{
    for (int i = 0; i < 4; i++)
        std::memcpy(heroLoadedPictures[i], bankCharacters.textures.list[i].pixels, HERO_PICTURE_BYTES);
}

} // namespace

const char* languageComicFile(int lang)
{
    return interfaceTextIn(ROW_LANGUAGE_COMIC_FILE, lang);
}

int loadImageBank(t_idb& bank, const char* fileName, int keepPixels)
{
    const int loaded = bank.loadFile(fileName, keepPixels, 0);
    spriteRecorder.registerIdb(&bank);
    return loaded;
}

void prefetchImageBanks()
{
    buildBankTable();
    const char* files[BANK_COUNT];
    int later[BANK_COUNT];
    for (int i = 0; i < BANK_COUNT; i++) {
        files[i] = fileOf(bankTable[i]);
        later[i] = bankTable[i].later;
    }
    prefetchIdbFiles(files, BANK_COUNT, later);
}

void loadImageBanks()
{
    // The room's sprites point at images of the banks read before.
    roomSpritesValid = 0;
    buildBankTable();
    smoothTextures = 0;
    spriteRecorder.clearIdbs();
    readPersonaName();
    AtlasGathering gathering;
    for (const BankEntry& e : bankTable) {
        smoothTextures = e.smooth;
        atlasTextures = e.atlas;
        texturesPackedUntilDrawn = e.later;
        if (!loadImageBank(*e.bank, fileOf(e), e.keep))
            badBank(fileOf(e), "cannot be read");
    }
    smoothTextures = 0;
    atlasTextures = 0;
    finishTextureAtlas();
    texturesPackedUntilDrawn = 0;
    endIdbPrefetch();
    checkBankShapes();
    splitCustomBackgroundBlock();
    copyHeroPictures();
}

void freeImageBanks()
{
    roomSpritesValid = 0;  // the room's sprites point at the images freed here
    for (const BankEntry& e : bankTable)
        if (e.bank)
            e.bank->free(1);
}

void reuploadImageBanks()
{
    // The old context took every texture name with it. Banks loaded without their pixels come
    // from their files again; the others are uploaded from the pixels kept in memory, because
    // those may have been edited (hero skin, applied tilesets) since they were read.
    forgetTextureAtlas();
    for (const BankEntry& e : bankTable)
        if (e.bank && !e.keep)
            e.bank->free(1);
    spriteRecorder.clearIdbs();
    AtlasGathering gathering;
    for (const BankEntry& e : bankTable) {
        atlasTextures = e.atlas;
        if (e.keep) {
            e.bank->uploadTextures(1);
            spriteRecorder.registerIdb(e.bank);
            continue;
        }
        smoothTextures = e.smooth;
        texturesPackedUntilDrawn = e.later;
        if (!loadImageBank(*e.bank, fileOf(e), 0))
            badBank(fileOf(e), "cannot be read");
    }
    smoothTextures = 0;
    atlasTextures = 0;
    finishTextureAtlas();
    texturesPackedUntilDrawn = 0;
    endIdbPrefetch();
}

void reloadLanguageComic()
{
    smoothTextures = 1;
    texturesPackedUntilDrawn = 1;
    bankLanguageComic.free(1);
    if (!bankLanguageComic.loadFile(languageComicFile(language), 0, 0))
        badBank(languageComicFile(language), "cannot be read");
    spriteRecorder.registerIdb(&bankLanguageComic);
    smoothTextures = 0;
    texturesPackedUntilDrawn = 0;
}
