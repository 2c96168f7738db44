/*
 * Saves the run to one cloud file and loads it back. saveGame writes a fixed order of fields
 * between the tags "LUMA" and "luma" into a memory block and hands it to the cloud. A load runs
 * readSavedGame, which reads every field into a t_savedRun and checks its ranges and the map it
 * names. Only then does applySavedGame copy it into the map, player, room and kill ring. Fields
 * added by later versions are read only when the stored version is high enough, with defaults
 * otherwise.
 */
#include "game/core/game.h"

#include "engine/files/file.h"
#include "engine/memory/memory.h"
#include "engine/steam/gaming.h"
#include "engine/util/tools.h"
#include "game/actors/mob.h"
#include "game/actors/player.h"
#include "game/app/game_links.h"
#include "game/app/startup.h"
#include "game/core/settings.h"
#include "game/editor/editor.h"
#include "game/ui/twitch_friends.h"
#include "game/world/map.h"
#include "game/world/room.h"

#include <cstdio>
#include <cstring>

namespace {

constexpr const char* SAVE_NAME = "lumabrook.sav";
// readSavedRun accepts versions 0 up to this one; each field added must be written and read in the
// same place.
constexpr int SAVE_VERSION = 6;
constexpr int SAVE_BLOCK = 64 * 1024;
// Play time given to saves older than version 6, which did not store it.
constexpr int NO_PLAY_TIME = 1000000000;
constexpr int ROOM_PIXELS_X = 256;
constexpr int ROOM_PIXELS_Y = 192;
// Highest value extraWeapon may take in a saved game.
constexpr int EXTRA_WEAPON_KINDS = 6;

// Says in the start-up log why the saved game could not be loaded; false, for the load to return.
bool loadFailed(const char* why)
{
    char line[128];
    std::snprintf(line, sizeof line, "the saved game %s could not be loaded: %s", SAVE_NAME, why);
    logInit(line);
    return false;
}

// Writes one array of the kill ring; the order of the four calls in saveGame must match the reads
// in readSavedRun.
void writeRing(tv_file& f, const int32_t* values)
{
    for (int i = 0; i < KILLED_RING; i++)
        f.writeInt(values[i]);
}

// Reads that remember whether every byte was there: a short file is a failed load, not zeros.
struct t_saveReader {
    tv_file& f;
    // Drops to 0 at the first short read and stays 0; later reads return 0 and the caller checks
    // ok once.
    int ok = 1;
    int32_t i32()
    {
        int32_t v = 0;
        ok &= f.read(&v, 4) == 4;
        return v;
    }
    int8_t i8()
    {
        int8_t v = 0;
        ok &= f.read(&v, 1) == 1;
        return v;
    }
    void block(void* dest, int n) { ok &= f.read(dest, n) == n; }
};

// Everything a saved game holds, read and checked before any of it reaches the running game.
struct t_savedRun {
    int version;
    int hp, xp, cubes, roomX, roomY, x, y;
    int32_t stateFlags;
    uint8_t items[ITEM_FLAGS];
    uint8_t visited[16][8];
    t_killedMobs ring;
    // -1 keeps the world in memory (version 0), 0 is the story map, 1 is the map named in mapName.
    int customMap;
    char mapName[32];
    int extraWeapon, extraAmmo;
    // forceFieldHits is -1 when not stored, and hintShown 0 when not stored or false;
    // applySavedGame then keeps the running values.
    int forceFieldHits, hintShown;
    int32_t playTime;
};

bool inRange(int v, int low, int high) { return v >= low && v <= high; }

// Reads the whole file into run. False for anything short, unknown, out of range or not closed.
bool readSavedRun(tv_file& f, t_savedRun& run)
{
    t_saveReader r{f};
    if (!f.checkTag("LUMA"))
        return false;
    run.version = r.i32();
    // A version we do not know is a damaged file: its fields cannot be trusted.
    if (!r.ok || !inRange(run.version, 0, SAVE_VERSION))
        return false;
    run.hp = r.i8();
    // xp is stored as a byte and read unsigned, so 200 stays 200; hp is read signed, so a stored
    // 255 becomes -1 and fails the range check.
    run.xp = uint8_t(r.i8());
    run.cubes = r.i32();
    run.roomX = r.i8();
    run.roomY = r.i8();
    run.x = r.i32();
    run.y = r.i32();
    run.stateFlags = 0;
    // Before version 5 the flags read as 0 and are not applied; the running flags stay.
    if (run.version >= 5)
        run.stateFlags = r.i32();
    r.block(run.items, ITEM_FLAGS);
    r.block(run.visited, sizeof run.visited);
    run.ring.next = r.i32();
    r.block(run.ring.spawnX, sizeof run.ring.spawnX);
    r.block(run.ring.spawnY, sizeof run.ring.spawnY);
    r.block(run.ring.roomX, sizeof run.ring.roomX);
    r.block(run.ring.roomY, sizeof run.ring.roomY);
    run.customMap = -1;  // version 0: the world in memory stays
    run.mapName[0] = 0;
    if (run.version >= 1) {
        run.customMap = r.i8();
        if (run.customMap) {
            r.block(run.mapName, 32);
            // A name that fills all 32 bytes is cut to 31 so it always ends.
            run.mapName[31] = 0;
        }
    }
    run.extraWeapon = run.extraAmmo = 0;
    if (run.version >= 2) {
        run.extraWeapon = uint8_t(r.i8());
        run.extraAmmo = uint8_t(r.i8());
    }
    run.forceFieldHits = run.version >= 3 ? uint8_t(r.i8()) : -1;
    run.hintShown = run.version >= 4 ? uint8_t(r.i8()) : 0;
    run.playTime = run.version >= 6 ? r.i32() : NO_PLAY_TIME;
    // The closing tag must follow the last field at once, so a file with missing or extra bytes
    // fails.
    if (!r.ok || !f.checkTag("luma"))
        return false;

    // Values no run can reach: the hero alive within his maximum, inside the room, the counters
    // within their bounds.
    t_player stats{};
    // Maximum hp and cube capacity follow from the items, so a scratch player holding the saved
    // items gives the bounds; hp 0 fails as a dead hero.
    std::memcpy(stats.items, run.items, ITEM_FLAGS);
    stats.updateMaxStats();
    if (!inRange(run.hp, 1, stats.maxHp) || !inRange(run.xp, 0, XP_BAR - 1) ||
        !inRange(run.cubes, 0, stats.cubeCapacity))
        return false;
    if (!inRange(run.roomX, 0, WORLD_ROOMS_X - 1) || !inRange(run.roomY, 0, WORLD_ROOMS_Y - 1) ||
        !inRange(run.x, 0, ROOM_PIXELS_X - 1) || !inRange(run.y, 0, ROOM_PIXELS_Y - 1))
        return false;
    if (!inRange(run.ring.next, 0, KILLED_RING - 1))
        return false;
    for (int i = 0; i < KILLED_RING; i++)
        if (!inRange(run.ring.roomX[i], 0, WORLD_ROOMS_X - 1) || !inRange(run.ring.roomY[i], 0, WORLD_ROOMS_Y - 1))
            return false;
    if (run.customMap != -1 && run.customMap != 0 && run.customMap != 1)
        return false;
    if (run.customMap == 1 && !run.mapName[0])
        return false;
    return inRange(run.extraWeapon, 0, EXTRA_WEAPON_KINDS) && run.playTime >= 0;
}

} // namespace

