#include "game/core/game.h"

#include "engine/files/file.h"
#include "engine/memory/memory.h"
#include "engine/steam/gaming.h"
#include "engine/util/tools.h"
#include "game/actors/mob.h"
#include "game/actors/player.h"
#include "game/app/game_links.h"
#include "game/core/settings.h"
#include "game/editor/editor.h"
#include "game/ui/twitch_friends.h"
#include "game/world/map.h"
#include "game/world/room.h"

#include <cstring>

namespace {

constexpr const char* SAVE_NAME = "lumabrook.sav";
constexpr int SAVE_VERSION = 6;
constexpr int SAVE_BLOCK = 64 * 1024;
constexpr int NO_PLAY_TIME = 1000000000;

void writeRing(tv_file& f, const int32_t* values)
{
    for (int i = 0; i < KILLED_RING; i++)
        f.writeInt(values[i]);
}

// Reads that remember whether every byte was there: a short file is a failed load, not zeros.
struct t_saveReader {
    tv_file& f;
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

} // namespace

int t_game::saveGame()
{
    void* block = memAlloc(SAVE_BLOCK, "buffer para salvar partida", 1);
    tv_file f;
    f.openForWrite(block, SAVE_BLOCK);
    f.writeTag("LUMA");
    f.writeInt(SAVE_VERSION);
    player.stateFlags |= 1;
    f.writeByte(player.hp);
    f.writeByte(player.xp);
    f.writeInt(player.cubes);
    f.writeByte(currentRoom.roomX);
    f.writeByte(currentRoom.roomY);
    f.writeInt(int32_t(player.x));
    f.writeInt(int32_t(player.y));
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
    if (customMap)
        f.write(contentFileName, 32);
    f.writeByte(player.extraWeapon);
    f.writeByte(player.extraAmmo);
    f.writeByte(forceFieldHits);
    f.writeByte(extraHintShown);
    f.writeInt(playTime);
    f.writeTag("luma");
    const int size = f.tell();
    f.close();
    const int ok = gaming.cloudWrite(SAVE_NAME, block, size, 0) ? 1 : 0;
    memFree(block);
    return ok;
}

int t_game::loadGame(int probe)
{
    tv_file f;
    if (!gaming.cloudRead(SAVE_NAME, &f))
        return 0;
    if (probe) {
        f.close();
        return 1;
    }
    if (!f.checkTag("LUMA")) {
        f.close();
        return 0;
    }
    t_saveReader r{f};
    const int version = r.i32();
    // A version we do not know is a damaged file: its fields cannot be trusted.
    if (!r.ok || version < 0 || version > SAVE_VERSION) {
        f.close();
        return 0;
    }
    static t_player keptPlayer;
    static t_room keptRoom;
    keptPlayer = player;
    keptRoom = currentRoom;
    auto fail = [&] {
        player = keptPlayer;
        currentRoom = keptRoom;
        f.close();
        return 0;
    };

    player.hp = r.i8();
    player.xp = uint8_t(r.i8());
    player.cubes = r.i32();
    const int roomX = r.i8();
    const int roomY = r.i8();
    player.x = float(r.i32());
    player.y = float(r.i32());
    player.vSpeed = 0;
    if (!r.ok || roomX < 0 || roomX >= 16 || roomY < 0 || roomY >= 8)
        return fail();
    currentRoom.roomX = roomX;
    currentRoom.roomY = roomY;
    if (version >= 5)
        player.stateFlags = r.i32();
    twitchFriends.twitchMode = (player.stateFlags & RUN_TWITCH_MODE) ? 1 : 0;
    config.applyTwitchModeMessages(twitchFriends.twitchMode);

    r.block(player.items, ITEM_FLAGS);
    r.block(player.visited, sizeof player.visited);
    t_killedMobs ring{};
    ring.next = r.i32();
    r.block(ring.spawnX, sizeof ring.spawnX);
    r.block(ring.spawnY, sizeof ring.spawnY);
    r.block(ring.roomX, sizeof ring.roomX);
    r.block(ring.roomY, sizeof ring.roomY);
    if (!r.ok || ring.next < 0 || ring.next >= KILLED_RING)
        return fail();
    killedMobs = ring;

    if (version >= 1) {
        customMap = r.i8() != 0;
        if (customMap) {
            char name[32];
            r.block(name, 32);
            name[31] = 0;
            if (!r.ok)
                return fail();
            setEditorFileNames(name);
            if (!worldMap.load(contentFileName, 1, 0))
                return fail();
        } else if (!r.ok || !worldMap.load(nullptr, 0, 0)) {
            return fail();
        }
    }
    player.extraWeapon = 0;
    player.extraAmmo = 0;
    if (version >= 2) {
        player.extraWeapon = uint8_t(r.i8());
        player.extraAmmo = uint8_t(r.i8());
    }
    if (version >= 3)
        forceFieldHits = uint8_t(r.i8());
    if (version >= 4) {
        const int hint = uint8_t(r.i8());
        if (hint)
            extraHintShown = hint;
    }
    if (!r.ok)
        return fail();

    player.deathTimer = 0;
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

    playTime = NO_PLAY_TIME;
    if (version >= 6)
        playTime = r.i32();
    // A file cut short or not closed by its tag is damaged: the run goes on as it was.
    if (!r.ok || !f.checkTag("luma"))
        return fail();
    if (!f.close())
        return 0;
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
