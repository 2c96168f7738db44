// The "MAP_", "BACK" and "CHAR" readers over memory files holding player-made bytes. The first
// byte picks the reader (and, for characters, the second the frame mask and first frame); the
// rest is the file. The pictures these formats fill are made in memory, the same shapes the game's
// banks have, so that every pixel write lands somewhere real.

#include "engine/files/file.h"
#include "engine/memory/memory.h"
#include "engine/render/gl_backend.h"
#include "engine/render/image_bank.h"
#include "game/core/app_globals.h"
#include "game/core/bank_pictures.h"
#include "game/core/image_banks.h"
#include "game/world/character.h"
#include "game/world/content_storage.h"
#include "game/world/map.h"
#include "game/world/tileset.h"
#include "fuzz/world/picture_banks.h"

#include <cstdint>
#include <cstring>

namespace {

const uint8_t* input = nullptr;
size_t inputSize = 0;

bool memoryCloudRead(const char*, tv_file& file)
{
    if (inputSize < 1)
        return false;
    void* block = memAlloc(int(inputSize), "fuzz map", 0);
    std::memcpy(block, input, inputSize);
    file.openForRead(block, int(inputSize));
    file.owns = 1;
    return true;
}

bool setUp()
{
    setGlBackend(&glBackendRecorder);
    makePictureBank(bankCharacters, 5, 4);
    makePictureBank(bankCharSelection, 1, 1);
    makePictureBank(bankCustomBackground, 1, 10);
    customBankImageCount = 10;
    for (t_idb& b : bankBackgrounds)
        makePictureBank(b, 1, 12);
    contentStorage = offlineContentStorage();
    contentStorage.cloudRead = memoryCloudRead;
    return true;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const bool ready = setUp();
    (void)ready;
    if (size < 2)
        return 0;
    const int mode = data[0] % 6;
    const int extra = data[1];
    input = data + 2;
    inputSize = size - 2;
    // A slot left applied would be reloaded from its image file on the next map load; the made-up
    // banks have none.
    std::memset(customTilesetSlots, 0, sizeof customTilesetSlots);

    if (mode <= 1) {
        worldMap.load("maps/fuzz.map", 1, mode);
        return 0;
    }
    if (mode == 5) {
        // A map the check passes is one the load reads whole: the saved game relies on it.
        if (t_map::check("maps/fuzz.map", 1) && !worldMap.load("maps/fuzz.map", 1, 0))
            __builtin_trap();
        return 0;
    }
    tv_file file;
    file.openForRead(const_cast<uint8_t*>(input), int(inputSize));
    if (mode <= 3)
        customTileset.read(file, mode == 3);
    else
        currentCharacter.read(file, extra, extra % 150 - 3);
    file.close();
    return 0;
}