int t_game::saveGame()
{
    void* block = memAlloc(SAVE_BLOCK, "buffer para salvar partida", 1);
    tv_file f;
    f.openForWrite(block, SAVE_BLOCK);
    f.writeTag("LUMA");
    f.writeInt(SAVE_VERSION);
    // Bit 1 of stateFlags is set on every save, before the flags are written.
    player.stateFlags |= 1;
    f.writeByte(player.hp);
    f.writeByte(player.xp);
    f.writeInt(player.cubes);
    f.writeByte(currentRoom.roomX);
    f.writeByte(currentRoom.roomY);
    f.writeInt(int32_t(player.x));
    f.writeInt(int32_t(player.y));
    // Twitch mode is kept in the flags; applySavedGame turns the mode on or off from them.
    if (twitchFriends.twitchMode)
        player.stateFlags |= RUN_TWITCH_MODE;
    f.writeInt(player.stateFlags);
    f.write(player.items, ITEM_FLAGS);
    f.write(player.visited, sizeof player.visited);
    f.writeInt(killedMobs.next);
    writeRing(f, killedMobs.spawnX);
    writeRing(f, killedMobs.spawnY);
    writeRing(f, killedMobs.roomX);
    writeRing(f, killedMobs.roomY);
    f.writeByte(customMap ? 1 : 0);
    // The map's file name takes a fixed 32 bytes, matching the 32 that readSavedRun reads.
    if (customMap)
        f.write(contentFileName, 32);
    f.writeByte(player.extraWeapon);
    f.writeByte(player.extraAmmo);
    f.writeByte(forceFieldHits);
    f.writeByte(extraHintShown);
    f.writeInt(playTime);
    f.writeTag("luma");
    // tell gives the number of bytes written, which is all that goes to the cloud.
    const int size = f.tell();
    f.close();
    const int ok = gaming.cloudWrite(SAVE_NAME, block, size, 0) ? 1 : 0;
    memFree(block);
    return ok;
}

