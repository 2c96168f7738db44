/*
 * Reads, checks and writes the map file. The file holds a "MAP_" tag and a version, then a header,
 * the world block array and per-room tables, then the hero picture with mob skin flags, then a
 * "TSET" section of user tilesets, and ends with a "map_" tag. load fills the t_map fields and
 * copes with older versions: it supplies defaults, and for versions below 2 it reads the title and
 * description after the room tables. check walks the same layout in skip mode and keeps nothing,
 * so a file can be tested without touching the world. save always writes the newest version into a
 * scratch buffer, then hands that buffer to cloud storage or to disk.
 */
#include "engine/files/file.h"
#include "engine/memory/memory.h"
#include "game/core/bank_pictures.h"
#include "game/core/image_banks.h"
#include "game/world/character.h"
#include "game/world/content_storage.h"
#include "game/world/map.h"
#include "game/world/tileset.h"

#include <cstdio>
#include <cstring>

namespace {

// Size of the in-memory buffer that save builds the whole file in before it goes anywhere.
constexpr int SAVE_SCRATCH_BYTES = 10485760;
// Size of the stack buffer readKeeping throws skipped bytes into, so skipping a large count needs
// no allocation.
constexpr int SKIP_CHUNK = 4096;

// Reads n bytes into the first keep bytes of dest and passes over the rest. False when the file
// ended first.
bool readKeeping(tv_file& file, void* dest, int keep, int n)
{
    // keep is clamped to n. For example, keep 40 with n 30 reads 30 bytes and skips none. keep 0
    // with a null dest only skips, which is how check and skipTilesetBlock use it.
    const int taken = keep < n ? keep : n;
    if (taken > 0 && file.read(dest, taken) != taken)
        return false;
    // The remainder is read and dropped in chunks of at most 4096. For example, 10000 bytes to
    // skip are read as 4096, 4096 and 1808.
    for (int left = n - taken; left > 0;) {
        uint8_t skipped[SKIP_CHUNK];
        const int step = left < SKIP_CHUNK ? left : SKIP_CHUNK;
        if (file.read(skipped, step) != step)
            return false;
        left -= step;
    }
    return true;
}

// Forces a zero into the last byte of both fixed-size fields, because they are read raw and a file
// may fill them completely.
void terminateText(t_map& m)
{
    // Other code prints these with the C string functions.
    m.title[sizeof m.title - 1] = 0;
    m.description[sizeof m.description - 1] = 0;
}

// Closes the file and yields load's failure result, so each error path is a single return.
int fail(tv_file& file)
{
    file.close();
    return 0;
}

} // namespace

