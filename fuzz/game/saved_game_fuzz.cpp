// The saved game in the cloud with any bytes: loading it either fails and leaves the run as it
// was (hero, room, world, kill ring, clocks), or puts the player in a room of the world with a kill
// ring in range. The world is a blank map beside the program and a blank custom map in the cloud;
// the pictures are made in memory.
#include "engine/memory/fatal_test_hook.h"
#include "engine/memory/memory.h"
#include "engine/render/gl_backend.h"
#include "engine/render/image_bank.h"
#include "engine/render/viewport.h"
#include "engine/steam/gaming.h"
#include "game/actors/mob.h"
#include "game/actors/player.h"
#include "game/core/app_globals.h"
#include "game/core/game.h"
#include "game/core/image_banks.h"
#include "game/core/bank_pictures.h"
#include "game/world/map.h"
#include "game/world/room.h"
#include "steamworks/client.h"
#include "steamworks/disk_files.h"
#include "steamworks/steam_api.h"
#include "fuzz/world/picture_banks.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {

const char kSave[] = "lumabrook.sav";
std::string savePath;
t_player startPlayer;
t_room startRoom;

// Where the client's cloud keeps the saved game: the stored file whose header names it.
std::string storedPath()
{
    if (!SteamRemoteStorage()->FileWrite(kSave, "x", 1))
        __builtin_trap();
    const std::string folder = steamlocal::client()->cloud.folder();
    for (const std::string& file : steamlocal::listFolder(folder)) {
        std::string head;
        if (steamlocal::readFileHead(folder + "/" + file, head, 6 + sizeof kSave - 1, nullptr) &&
            head.compare(6, std::string::npos, kSave) == 0)
            return folder + "/" + file;
    }
    __builtin_trap();
}

bool setUp()
{
    const char* base = std::getenv("LUMA_STEAM_ROOT");
    const std::string root = std::string(base ? base : "/tmp/luma-fuzz-steam") + "/save-" + std::to_string(getpid());
    steamlocal::removeTree(root);
    steamlocal::makeFolders(root);
    setenv("LUMA_STEAM_ROOT", root.c_str(), 1);
    setenv("LUMA_STEAM_USER", "fuzz", 1);
    if (!SteamAPI_Init())
        __builtin_trap();
    gaming.waitMs = [](int) {};
    setGlBackend(&glBackendRecorder);
    viewport.set(0, 0, 256, 192);  // the game's screen, as its window sets it up
    makePictureBank(bankCharacters, 5, 4);
    makePictureBank(bankCharSelection, 1, 1);
    makePictureBank(bankCustomBackground, 1, 10);
    customBankImageCount = 10;
    for (t_idb& b : bankBackgrounds)
        makePictureBank(b, 1, 12);
    worldMap.clear();
    mkdir("data", 0755);
    if (!worldMap.save("data/map.dat", 0) || !worldMap.save("fuzz.map", 1))
        __builtin_trap();
    savePath = storedPath();
    startPlayer = player;
    startRoom = currentRoom;
    return true;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const bool ready = setUp();
    (void)ready;
    // A fatal error is a finding; its text goes out first (the unwinding may end in another).
    setFatalErrorHook([](const char* text) {
        std::fprintf(stderr, "fatal error on a saved game: %s\n", text);
        throw FatalErrorThrown{text};
    });
    // The stored file: "LBC1", the name's length and the name, then the saved game's bytes.
    std::string stored = std::string("LBC1") + char(sizeof kSave - 1) + char(0) + kSave;
    stored.append(reinterpret_cast<const char*>(data), size);
    FILE* f = std::fopen(savePath.c_str(), "wb");
    if (!f)
        return 0;
    std::fwrite(stored.data(), 1, stored.size(), f);
    std::fclose(f);

    player = startPlayer;
    currentRoom = startRoom;
    const t_player before = player;
    static t_map mapBefore;
    mapBefore = worldMap;
    const t_killedMobs ringBefore = killedMobs;
    const int customBefore = customMap, playTimeBefore = game.playTime;
    int loaded = 0;
    try {
        loaded = game.loadGame(0);
    } catch (const FatalErrorThrown& e) {
        std::fprintf(stderr, "fatal error on a saved game: %s\n", e.text.c_str());
        __builtin_trap();
    }
    if (loaded) {
        if (currentRoom.roomX < 0 || currentRoom.roomX >= 16 || currentRoom.roomY < 0 || currentRoom.roomY >= 8 ||
            killedMobs.next < 0 || killedMobs.next >= KILLED_RING)
            __builtin_trap();
    } else if (player.hp != before.hp || player.cubes != before.cubes || player.x != before.x ||
               player.y != before.y || currentRoom.roomX != startRoom.roomX || currentRoom.roomY != startRoom.roomY ||
               std::memcmp(&mapBefore, &worldMap, sizeof worldMap) != 0 ||
               std::memcmp(&ringBefore, &killedMobs, sizeof killedMobs) != 0 || customMap != customBefore ||
               game.playTime != playTimeBefore) {
        __builtin_trap();  // a refused file leaves the run as it was
    }
    return 0;
}