namespace {

// The whole file is read and checked, and the map it names found whole, before anything of the
// running game changes: a load that fails leaves the run as it was.
bool readSavedGame(t_savedRun& run)
{
    tv_file f;
    if (!gaming.cloudRead(SAVE_NAME, &f))
        return loadFailed("there is none in the cloud");
    const bool read = readSavedRun(f, run);
    // The file is closed even when reading failed; a failing close also counts as damage.
    if (!f.close() || !read)
        return loadFailed("it is damaged");
    // Each named map is checked before anything changes, so applySavedGame rarely meets a map it
    // cannot load.
    if (run.customMap == 1 && !t_map::check(run.mapName, 1))
        return loadFailed("the map it was played on is missing or damaged");
    if (run.customMap == 0 && !t_map::check(nullptr, 0))
        return loadFailed("the story map is missing or damaged");
    return true;
}

int applySavedGame(const t_savedRun& run)
{
    if (run.customMap != -1) {
        // The running map is copied aside and put back if loading the saved one fails, so the run
        // is left as it was.
        static t_map keptMap;
        keptMap = worldMap;
        if (!worldMap.load(run.customMap ? run.mapName : nullptr, run.customMap, 0)) {
            // Changed under us since the check.
            worldMap = keptMap;
            return loadFailed("the map it was played on is missing or damaged");
        }
        customMap = run.customMap;
        if (customMap)
            setEditorFileNames(run.mapName);
    }

    player.hp = run.hp;
    player.xp = run.xp;
    player.cubes = run.cubes;
    currentRoom.roomX = run.roomX;
    currentRoom.roomY = run.roomY;
    player.x = float(run.x);
    player.y = float(run.y);
    player.vSpeed = 0;
    // Only version 5 and later carry flags; Twitch mode then follows whatever flags the player
    // holds.
    if (run.version >= 5)
        player.stateFlags = run.stateFlags;
    twitchFriends.twitchMode = (player.stateFlags & RUN_TWITCH_MODE) ? 1 : 0;
    config.applyTwitchModeMessages(twitchFriends.twitchMode);
    std::memcpy(player.items, run.items, ITEM_FLAGS);
    std::memcpy(player.visited, run.visited, sizeof player.visited);
    killedMobs = run.ring;
    player.extraWeapon = run.extraWeapon;
    player.extraAmmo = run.extraAmmo;
    if (run.forceFieldHits >= 0)
        forceFieldHits = run.forceFieldHits;
    if (run.hintShown)
        extraHintShown = run.hintShown;

    player.deathTimer = 0;
    // The saved room is entered first, and then mobs that refuse saving are removed; i is not
    // advanced after a removal because the next mob moves into its place.
    currentRoom.enter();
    player.updateMaxStats();
    for (int i = 0; i < mobs.count;)
        if (!mobs.list[i].allowsSave())
        {
            tools.removeAt(i, mobs.count, mobs.list, sizeof(t_mob));
            mobs.count--;
        }
        else
            i++;
    game.playTime = run.playTime;
    // Leftover messages and timers are cleared, so, for example, the load prompt that led here
    // does not stay up and freeze play.
    player.msgText = nullptr;
    player.msgPausesPlay = 0;
    player.msgCloseTimer = 0;
    player.deathTimer = 0;
    player.hurtTimer = 0;
    player.downTime = 0;
    player.fireCooldown = 0;
    player.motionSoundTimer = 0;
    return 1;
}

} // namespace

int t_game::loadGame(int probe)
{
    // A probe only tells whether the cloud has a save; nothing is read or checked.
    if (probe) {
        tv_file f;
        if (!gaming.cloudRead(SAVE_NAME, &f))
            return 0;
        f.close();
        return 1;
    }
    static t_savedRun run;
    // applySavedGame runs only when the whole file read and checked without fault.
    return readSavedGame(run) ? applySavedGame(run) : 0;
}

int t_game::loadGameIntoFreshWorld()
{
    static t_savedRun run;
    if (!readSavedGame(run))
        return 0;
    // The world is reset only after a good read, so a failed load leaves the current world
    // untouched.
    resetWorld();
    return applySavedGame(run);
}