int t_map::load(const char* fileName, int fromCloud, int headerOnly)
{
    // A null name falls back to the default map path on the chosen source.
    if (!fileName)
        fileName = "data/map.dat";
    tv_file file;
    if (!openContentFile(file, fileName, fromCloud ? CONTENT_SOURCE_CLOUD : CONTENT_SOURCE_DISK))
        return 0;
    // A file without the leading "MAP_" tag is refused before any field changes.
    if (!file.checkTag("MAP_"))
        return fail(file);
    int version = file.readInt();
    // A version above the newest known one is read with the newest known layout.
    if (version > MAP_FILE_VERSION)
        version = MAP_FILE_VERSION;

    // Header.
    if (version >= 2) {
        // From version 2 onward, title, description and published id sit in the header; earlier
        // files keep them after the room tables.
        file.read(title, 32);
        file.read(description, 256);
        terminateText(*this);
        publishedId = file.readInt();
    }
    if (version >= 4) {
        // Files before version 4 carry no start point, so a fixed default is copied in.
        file.read(start, 4);
    } else {
        const uint8_t d[4] = {7, 3, 118, 64};
        std::memcpy(start, d, 4);
    }
    if (version >= 5) {
        // Files before version 5 carry no capsule point, so a fixed default is copied in.
        file.read(capsule, 4);
    } else {
        const uint8_t d[4] = {13, 1, 40, 100};
        std::memcpy(capsule, d, 4);
    }
    if (version >= 3) {
        // Files before version 3 have none of these three ints, and the fields keep whatever they
        // held.
        flags = file.readInt();
        startItems = file.readInt();
        timeLimitMinutes = file.readInt();
    }
    // A header-only load stops here and leaves the blocks, room tables, hero picture and tilesets
    // untouched; it returns 1 only if the close succeeds.
    if (headerOnly)
        return file.close() ? 1 : 0;

    // World and room tables.
    file.read(blocks, WORLD_BLOCKS);
    for (int i = 0; i < ROOM_COUNT; i++) {
        // Three bytes per room, interleaved: tileset, item, price. save writes them in the same
        // order.
        roomTileset[i] = file.readByte();
        roomItem[i] = file.readByte();
        roomPrice[i] = uint8_t(file.readByte());
    }
    // Room flags are read only if bytes remain after the room tables; otherwise roomFlags keeps
    // its old contents.
    if (!file.eof())
        file.read(roomFlags, ROOM_COUNT);
    if (version < 2) {
        file.read(title, 32);
        file.read(description, 256);
        terminateText(*this);
        // Version 0 stores no published id, so it becomes 0.
        publishedId = version == 1 ? file.readInt() : 0;
    }

    // The hero picture and the mob skins the map travels with.
    currentCharacter.backupPixels();
    // Cleared first, so files before version 6, and counts smaller than MOB_TYPE_COUNT, leave the
    // remaining flags at zero.
    std::memset(mobSkinFlags, 0, sizeof mobSkinFlags);
    if (version >= 6) {
        // The stored picture goes into character bank picture 4; if that picture is absent, its
        // bytes are skipped so the following fields stay in step.
        uint32_t* hero = bankPicture(bankCharacters, 4);
        if (hero)
            file.read(hero, PICTURE_BYTES);
        else
            readKeeping(file, nullptr, 0, PICTURE_BYTES);
        currentCharacter.refreshTextures();
        // n counts the flag bytes that follow. For example, MOB_TYPE_COUNT + 3 keeps the first
        // MOB_TYPE_COUNT bytes and skips 3.
        const int32_t n = file.readInt();
        // A negative count cannot come from a real map; more than one flag per mob type is
        // passed over, since the table has no room for it.
        if (n < 0 || !readKeeping(file, mobSkinFlags, MOB_TYPE_COUNT, n))
            return fail(file);
    }
    // With the own-skin flag, the picture just read stays and customHeroSkin is set; otherwise the
    // backed-up pixels replace whatever was read.
    if (flags & MAP_OWN_HERO_SKIN) {
        customHeroSkin = 1;
    } else {
        currentCharacter.restorePixels();
        currentCharacter.refreshTextures();
    }

    // User tilesets applied to background slots.
    customTileset.restoreAllBanks();
    if (version >= 7) {
        if (!file.checkTag("TSET"))
            return fail(file);
        // The slot count is a single byte (0..255), so slotFlags always has room for it.
        const int m = uint8_t(file.readByte());
        uint8_t slotFlags[256] = {};
        if (file.read(slotFlags, m) != m)
            return fail(file);
        for (int slot = 0; slot < m; slot++) {
            // Slots past the ten built-in ones do not exist: their blocks are read and dropped.
            if (slot < BUILTIN_TILESETS)
                customTilesetSlots[slot] = slotFlags[slot];
            // A slot whose flag is zero has no tileset block in the file.
            if (!slotFlags[slot])
                continue;
            if (!customTileset.read(file, 0))
                return fail(file);
            // Only built-in slots have a bank to receive the tileset just read.
            if (slot < BUILTIN_TILESETS)
                customTileset.applyToBank(slot, 1);
        }
        if (!file.checkTag("tset"))
            return fail(file);
    }
    // The closing tag is found only if every section was consumed exactly.
    if (!file.checkTag("map_"))
        return fail(file);
    if (!file.close())
        return 0;
    // A full successful load clears previewName; header-only loads and failures leave it as it
    // was.
    previewName[0] = 0;
    return 1;
}

namespace {

// Walks one "BACK" block without touching the tileset or its banks.
bool skipTilesetBlock(tv_file& file)
{
    if (!file.checkTag("BACK"))
        return false;
    int32_t version = 0;
    if (file.read(&version, 4) != 4)
        return false;
    if (version > TILESET_FILE_VERSION)
        version = TILESET_FILE_VERSION;
    // The block size follows the tileset version. The header is 32 + 256 + 4 + 1 bytes, plus 4
    // more from version 2. Each kind then adds w * h * 4 pixel bytes, so a 16 x 16 kind adds 1024.
    // Version 0 has one kind fewer.
    int n = 32 + 256 + 4 + 1 + (version >= 2 ? 4 : 0);
    const int kinds = version >= 1 ? TILESET_KINDS : TILESET_KINDS - 1;
    for (int k = 0; k < kinds; k++) {
        int w = 0, h = 0;
        customTileset.kindSize(k, &w, &h);
        n += w * h * 4;
    }
    // The block must be followed by its closing "back" tag.
    return readKeeping(file, nullptr, 0, n) && file.checkTag("back");
}

} // namespace

