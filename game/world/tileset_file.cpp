#include "game/world/tileset.h"

#include "engine/files/file.h"
#include "engine/memory/memory.h"
#include "game/world/content_storage.h"

#include <cstdio>
#include <cstring>

namespace {


} // namespace

int t_tileset::read(tv_file& file, int headerOnly)
{
    if (!file.checkTag("BACK"))
        return 0;
    int version = file.readInt();
    if (version > TILESET_FILE_VERSION)
        version = TILESET_FILE_VERSION;
    file.read(title, 32);
    file.read(description, 256);
    description[255] = 0;
    publishedId = file.readInt();
    reserved = file.readByte();
    uint8_t* own = slotStyles[CUSTOM_TILESET_SLOT];
    if (version >= 2) {
        file.read(own, 4);
    } else {
        own[0] = 0;
        own[1] = 0;
        own[2] = 2;
    }
    if (headerOnly)
        return 1;
    // Version 0 files predate the falling platform, which keeps its pixels.
    const int kinds = version >= 1 ? TILESET_KINDS : TILESET_KINDS - 1;
    for (int k = 0; k < kinds; k++) {
        int w = 0, h = 0;
        kindSize(k, &w, &h);
        for (int y = 0; y < h; y++)
            for (int x = 0; x < w; x++)
                setPixel(x, y, k, uint32_t(file.readInt()));
    }
    if (!file.checkTag("back"))
        return 0;
    upload();
    return 1;
}

int t_tileset::write(tv_file& file)
{
    file.writeTag("BACK");
    file.writeInt(TILESET_FILE_VERSION);
    file.write(title, 32);
    file.write(description, 256);
    file.writeInt(publishedId);
    file.writeByte(reserved);
    file.write(slotStyles[CUSTOM_TILESET_SLOT], 4);
    for (int k = 0; k < TILESET_KINDS; k++) {
        int w = 0, h = 0;
        kindSize(k, &w, &h);
        for (int y = 0; y < h; y++)
            for (int x = 0; x < w; x++)
                file.writeInt(int32_t(getPixel(x, y, k)));
    }
    file.writeTag("back");
    return 1;
}

int t_tileset::load(const char* name, int source, int headerOnly)
{
    tv_file file;
    if (!openContentFile(file, name, source))
        return 0;
    const int ok = read(file, headerOnly);
    const int closed = file.close();
    if (!headerOnly)
        upload();
    return ok && closed ? 1 : 0;
}

int t_tileset::save(const char* name)
{
    return saveContentFile("tilesets", name, [this](tv_file& file) { write(file); });
}

void t_tileset::scanList(int source)
{
    // Reading headers overwrites the tileset's own header; the list must not change it.
    char keptTitle[32], keptDescription[256];
    std::memcpy(keptTitle, title, 32);
    std::memcpy(keptDescription, description, 256);
    const int32_t keptId = publishedId, keptReserved = reserved;
    uint8_t keptStyles[4];
    std::memcpy(keptStyles, slotStyles[CUSTOM_TILESET_SLOT], 4);

    count = 0;
    forEachContentCandidate(source, "tilesets/", "bkg", [&](const char* name) {
        if (count >= TILESET_LIST_MAX)
            return false;
        if (load(name, source, 1)) {
            copyListField(fileNames[count], 63, name, 192);
            copyListField(titles[count], 29, title, 32);
            copyListField(descriptions[count], 249, description, 256);
            count++;
        }
        return count < TILESET_LIST_MAX;
    });

    std::memcpy(title, keptTitle, 32);
    std::memcpy(description, keptDescription, 256);
    publishedId = keptId;
    reserved = keptReserved;
    std::memcpy(slotStyles[CUSTOM_TILESET_SLOT], keptStyles, 4);
}