int t_map::check(const char* fileName, int fromCloud)
{
    if (!fileName)
        fileName = "data/map.dat";
    tv_file file;
    if (!openContentFile(file, fileName, fromCloud ? CONTENT_SOURCE_CLOUD : CONTENT_SOURCE_DISK))
        return 0;
    // The same walk as load, every field required whole; nothing is kept.
    auto skip = [&](int n) { return readKeeping(file, nullptr, 0, n); };
    int32_t version = 0, flagsRead = 0;
    // If the version read fails, ok is false and none of the later steps run.
    bool ok = file.checkTag("MAP_") && file.read(&version, 4) == 4;
    if (version > MAP_FILE_VERSION)
        version = MAP_FILE_VERSION;
    if (ok && version >= 2)
        ok = skip(32 + 256 + 4);
    if (ok && version >= 4)
        ok = skip(4);
    if (ok && version >= 5)
        ok = skip(4);
    // The flags int is read and the two ints after it are skipped, 8 bytes in all.
    if (ok && version >= 3)
        ok = file.read(&flagsRead, 4) == 4 && skip(8);
    // The world blocks plus three bytes per room.
    if (ok)
        ok = skip(WORLD_BLOCKS + 3 * ROOM_COUNT);
    if (ok && !file.eof())
        ok = skip(ROOM_COUNT);
    if (ok && version < 2)
        ok = skip(32 + 256 + (version == 1 ? 4 : 0));
    if (ok && version >= 6) {
        int32_t n = 0;
        // The hero picture is skipped whole. A negative count fails, and any other count is
        // skipped in full, whereas load keeps only the first MOB_TYPE_COUNT bytes.
        ok = skip(PICTURE_BYTES) && file.read(&n, 4) == 4 && n >= 0 && skip(n);
    }
    if (ok && version >= 7) {
        uint8_t m = 0;
        uint8_t slotFlags[256] = {};
        // m is a single byte, so at most 255 flags are read into the 256-byte table.
        ok = file.checkTag("TSET") && file.read(&m, 1) == 1 && file.read(slotFlags, m) == m;
        for (int slot = 0; ok && slot < m; slot++)
            if (slotFlags[slot])
                ok = skipTilesetBlock(file);
        ok = ok && file.checkTag("tset");
    }
    ok = ok && file.checkTag("map_");
    // The file is closed even after a failure; the result is 1 only when both the walk and the
    // close succeed.
    return file.close() && ok ? 1 : 0;
}

int t_map::save(const char* fileName, int toCloud)
{
    char cloudName[256];
    if (!fileName)
        return 0;
    // The cloud name is "maps/" plus the name. A result that snprintf had to cut short (256
    // characters or more) refuses the save, for example a 251-character name.
    if (toCloud && std::snprintf(cloudName, sizeof cloudName, "maps/%s", fileName) >= int(sizeof cloudName))
        return 0;
    uint8_t* buffer = static_cast<uint8_t*>(memAlloc(SAVE_SCRATCH_BYTES, "buffer para salvar partida", 1));
    tv_file file;
    file.openForWrite(buffer, SAVE_SCRATCH_BYTES);
    file.writeTag("MAP_");
    // The newest version is always written, with every optional section, so load reads back the
    // full layout.
    file.writeInt(MAP_FILE_VERSION);
    file.write(title, 32);
    file.write(description, 256);
    file.writeInt(publishedId);
    file.write(start, 4);
    file.write(capsule, 4);
    file.writeInt(flags);
    file.writeInt(startItems);
    file.writeInt(timeLimitMinutes);
    file.write(blocks, WORLD_BLOCKS);
    for (int i = 0; i < ROOM_COUNT; i++) {
        file.writeByte(roomTileset[i]);
        file.writeByte(roomItem[i]);
        file.writeByte(roomPrice[i]);
    }
    file.write(roomFlags, ROOM_COUNT);
    if (const uint32_t* hero = bankPicture(bankCharacters, 4)) {
        file.write(hero, PICTURE_BYTES);
    } else {
        static const uint8_t none[PICTURE_BYTES] = {};
        file.write(none, PICTURE_BYTES);
    }
    // The count written equals the number of flags load keeps, so nothing is skipped when reading
    // back.
    file.writeInt(MOB_TYPE_COUNT);
    file.write(mobSkinFlags, MOB_TYPE_COUNT);
    file.writeTag("TSET");
    // Exactly BUILTIN_TILESETS slot flags are written, so load never meets slots beyond the
    // built-in ones in a saved file.
    file.writeByte(BUILTIN_TILESETS);
    file.write(customTilesetSlots, BUILTIN_TILESETS);
    for (int slot = 0; slot < BUILTIN_TILESETS; slot++)
        if (customTilesetSlots[slot]) {
            // Each flagged slot's bank images are copied into customTileset before writing, so its
            // contents are replaced by every slot saved.
            customTileset.copyFromBank(slot);
            customTileset.write(file);
        }
    file.writeTag("tset");
    file.writeTag("map_");
    // The size is taken before close, while the buffer still holds the written bytes.
    const int size = file.size();
    file.close();

    if (toCloud) {
        // Without a cloud writer nobody takes over the buffer, so it is freed here.
        if (!contentStorage.cloudWrite) {
            memFree(buffer);
            return 0;
        }
        // The packed write consumes the buffer, whatever its result.
        return contentStorage.cloudWrite(cloudName, buffer, size, 1) ? 1 : 0;
    }
    tv_file disk;
    // The disk path returns saveAll's result and frees the buffer itself.
    const int written = disk.saveAll(fileName, buffer, size);
    memFree(buffer);
    return written;
}
